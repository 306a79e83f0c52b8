// The sidebar's widgets over a real workspace.

#include <gtest/gtest.h>

#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "WebPage.h"
#include "app/Sidebar.h"
#include "appearance/Settings.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::spinUntil;

// The first descendant of type T that `accept` takes.
template <typename T>
T* findChild(Gtk::Widget& root, const std::function<bool(T&)>& accept = [](T&) { return true; }) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* match = dynamic_cast<T*>(child); match && accept(*match)) {
            return match;
        }
        if (auto* inner = findChild<T>(*child, accept)) {
            return inner;
        }
    }
    return nullptr;
}

int rowCount(Gtk::TreeView& view) {
    int rows = 0;
    view.get_model()->foreach_iter([&](const Gtk::TreeModel::iterator&) {
        ++rows;
        return false;
    });
    return rows;
}

TEST(SidebarWidget, filterListsMatchesAndSelectingOneOpensIt) {
    test::TempFolder folder;
    folder.write("book/part1/ch1.md", "one");
    folder.write("book/part1/ch2.md", "two");
    folder.write("book/notes.txt", "notes");
    GLibScheduler scheduler;
    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    auto workspace = Workspace::create(*settings, scheduler);
    Gtk::Window window;
    auto* sidebar = Gtk::make_managed<Sidebar>(workspace);
    window.set_child(*sidebar);
    window.present();

    auto* stack = findChild<Gtk::Stack>(*sidebar, [](Gtk::Stack& s) { return s.get_child_by_name("tree") != nullptr; });
    ASSERT_TRUE(stack);
    EXPECT_EQ(std::string(stack->get_visible_child_name()), "none");

    workspace->openFolder(folder / "book");
    EXPECT_EQ(std::string(stack->get_visible_child_name()), "tree");
    auto* view = findChild<Gtk::TreeView>(*sidebar);
    ASSERT_TRUE(view);
    EXPECT_EQ(rowCount(*view), 4); // part1, ch1, ch2, notes

    auto* search = findChild<Gtk::SearchEntry>(*sidebar);
    ASSERT_TRUE(search);
    search->set_text("CH1");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 1; }, 10));

    view->get_selection()->select(view->get_model()->children().begin());
    EXPECT_EQ(workspace->selection(), folder / "book/part1/ch1.md");
    ASSERT_TRUE(workspace->document());
    EXPECT_EQ(workspace->document()->text(), "one");

    // Back to the tree: the open file is the selected row.
    search->set_text("");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 4; }, 10));
    auto selected = view->get_selection()->get_selected();
    ASSERT_TRUE(selected);
    workspace->select(folder / "book/notes.txt");
    selected = view->get_selection()->get_selected();
    ASSERT_TRUE(selected);
    EXPECT_EQ(view->get_model()->get_path(selected).to_string(), "1");
    window.close();
}

} // namespace
} // namespace scrivlet
