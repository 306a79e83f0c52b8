#include "preview/LocalFileSchemeHandler.h"

#include <algorithm>
#include <iterator>

#include <gio/gio.h>

#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet::LocalFileSchemeHandler {

namespace {
constexpr std::string_view unknownType = "application/octet-stream";
} // namespace

namespace {

// The MIME type of a file by its name, and whether the name fits several types (".otf" is a font
// and an OpenDocument template); with `contents`, the file's bytes settle such a name.
struct TypeGuess {
    std::string mimeType;
    bool ambiguous = false;
};

TypeGuess guessType(std::string_view path, std::string_view contents) {
    const std::string name(util::lastComponent(path));
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    TypeGuess guess{mime ? std::string(mime) : std::string(unknownType), false};
    g_free(mime);
    g_free(type);
    // An unknown name stays unknown whatever the bytes: only a name can make a file servable.
    guess.ambiguous = uncertain && guess.mimeType != unknownType;
    if (guess.ambiguous && !contents.empty()) {
        type = g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(contents.data()),
                                    contents.size(), &uncertain);
        mime = type ? g_content_type_get_mime_type(type) : nullptr;
        if (mime && !uncertain) {
            guess = {mime, false};
        }
        g_free(mime);
        g_free(type);
    }
    return guess;
}

} // namespace

std::string mimeTypeFor(std::string_view path, std::string_view contents) { return guessType(path, contents).mimeType; }

bool isServableType(std::string_view mimeType) {
    // Font types from before "font/" existed, which older MIME databases still give.
    constexpr std::string_view legacyFonts[] = {"application/font-woff", "application/font-sfnt",
                                                "application/x-font-ttf", "application/x-font-otf",
                                                "application/vnd.ms-opentype"};
    for (const std::string_view top : {"image/", "audio/", "video/", "font/"}) {
        if (mimeType.starts_with(top) && mimeType.size() > top.size()) {
            return true;
        }
    }
    return std::find(std::begin(legacyFonts), std::end(legacyFonts), mimeType) != std::end(legacyFonts);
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
    // The page is the manuscript's, and the manuscript may come from anyone: it gets the files it
    // can show or play and nothing else, so no reference can hand a key or a letter to the page.
    const TypeGuess byName = guessType(file, {});
    if (file.empty() || (!byName.ambiguous && !isServableType(byName.mimeType))) {
        return std::nullopt;
    }
    auto read = util::readRegularFile(file, util::maxMediaFileBytes);
    auto* bytes = std::get_if<std::string>(&read);
    if (!bytes) {
        return std::nullopt;
    }
    std::string mimeType = byName.ambiguous ? guessType(file, *bytes).mimeType : byName.mimeType;
    if (!isServableType(mimeType)) {
        return std::nullopt;
    }
    return Response{std::move(*bytes), std::move(mimeType)};
}

} // namespace scrivlet::LocalFileSchemeHandler
