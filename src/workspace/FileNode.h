#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workspace/FileKind.h"

namespace scrivlet {

// One entry of the file tree. A value: copies are independent.
struct FileNode {
    // The entry's path as the folder listing gave it (not resolved); its identity.
    std::string path;
    FileKind kind = FileKind::markdown;
    // Present and never empty for folders; absent for every other kind.
    std::optional<std::vector<FileNode>> children;

    bool operator==(const FileNode&) const = default;

    // The files below this node in tree order (the node itself when it is a file); never folders.
    std::vector<FileNode> allFiles() const;
};

// The files of a whole tree, in order.
std::vector<FileNode> allFiles(const std::vector<FileNode>& tree);

} // namespace scrivlet
