#pragma once

#include <optional>
#include <string>
#include <string_view>

// Helpers for absolute file-system paths. Paths are the file system's bytes, which are UTF-8 on
// a modern desktop but need not be: a name with other bytes is still a name, opened by its bytes,
// and only its display form (below) is text.
namespace scrivlet::util {

// Resolves "." and ".." components lexically; symbolic links are not resolved.
std::string standardizedPath(std::string_view path);

// Joins a folder and a relative path (which may hold several components).
std::string appendPath(std::string_view folder, std::string_view relative);

// The folder part of a path ("/a/b.md" → "/a").
std::string parentPath(std::string_view path);

// The last component of a path ("/a/b.md" → "b.md").
std::string_view lastComponent(std::string_view path);

// The path, or a part of it, as text for the writer: the platform's display form of file names
// (valid UTF-8 as it is; other bytes replaced by U+FFFD). Never a path to open.
std::string displayText(std::string_view path);
// The last component in its display form.
std::string displayName(std::string_view path);

// Percent-encodes a path for use as a URL path; "/" and the URL path characters stay.
std::string percentEncodePath(std::string_view path);

// Decodes percent-escapes; none when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

// Expands a leading "~" or "~user"; none when the user is unknown.
std::optional<std::string> expandTilde(std::string_view path);

// `path` with every symbolic link, "." and ".." resolved; none when it does not exist.
std::optional<std::string> realPath(const std::string& path);

// Whether something (a file or a folder, following links) is at `path`.
bool exists(const std::string& path);
bool isFolder(const std::string& path);

// `path` made absolute against the working folder and standardized.
std::string absolutePath(std::string_view path);

// The user's home folder ($HOME, else the password database).
std::string homeFolder();

} // namespace scrivlet::util
