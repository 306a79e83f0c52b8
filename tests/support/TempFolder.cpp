/*
 * Gives a test a scratch folder of its own, with helpers to read a file back and to run a program.
 * The constructor makes the folder and the destructor removes it, so the paths handed out lead
 * somewhere only while the object lives. runProgram relies on the same class: its input goes
 * through a file in a scratch folder that is gone once the call returns.
 */
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

namespace scrivlet::test {

TempFolder::TempFolder() {
    GError* error = nullptr;
    gchar* made = g_dir_make_tmp("scrivlet-test-XXXXXX", &error);
    if (!made) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot make a temporary folder: " + message);
    }
    // Resolves symbolic links on the way to the temporary folder, so that paths built here compare
    // equal to paths that were resolved elsewhere.
    path_ = std::filesystem::canonical(made).string();
    g_free(made);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Make everything writable again first, in case a test took write permission away.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Comes before the increment, because the increment is what enters a folder: one without
        // read permission has to be opened up first.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

std::string TempFolder::write(std::string_view relative, std::string_view contents) const {
    const std::string path = *this / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the contents are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string TempFolder::makeFolder(std::string_view relative) const {
    const std::string path = *this / relative;
    std::filesystem::create_directories(path);
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string_view input) {
    TempFolder scratch;
    const std::string inPath = scratch.write("stdin", input);
    std::vector<gchar*> argv;
    // Without G_SPAWN_SEARCH_PATH the program has to be given as a path; a bare name is not looked
    // up in PATH.
    argv.push_back(const_cast<gchar*>(program.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<gchar*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Standard input comes from a file through the shell-free spawn API's child setup.
    ProcessResult result;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const int inFd = ::open(inPath.c_str(), O_RDONLY);
    // Runs in the child just before the program starts, so the parent's own standard input stays
    // as it is.
    GSpawnChildSetupFunc setup = [](gpointer fd) { ::dup2(GPOINTER_TO_INT(fd), 0); };
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_LEAVE_DESCRIPTORS_OPEN, setup, GINT_TO_POINTER(inFd), &out,
                      &err, &status, &error)) {
        ::close(inFd);
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot run " + program + ": " + message);
    }
    ::close(inFd);
    result.out = out ? out : "";
    result.err = err ? err : "";
    g_free(out);
    g_free(err);
    // An exit with code 3 gives 3; a program ended by a signal has no exit code and gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace scrivlet::test
