#include "preview/LocalFileSchemeHandler.h"

#include <glib.h>

#include "rendering/ImageCache.h"
#include "settings/Resources.h"
#include "util/PageMedia.h"

namespace scrivlet::LocalFileSchemeHandler {

std::optional<Response> serve(std::string_view uri, const std::vector<std::string>& folders) {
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
    // The page is the manuscript's, and the manuscript may come from anyone: it gets the files it
    // can show or play from its own folder and nothing else, so no reference can hand a key or a
    // letter to the page.
    using Kind = PageMedia::Kind;
    auto read = PageMedia::read(file, folders, {Kind::picture, Kind::font, Kind::media});
    if (!read) {
        return std::nullopt;
    }
    return Response{std::move(read->bytes), std::move(read->mimeType)};
}

std::vector<std::string> servedFolders() {
    std::vector<std::string> folders;
    if (auto root = ImageCache::lookup()->root) {
        folders.push_back(std::move(*root));
    }
    if (auto fonts = fontsDirectory()) {
        folders.push_back(std::move(*fonts));
    }
    return folders;
}

} // namespace scrivlet::LocalFileSchemeHandler
