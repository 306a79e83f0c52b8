#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// Serves the addresses of LocalAddress to the preview page.
namespace LocalFileSchemeHandler {

// The answer to one request: the file's bytes and MIME type.
struct Response {
    std::string bytes;
    std::string mimeType;
};

// Serves an mdlocal address: the whole file at its (decoded) path, whatever the host, when
// `PageMedia::read` allows it from `folders` as a picture, font, sound or video; none for anything
// else, and when the scheme is not mdlocal.
std::optional<Response> serve(std::string_view uri, const std::vector<std::string>& folders);

// The folders the preview serves from now: the open manuscript's and the packaged fonts'.
std::vector<std::string> servedFolders();

} // namespace LocalFileSchemeHandler
} // namespace scrivlet
