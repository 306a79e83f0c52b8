#include "workspace/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet::FileSystem {

std::optional<ModDate> modDate(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return ModDate{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::optional<FileId> fileId(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<std::string> findInFolder(const std::string& folder, const FileId& id) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = util::appendPath(folder, entry->d_name);
        if (fileId(path) == id) {
            found = path;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool isWritable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return true;
    }
    // The superuser may write anything; a file that nobody may write is still read-only to us.
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

namespace {

constexpr std::string_view temporaryMarker = ".scrivlet-";
constexpr size_t temporarySuffixLength = 6; // mkostemp's XXXXXX

std::string reason(int error) { return std::strerror(error); }

bool isAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The longest file name, in bytes, that the file system holding `folder` takes.
size_t nameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// The longest start of `text` of at most `bytes` bytes that ends between two UTF-8 characters;
// at least its first character.
std::string_view utf8Prefix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    auto continues = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    size_t end = bytes;
    while (end > 0 && continues(end)) {
        --end;
    }
    if (end == 0) {
        for (end = 1; end < text.size() && continues(end); ++end) {
        }
    }
    return text.substr(0, end);
}

// `stem` + `tail` as one file name within `limit` bytes: the stem is shortened when needed.
std::string fittedName(std::string_view stem, std::string_view tail, size_t limit) {
    const size_t room = limit > tail.size() ? limit - tail.size() : 1;
    return std::string(utf8Prefix(stem, room)).append(tail);
}

void removeStaleTemporariesBelow(const std::string& folder, time_t before, int depth, int& removed) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Only folders and our own names are looked at closer; d_type saves a stat per file.
        const bool folderEntry = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
        if (!folderEntry && !isTemporaryName(name)) {
            continue;
        }
        const std::string path = util::appendPath(folder, name);
        struct stat info {};
        // lstat: links are never followed, so nothing outside the folder is touched.
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode) && depth < 32) {
            removeStaleTemporariesBelow(path, before, depth + 1, removed);
        } else if (S_ISREG(info.st_mode) && isTemporaryName(name) && info.st_mtime < before &&
                   ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
}

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool isTemporaryName(std::string_view name) {
    const size_t tail = temporaryMarker.size() + temporarySuffixLength;
    if (name.size() < tail + 2 || name.front() != '.' ||
        name.substr(name.size() - tail, temporaryMarker.size()) != temporaryMarker) {
        return false;
    }
    for (char c : name.substr(name.size() - temporarySuffixLength)) {
        if (!isAlphanumeric(c)) {
            return false;
        }
    }
    return true;
}

int removeStaleTemporaries(const std::string& folder, double minimumAge) {
    int removed = 0;
    removeStaleTemporariesBelow(folder, ::time(nullptr) - static_cast<time_t>(minimumAge), 0, removed);
    return removed;
}

std::optional<std::string> keepCopyBeside(const std::string& path, const std::string& stamp) {
    const std::string folder = util::parentPath(path);
    const std::string name(util::lastComponent(path));
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    std::string extension = hasExtension ? name.substr(dot) : std::string();
    // A name near the file system's limit gives up the end of its stem so that the copy's name
    // fits; an extension that would leave no room for the stem is left out.
    const size_t limit = nameLimit(folder);
    const std::string marker = ".outside-edit-" + stamp;
    if (marker.size() + std::string_view("-99").size() + extension.size() >= limit) {
        extension.clear();
    }
    std::string bytes;
    bool haveBytes = false;
    for (int n = 1; n < 100; ++n) {
        const std::string tail = marker + (n > 1 ? "-" + std::to_string(n) : "") + extension;
        const std::string candidate = util::appendPath(folder, fittedName(stem, tail, limit));
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            return candidate;
        }
        if (errno == EEXIST) {
            continue;
        }
        // No hard links here: copy the bytes, never over an existing file.
        if (!haveBytes) {
            auto read = util::readRegularFile(path, util::maxTextFileBytes);
            if (!std::holds_alternative<std::string>(read)) {
                return std::nullopt;
            }
            bytes = std::move(std::get<std::string>(read));
            haveBytes = true;
        }
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written) {
            ::unlink(candidate.c_str());
            return std::nullopt;
        }
        return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> writeAtomically(const std::string& path, std::string_view contents) {
    if (!isWritable(path)) {
        return std::string("the file is read-only");
    }
    const std::string folder = util::parentPath(path);
    // Hidden, so that the file tree never shows it while it exists. The target's name is
    // shortened when the additions would make it longer than the file system takes.
    std::string temporary = util::appendPath(
        folder, fittedName("." + std::string(util::lastComponent(path)),
                           std::string(temporaryMarker) + std::string(temporarySuffixLength, 'X'), nameLimit(folder)));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return reason(errno);
    }
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::optional<std::string>(reason(error));
    };
    struct stat target {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &target) == 0) {
        mode = target.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        return fail(errno);
    }
    if (!writeAll(fd, contents)) {
        return fail(errno ? errno : EIO);
    }
    if (::fsync(fd) != 0) {
        return fail(errno);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return reason(error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return reason(error);
    }
    // Make the rename itself durable.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace scrivlet::FileSystem
