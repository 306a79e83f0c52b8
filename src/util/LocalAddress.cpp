#include "util/LocalAddress.h"

#include <gio/gio.h>

#include "util/PageMedia.h"
#include "util/Paths.h"

namespace scrivlet::LocalAddress {

namespace {
constexpr std::string_view prefix = "mdlocal://file";
} // namespace

std::string url(std::string_view path) {
    return std::string(prefix) + util::percentEncodePath(util::standardizedPath(path));
}

std::string fileURL(std::string_view path) { return "file://" + util::percentEncodePath(util::standardizedPath(path)); }

std::string baseURL(std::string_view folder) {
    std::string standardized = util::standardizedPath(folder);
    if (standardized.empty() || standardized.back() != '/') {
        standardized.push_back('/');
    }
    return std::string(prefix) + util::percentEncodePath(standardized);
}

std::optional<std::string> dataURL(const std::string& path, const std::vector<std::string>& folders) {
    // Only what a page shows: a reference in a manuscript must not copy any other file into a
    // page that may be sent to others.
    const auto file = PageMedia::read(path, folders, {PageMedia::Kind::picture, PageMedia::Kind::font});
    if (!file) {
        return std::nullopt;
    }
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(file->bytes.data()), file->bytes.size());
    std::string url = "data:" + file->mimeType + ";base64,";
    url += encoded;
    g_free(encoded);
    return url;
}

} // namespace scrivlet::LocalAddress
