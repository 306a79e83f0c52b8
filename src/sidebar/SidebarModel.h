#pragma once

#include <optional>
#include <set>
#include <string>

namespace scrivlet {

// The sidebar's own state, apart from the widgets: the filter text and which folders are
// expanded. Neither is persisted. The filter belongs to one folder: it is cleared when another
// folder opens. While a filter shows its flat list, the tree's expansion is kept, so that clearing
// the filter brings the tree back as it was.
class SidebarModel final {
public:
    const std::string& query() const { return query_; }
    bool filtering() const { return !query_.empty(); }
    void setQuery(const std::string& query) { query_ = query; }
    void clearQuery() { query_.clear(); }

    // The workspace shows `root` now (none: no folder). Another folder than before clears the
    // filter and forgets the expanded folders; true when it did.
    bool rootShown(const std::optional<std::string>& root);

    const std::set<std::string>& expandedFolders() const { return expanded_; }
    bool isExpanded(const std::string& folder) const { return expanded_.contains(folder); }
    // The tree view expanded or collapsed a folder. Ignored while filtering: the flat list has no
    // folders, and rebuilding it must not forget the tree's.
    void setExpanded(const std::string& folder, bool expanded);
    // A file or folder was renamed: expanded folders at or below it follow.
    void moved(const std::string& from, const std::string& to);

private:
    std::string query_;
    std::optional<std::string> root_;
    std::set<std::string> expanded_;
};

} // namespace scrivlet
