#pragma once

#include <optional>
#include <string_view>

namespace scrivlet {

// What a node of the file tree is.
enum class FileKind { folder, markdown, image, text };

// Classifies a file by its extension (case-insensitive); none for unknown kinds. Never `folder`.
std::optional<FileKind> fileKindOf(std::string_view path);

} // namespace scrivlet
