#include "workspace/Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>

#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet::Trash {

namespace {

// The info folders a trashed file of `path` can be recorded in, each with the folder its paths
// are relative to: the home trash, and the trash folders at the top of the file's own mount.
struct InfoFolder {
    std::string folder;
    std::string pathsRelativeTo; // empty for absolute paths
};

std::string mountTop(const std::string& path) {
    struct stat own {};
    if (::stat(path.c_str(), &own) != 0) {
        return "/";
    }
    std::string top = path;
    while (top != "/") {
        const std::string parent = util::parentPath(top);
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != own.st_dev) {
            break;
        }
        top = parent;
    }
    return top;
}

std::vector<InfoFolder> infoFolders(const std::string& parent) {
    const std::string uid = std::to_string(::getuid());
    const std::string top = mountTop(parent);
    return {{util::appendPath(g_get_user_data_dir(), "Trash/info"), ""},
            {util::appendPath(top, ".Trash-" + uid + "/info"), top},
            {util::appendPath(top, ".Trash/" + uid + "/info"), top}};
}

// The original path a .trashinfo record names, made absolute.
std::optional<std::string> recordedPath(const std::string& infoFile, const InfoFolder& folder) {
    const auto read = util::readRegularFile(infoFile, 64 * 1024);
    const auto* text = std::get_if<std::string>(&read);
    if (!text) {
        return std::nullopt;
    }
    const size_t at = text->find("\nPath=");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const size_t start = at + 6;
    const size_t end = text->find('\n', start);
    // The path's bytes, escaped: a name need not be UTF-8.
    const std::string escaped = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    gchar* bytes = g_uri_unescape_string(escaped.c_str(), nullptr);
    if (!bytes) {
        return std::nullopt;
    }
    std::string path = bytes;
    g_free(bytes);
    if (!folder.pathsRelativeTo.empty() && !path.starts_with("/")) {
        path = util::appendPath(folder.pathsRelativeTo, path);
    }
    return path;
}

// The newest trash record of `original`: the one just made when it was trashed.
std::optional<Item> findRecord(const std::string& original) {
    std::optional<Item> found;
    struct timespec newest {};
    for (const InfoFolder& folder : infoFolders(util::parentPath(original))) {
        DIR* dir = ::opendir(folder.folder.c_str());
        if (!dir) {
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (!name.ends_with(".trashinfo")) {
                continue;
            }
            const std::string info = util::appendPath(folder.folder, name);
            struct stat st {};
            if (::stat(info.c_str(), &st) != 0 || recordedPath(info, folder) != original) {
                continue;
            }
            const bool newer = st.st_mtim.tv_sec > newest.tv_sec ||
                               (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec >= newest.tv_nsec);
            if (!found || newer) {
                newest = st.st_mtim;
                const std::string files = util::appendPath(util::parentPath(folder.folder), "files");
                found = Item{original, util::appendPath(files, name.substr(0, name.size() - 10)), info};
            }
        }
        ::closedir(dir);
    }
    return found;
}

} // namespace

std::variant<Item, std::string> moveToTrash(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (!trashed) {
        std::string reason = error ? error->message : "the trash is not available";
        g_clear_error(&error);
        return reason;
    }
    if (auto item = findRecord(path)) {
        return *item;
    }
    // Trashed, but where to is unknown: it can't be put back from here, only from the trash.
    return Item{path, "", ""};
}

std::optional<std::string> restore(const Item& item) {
    if (item.trashedPath.empty()) {
        return std::string("it can only be restored from the trash folder");
    }
    if (!util::isFolder(util::parentPath(item.originalPath))) {
        return std::string("the folder it was in is gone");
    }
    if (::renameat2(AT_FDCWD, item.trashedPath.c_str(), AT_FDCWD, item.originalPath.c_str(), RENAME_NOREPLACE) != 0) {
        return errno == EEXIST ? std::string("another item has its name now") : std::string(std::strerror(errno));
    }
    ::unlink(item.infoPath.c_str());
    return std::nullopt;
}

} // namespace scrivlet::Trash
