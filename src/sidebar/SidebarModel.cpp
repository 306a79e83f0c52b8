/*
 * Keeps the filter text and the set of expanded folder paths in step with the workspace and the
 * tree: a change of root resets both, a rename rewrites stored paths.
 */
#include "sidebar/SidebarModel.h"

#include <vector>

namespace scrivlet {

bool SidebarModel::rootShown(const std::optional<std::string>& root) {
    if (root == root_) {
        return false;
    }
    root_ = root;
    query_.clear();
    expanded_.clear();
    return true;
}

void SidebarModel::setExpanded(const std::string& folder, bool expanded) {
    if (filtering()) {
        return;
    }
    if (expanded) {
        expanded_.insert(folder);
    } else {
        expanded_.erase(folder);
    }
}

void SidebarModel::moved(const std::string& from, const std::string& to) {
    // Collected aside, so that the walk doesn't meet its own insertions. With "/a/b" moved to
    // "/a/x", "/a/b/c" becomes "/a/x/c", while "/a/bc" stays.
    std::vector<std::string> followed;
    for (auto it = expanded_.begin(); it != expanded_.end();) {
        if (*it == from || it->starts_with(from + "/")) {
            followed.push_back(to + it->substr(from.size()));
            it = expanded_.erase(it);
        } else {
            ++it;
        }
    }
    expanded_.insert(followed.begin(), followed.end());
}

} // namespace scrivlet
