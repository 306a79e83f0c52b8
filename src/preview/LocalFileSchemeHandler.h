#pragma once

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

} // namespace LocalFileSchemeHandler
} // namespace scrivlet
