#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet {

// Addresses under which the preview page loads local files: "mdlocal://file" + the standardized,
// percent-encoded absolute path. Serving such addresses is the UI's part.
namespace LocalFileSchemeHandler {

inline constexpr std::string_view scheme = "mdlocal";

// `path` must be absolute.
std::string url(std::string_view path);
// The plain file URL of the same path, for pages that leave the app.
std::string fileURL(std::string_view path);
// The folder form, with one trailing "/", used as the page's base URL.
std::string baseURL(std::string_view folder);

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
