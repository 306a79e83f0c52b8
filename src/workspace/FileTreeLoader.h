#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workspace/FileNode.h"

// Builds the sorted file tree of a folder. Safe to use from several threads at once.
namespace scrivlet::FileTreeLoader {

// The tree below `folder` (the folder itself is not a node): hidden entries, skipped folders and
// folders without a file of a known kind are left out; at each level folders come first, each
// group in natural order. An unreadable or missing folder gives an empty tree.
std::vector<FileNode> load(const std::string& folder);

// Folder names that are never shown.
bool isSkippedFolder(std::string_view name);

// Natural order of file names: locale-aware, digit runs by value; distinct names never tie.
bool namesAscending(std::string_view a, std::string_view b);

} // namespace scrivlet::FileTreeLoader
