/*
 * Reads whole regular files into memory under a size limit and turns each failure into a reason
 * worded for the user. The public readers are thin wrappers over two templates: one looks at the
 * path, opens it, checks the open descriptor again and reads to the end; the other adds the text
 * checks on top. The templates take the string type as a parameter, so both kinds of string pass
 * the same checks. No state is kept between calls.
 */
#include "util/FileText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "util/UnicodeText.h"

namespace scrivlet::util {

namespace {

// GLib allocates the text, so it is copied and then freed with `g_free`. Units are decimal: a
// limit of 32 << 20 bytes reads as 33.6 MB.
std::string sizeText(size_t bytes) {
    gchar* text = g_format_size(bytes);
    std::string result = text;
    g_free(text);
    return result;
}

// The reason a non-regular file is refused, in words for the user.
std::string notRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "a pipe, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "a socket, not a file";
    }
    return "not a regular file";
}

std::string tooLargeReason(size_t limit) { return "too large (the limit is " + sizeText(limit) + ")"; }

} // namespace

// A path that cannot be examined, such as a dangling link, counts as not regular.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<ReadError> checkRegularFile(const std::string& path, size_t maxBytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return ReadError{std::strerror(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        return ReadError{notRegularReason(info.st_mode)};
    }
    // A file of exactly `maxBytes` passes.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return ReadError{tooLargeReason(maxBytes)};
    }
    return std::nullopt;
}

namespace {

template <typename Bytes> std::variant<Bytes, ReadError> readRegular(const std::string& path, size_t maxBytes) {
    // Look before opening: opening a FIFO blocks, and opening some devices has effects.
    if (auto refused = checkRegularFile(path, maxBytes)) {
        return *refused;
    }
    struct stat info {};
    // O_NONBLOCK: should the path have been swapped for a FIFO since, the open does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return ReadError{std::strerror(errno)};
    }
    // The reason is built before the lambda runs, so `close` cannot overwrite the `errno` it was
    // made from.
    auto fail = [fd](std::string reason) {
        ::close(fd);
        return ReadError{std::move(reason)};
    };
    // The path may name another file by now; `fstat` describes the one actually opened, so type
    // and size are checked again on it.
    if (::fstat(fd, &info) != 0) {
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(notRegularReason(info.st_mode));
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return fail(tooLargeReason(maxBytes));
    }
    Bytes bytes;
    // Only a hint from the size just seen: the loop reads until `read` returns 0.
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            return fail(tooLargeReason(maxBytes));
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

template <typename Bytes> std::variant<Bytes, ReadError> readText(const std::string& path) {
    auto read = readRegular<Bytes>(path, maxTextFileBytes);
    if (auto* text = std::get_if<Bytes>(&read)) {
        if (!isValidUtf8(*text)) {
            return ReadError{"not valid UTF-8 text"};
        }
        // NUL is valid UTF-8, so it needs a check of its own.
        if (text->find('\0') != Bytes::npos) {
            return ReadError{"holds a NUL byte, which a text editor can't show"};
        }
    }
    return read;
}

} // namespace

std::variant<std::string, ReadError> readRegularFile(const std::string& path, size_t maxBytes) {
    return readRegular<std::string>(path, maxBytes);
}

std::variant<std::string, ReadError> readTextFile(const std::string& path) { return readText<std::string>(path); }

std::variant<AsideText, ReadError> readTextFileAside(const std::string& path) { return readText<AsideText>(path); }

} // namespace scrivlet::util
