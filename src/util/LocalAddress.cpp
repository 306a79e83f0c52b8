#include "util/LocalAddress.h"

#include <gio/gio.h>

#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet::LocalAddress {

namespace {
constexpr std::string_view prefix = "mdlocal://file";
} // namespace

std::string url(std::string_view path) { return std::string(prefix) + util::percentEncodePath(util::standardizedPath(path)); }

std::string fileURL(std::string_view path) { return "file://" + util::percentEncodePath(util::standardizedPath(path)); }

std::string baseURL(std::string_view folder) {
    std::string standardized = util::standardizedPath(folder);
    if (standardized.empty() || standardized.back() != '/') {
        standardized.push_back('/');
    }
    return std::string(prefix) + util::percentEncodePath(standardized);
}

namespace {

std::string mimeTypeOf(const std::string& path, std::string_view bytes) {
    const std::string name(util::lastComponent(path));
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    if (uncertain) {
        g_free(type);
        type = g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    }
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    std::string result = mime ? mime : "";
    g_free(mime);
    g_free(type);
    return result;
}

} // namespace

std::optional<std::string> dataURL(const std::string& path) {
    const auto read = util::readRegularFile(path, util::maxMediaFileBytes);
    const auto* bytes = std::get_if<std::string>(&read);
    if (!bytes) {
        return std::nullopt;
    }
    // Only what a page shows: a reference in a manuscript must not copy any other file into a
    // page that may be sent to others.
    const std::string mime = mimeTypeOf(path, *bytes);
    if (!mime.starts_with("image/") && !mime.starts_with("font/")) {
        return std::nullopt;
    }
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
    std::string url = "data:" + mime + ";base64,";
    url += encoded;
    g_free(encoded);
    return url;
}

} // namespace scrivlet::LocalAddress
