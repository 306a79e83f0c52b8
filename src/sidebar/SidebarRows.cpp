/*
 * Derives from the workspace's file nodes the titles of tree rows and the flat list of files that
 * match a filter.
 */
#include "sidebar/SidebarRows.h"

#include "util/Paths.h"
#include "util/UnicodeText.h"
#include "workspace/Workspace.h"

namespace scrivlet::SidebarRows {

std::string rowTitle(const FileNode& node) {
    const std::string name = util::displayName(node.path);
    if (node.kind == FileKind::markdown) {
        const size_t dot = name.rfind('.');
        // Only the last dot counts: "notes.v2.MD" gives "notes.v2", and "notes.markdown" stays
        // whole.
        if (dot != std::string::npos && util::lowercased(name.substr(dot + 1)) == "md") {
            return name.substr(0, dot);
        }
    }
    return name;
}

std::vector<FileNode> searchResults(const Workspace& workspace, const std::string& query) {
    const std::string needle = util::lowercased(query);
    std::vector<FileNode> results;
    for (const FileNode& node : workspace.allFiles()) {
        // Folder names below the root match too, and an empty query keeps every file.
        if (util::lowercased(workspace.relativePath(node.path)).find(needle) != std::string::npos) {
            results.push_back(node);
        }
    }
    return results;
}

} // namespace scrivlet::SidebarRows
