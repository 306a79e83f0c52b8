#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet {

// Serves the addresses of LocalAddress to the preview page.
namespace LocalFileSchemeHandler {

// The answer to one request: the file's bytes and MIME type.
struct Response {
    std::string bytes;
    std::string mimeType;
};

// Serves an mdlocal address: the whole file at its (decoded) path, whatever the host. Only files a
// page can show or play are served (see isServableType), only regular ones, and only up to
// `util::maxMediaFileBytes`; none for anything else, and when the scheme is not mdlocal.
std::optional<Response> serve(std::string_view uri);

// The MIME type of a file by its name; "application/octet-stream" when unknown. When the name fits
// several types, `contents` (the file's bytes, or its first ones) decide.
std::string mimeTypeFor(std::string_view path, std::string_view contents = {});

// Whether a page may load a file of this MIME type: pictures, sound, video and fonts.
bool isServableType(std::string_view mimeType);

} // namespace LocalFileSchemeHandler
} // namespace scrivlet
