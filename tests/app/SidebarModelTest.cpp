/*
 * Tests the state behind the sidebar: the folder shown, the filter text and the set of expanded
 * folders. rootShown comes first and says whether the folder is another one, in which case the
 * filter and the expansion start afresh. While a filter is set, changes to the expansion are
 * ignored, and a rename rewrites the paths in the set.
 */
#include <gtest/gtest.h>

#include "sidebar/SidebarModel.h"

namespace scrivlet {
namespace {

TEST(SidebarModel, anotherFolder_clearsTheFilterAndTheExpansion) {
    SidebarModel state;
    EXPECT_TRUE(state.rootShown("/books/novel"));
    state.setExpanded("/books/novel/part1", true);
    state.setQuery("ch");
    // The same folder again (the workspace notifies on every keystroke): everything stays.
    EXPECT_FALSE(state.rootShown("/books/novel"));
    EXPECT_EQ(state.query(), "ch");
    EXPECT_TRUE(state.isExpanded("/books/novel/part1"));

    EXPECT_TRUE(state.rootShown("/books/essays"));
    EXPECT_EQ(state.query(), "");
    EXPECT_TRUE(state.expandedFolders().empty());
    state.setQuery("x");
    // Showing no folder counts as a change too, and drops the filter.
    EXPECT_TRUE(state.rootShown(std::nullopt));
    EXPECT_FALSE(state.filtering());
}

TEST(SidebarModel, filtering_keepsTheTreesExpansionForWhenItIsCleared) {
    SidebarModel state;
    state.rootShown("/book");
    state.setExpanded("/book/part1", true);
    state.setExpanded("/book/part2", true);
    state.setExpanded("/book/part2", false);
    state.setQuery("ch");
    // The flat list replaces the tree; its rows collapsing or expanding say nothing about the tree.
    state.setExpanded("/book/part1", false);
    state.setExpanded("/book/part3", true);
    state.clearQuery();
    // part2 was closed before the filter was set, and part3 was opened only during it, so just
    // part1 remains.
    EXPECT_EQ(state.expandedFolders(), (std::set<std::string>{"/book/part1"}));
}

TEST(SidebarModel, moved_expandedFoldersFollowARename) {
    SidebarModel state;
    state.rootShown("/book");
    // "/book/party" begins with the same letters as "/book/part" but does not lie inside it, so
    // the rename must compare whole path components.
    for (const char* folder : {"/book/part", "/book/part/drafts", "/book/party", "/book/other"}) {
        state.setExpanded(folder, true);
    }
    state.moved("/book/part", "/book/Part One");
    EXPECT_EQ(state.expandedFolders(),
              (std::set<std::string>{"/book/Part One", "/book/Part One/drafts", "/book/party", "/book/other"}));
}

} // namespace
} // namespace scrivlet
