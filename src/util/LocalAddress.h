#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Addresses under which the preview page loads local files: "mdlocal://file" + the standardized,
// percent-encoded absolute path. The renderer writes them into pages and the font list into style
// sheets; serving them is the preview's part.
namespace scrivlet::LocalAddress {

inline constexpr std::string_view scheme = "mdlocal";

// `path` must be absolute.
std::string url(std::string_view path);
// The plain file URL of the same path, for pages that leave the app.
std::string fileURL(std::string_view path);
// The folder form, with one trailing "/", used as the page's base URL.
std::string baseURL(std::string_view folder);
// The file itself as a "data:" URL, for pages that must work wherever they are moved: only a
// picture or a font that `PageMedia::read` allows from `folders`; none for anything else.
std::optional<std::string> dataURL(const std::string& path, const std::vector<std::string>& folders);

} // namespace scrivlet::LocalAddress
