#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "workspace/FileNode.h"

namespace scrivlet {

// Lower-cased file name → path, for every image of the tree in tree order; when two images share
// a name, the first one listed keeps the entry.
std::unordered_map<std::string, std::string> imageIndexFor(const std::vector<FileNode>& tree);

} // namespace scrivlet
