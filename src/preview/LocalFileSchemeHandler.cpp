#include "preview/LocalFileSchemeHandler.h"

#include <sys/stat.h>

#include <gio/gio.h>

#include "util/Paths.h"

namespace scrivlet::LocalFileSchemeHandler {

namespace {
constexpr std::string_view prefix = "mdlocal://file";
}

std::string url(std::string_view path) {
    std::string standardized = util::standardizedPath(path);
    return std::string(prefix) + util::percentEncodePath(standardized);
}

std::string fileURL(std::string_view path) { return "file://" + util::percentEncodePath(util::standardizedPath(path)); }

std::string baseURL(std::string_view folder) {
    std::string standardized = util::standardizedPath(folder);
    if (standardized.empty() || standardized.back() != '/') {
        standardized.push_back('/');
    }
    return std::string(prefix) + util::percentEncodePath(standardized);
}

std::string mimeTypeFor(std::string_view path) {
    const std::string name(util::lastComponent(path));
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    std::string result = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return result;
}

std::optional<Response> serve(std::string_view uri) {
    if (!uri.starts_with("mdlocal:")) {
        return std::nullopt;
    }
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_ENCODED_PATH, nullptr);
    if (!parsed) {
        return std::nullopt;
    }
    gchar* path = g_uri_unescape_string(g_uri_get_path(parsed), nullptr);
    g_uri_unref(parsed);
    if (!path) {
        return std::nullopt;
    }
    const std::string file = path;
    g_free(path);
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
        return std::nullopt;
    }
    Response response{std::string(contents, length), mimeTypeFor(file)};
    g_free(contents);
    return response;
}

} // namespace scrivlet::LocalFileSchemeHandler
