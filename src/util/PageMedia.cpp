/*
 * Decides whether a local file may be given to a page, and reads it if so. The extension is looked
 * up first, so a name outside the table or of an unwanted kind is refused before the file system
 * is touched. The file is then opened as a bare handle, and both the folder check and the read go
 * through that handle's link under /proc, which ties them to the same open file. Last, the bytes
 * must show the kind that the name declared.
 */
#include "util/PageMedia.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "util/FileText.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"

namespace scrivlet::PageMedia {

namespace {

struct Extension {
    std::string_view name;
    Declared declared;
};

constexpr Extension extensions[] = {
    {"png", {Kind::picture, "image/png"}},      {"apng", {Kind::picture, "image/apng"}},
    {"jpg", {Kind::picture, "image/jpeg"}},     {"jpeg", {Kind::picture, "image/jpeg"}},
    {"jpe", {Kind::picture, "image/jpeg"}},     {"jfif", {Kind::picture, "image/jpeg"}},
    {"gif", {Kind::picture, "image/gif"}},      {"webp", {Kind::picture, "image/webp"}},
    {"svg", {Kind::picture, "image/svg+xml"}},  {"bmp", {Kind::picture, "image/bmp"}},
    {"tif", {Kind::picture, "image/tiff"}},     {"tiff", {Kind::picture, "image/tiff"}},
    {"ttf", {Kind::font, "font/ttf"}},          {"otf", {Kind::font, "font/otf"}},
    {"ttc", {Kind::font, "font/collection"}},   {"woff", {Kind::font, "font/woff"}},
    {"woff2", {Kind::font, "font/woff2"}},      {"mp3", {Kind::media, "audio/mpeg"}},
    {"ogg", {Kind::media, "audio/ogg"}},        {"oga", {Kind::media, "audio/ogg"}},
    {"opus", {Kind::media, "audio/ogg"}},       {"wav", {Kind::media, "audio/wav"}},
    {"flac", {Kind::media, "audio/flac"}},      {"m4a", {Kind::media, "audio/mp4"}},
    {"mp4", {Kind::media, "video/mp4"}},        {"m4v", {Kind::media, "video/mp4"}},
    {"mov", {Kind::media, "video/quicktime"}},  {"webm", {Kind::media, "video/webm"}},
    {"mkv", {Kind::media, "video/x-matroska"}}, {"ogv", {Kind::media, "video/ogg"}},
};

// The real location of an open file, from the kernel's own record of it.
std::optional<std::string> realLocation(const std::string& handle) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(handle.c_str(), target, sizeof target);
    // readlink adds no terminating NUL and cuts a long target silently, so a result that fills the
    // whole buffer counts as truncated and is refused. Objects without a path, such as an
    // anonymous pipe, read like "pipe:[123]" and fail the test for a leading slash.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target || target[0] != '/') {
        return std::nullopt;
    }
    return std::string(target, static_cast<size_t>(length));
}

bool insideAny(const std::string& location, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        auto resolved = util::realPath(folder);
        if (!resolved) {
            return false;
        }
        std::string real = std::move(*resolved);
        // The closing slash makes the prefix test end at a component boundary: with "/a/pics" as
        // the folder, "/a/pics/x.png" passes and "/a/pics2/x.png" does not. The root already ends
        // in one.
        if (real.back() != '/') {
            real.push_back('/');
        }
        return location.starts_with(real);
    });
}

} // namespace

std::optional<Declared> declaredType(std::string_view path) {
    const std::string_view name = util::lastComponent(path);
    const size_t dot = name.rfind('.');
    // A dot at the very start, as in ".png", marks a hidden name and not an extension; "a.b.PNG"
    // gives "png".
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    const std::string extension = util::lowercased(name.substr(dot + 1));
    for (const Extension& known : extensions) {
        if (known.name == extension) {
            return known.declared;
        }
    }
    return std::nullopt;
}

std::optional<File> read(const std::string& path, const std::vector<std::string>& folders,
                         std::initializer_list<Kind> kinds) {
    const auto declared = declaredType(path);
    if (!declared || std::find(kinds.begin(), kinds.end(), declared->kind) == kinds.end()) {
        return std::nullopt;
    }
    // Opened once without reading (no effect on a FIFO or a device); the kernel's link to the open
    // file gives its real location and then its bytes, so no link swapped in between is followed.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const std::string handle = "/proc/self/fd/" + std::to_string(fd);
    std::optional<File> result;
    const auto location = realLocation(handle);
    if (location && insideAny(*location, folders)) {
        auto read = util::readRegularFile(handle, util::maxMediaFileBytes);
        if (auto* bytes = std::get_if<std::string>(&read)) {
            const auto sniffed = FileSignature::sniff(*bytes);
            if (sniffed && sniffed->kind == declared->kind) {
                // The type found in the bytes wins over the one from the name; the declared type
                // fills in only when sniffing settles the kind but leaves the type empty.
                const std::string_view mimeType = sniffed->mimeType.empty() ? declared->mimeType : sniffed->mimeType;
                result = File{std::move(*bytes), std::string(mimeType), declared->kind};
            }
        }
    }
    ::close(fd);
    return result;
}

} // namespace scrivlet::PageMedia
