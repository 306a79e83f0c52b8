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

// Serves an mdlocal address: the whole file at its (decoded) path, whatever the host. None when
// the scheme is not mdlocal or the file cannot be read (missing, a folder, no permission).
std::optional<Response> serve(std::string_view uri);

// The MIME type of a file by its name; "application/octet-stream" when unknown.
std::string mimeTypeFor(std::string_view path);

} // namespace LocalFileSchemeHandler
} // namespace scrivlet
