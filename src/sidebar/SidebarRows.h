#pragma once

#include <string>
#include <vector>

#include "workspace/FileNode.h"

namespace scrivlet {

class Workspace;

// What the sidebar shows, apart from the widgets.
namespace SidebarRows {

// Files whose path below the root contains `query`, case-insensitively, in tree order.
std::vector<FileNode> searchResults(const Workspace& workspace, const std::string& query);
// The title of a tree row, in the display form of file names: a Markdown file whose extension is
// "md" in any case without it.
std::string rowTitle(const FileNode& node);

} // namespace SidebarRows
} // namespace scrivlet
