// The sidebar's widgets over a real workspace.

#include <gtest/gtest.h>

#include <adwaita.h>

#include <cstdio>
#include <unistd.h>

#include <gtkmm/entry.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/treerowreference.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "WebPage.h"
#include "settings/Settings.h"
#include "sidebar/Sidebar.h"
#include "support/TempFolder.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

using test::spinUntil;

// The first descendant of type T that `accept` takes.
template <typename T>
T* findChild(
    Gtk::Widget& root, const std::function<bool(T&)>& accept = [](T&) { return true; }) {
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

// A sidebar over a real workspace in a shown window.
class SidebarWindow : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        workspace = Workspace::create(*settings, scheduler);
        sidebar = Gtk::make_managed<Sidebar>(workspace);
        // As in the main window, the sidebar's toasts show in the window's toast overlay.
        GtkWidget* overlay = adw_toast_overlay_new();
        adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), GTK_WIDGET(sidebar->gobj()));
        gtk_window_set_child(window.gobj(), overlay);
        window.present();
        view = findChild<Gtk::TreeView>(*sidebar);
        search = findChild<Gtk::SearchEntry>(*sidebar);
    }
    void TearDown() override { window.close(); }

    std::string selectedRowPath() {
        auto selected = view->get_selection()->get_selected();
        return selected ? view->get_model()->get_path(selected).to_string() : "";
    }
    // The entry of the inline rename, once it shows.
    Gtk::Entry* renameEntry() {
        Gtk::Entry* entry =
            findChild<Gtk::Entry>(*sidebar, [](Gtk::Entry& e) { return !dynamic_cast<Gtk::SearchEntry*>(&e); });
        if (!entry || !spinUntil([&] { return entry->get_mapped(); }, 5)) {
            return nullptr;
        }
        return entry;
    }
    static void pressEnter(Gtk::Entry& entry) { g_signal_emit_by_name(entry.gobj(), "activate"); }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    Gtk::Window window;
    Sidebar* sidebar = nullptr;
    Gtk::TreeView* view = nullptr;
    Gtk::SearchEntry* search = nullptr;
};

TEST_F(SidebarWindow, filterResults_markTheOpenFileAndHangTheirFolderUnderTheName) {
    folder.write("part1/ch1.md", "one");
    folder.write("part1/ch2.md", "two");
    workspace->openFolder(folder.path());
    workspace->select(folder / "part1/ch2.md");
    search->set_text("ch");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 2; }, 10));
    EXPECT_EQ(selectedRowPath(), "1") << "the open file is the marked result";
    // The name and the folder below it start where the tree's file names do: after the icon.
    auto* title = view->get_column(0)->get_cells().back();
    int start = 0;
    int width = 0;
    ASSERT_TRUE(view->get_column(0)->get_cell_position(*title, start, width));
    EXPECT_GE(start, 16) << "the text, both lines, begins after the file's icon";
}

TEST_F(SidebarWindow, clearingTheFilter_bringsBackTheExpandedFoldersAndTheOpenFile) {
    folder.write("book/a/one.md", "one");
    folder.write("book/b/two.md", "two");
    folder.write("book/c/three.md", "three");
    workspace->openFolder(folder / "book");
    view->expand_row(Gtk::TreeModel::Path("0"), false); // a/
    workspace->select(folder / "book/b/two.md");        // expands b/

    search->set_text("three");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 1; }, 10));
    // Escape in the filter clears it.
    g_signal_emit_by_name(search->gobj(), "stop-search");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 6; }, 10));
    EXPECT_TRUE(view->row_expanded(Gtk::TreeModel::Path("0")));
    EXPECT_TRUE(view->row_expanded(Gtk::TreeModel::Path("1")));
    EXPECT_FALSE(view->row_expanded(Gtk::TreeModel::Path("2")));
    EXPECT_EQ(selectedRowPath(), "1:0");

    // Another folder: the filter typed for the first one is gone.
    folder.write("essays/e.md", "e");
    search->set_text("one");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 1; }, 10));
    workspace->openFolder(folder / "essays");
    EXPECT_EQ(std::string(search->get_text()), "");
    EXPECT_EQ(rowCount(*view), 1);
}

// Every row's path, in order, one level deeper indented by two spaces.
std::string rowPaths(Gtk::TreeView& view, const std::string& root) {
    std::string out;
    view.get_model()->foreach_iter([&](const Gtk::TreeModel::iterator& iter) {
        gchar* path = nullptr;
        gtk_tree_model_get(view.get_model()->gobj(), const_cast<GtkTreeIter*>(iter.gobj()), 2, &path, -1);
        out += std::string(2 * (view.get_model()->get_path(iter).size() - 1), ' ') + (path + root.size() + 1) + "\n";
        g_free(path);
        return false;
    });
    return out;
}

TEST_F(SidebarWindow, changesOnDisk_changeOnlyTheRowsThatDiffer) {
    folder.write("book/a/one.md", "");
    folder.write("book/a/two.md", "");
    folder.write("book/b/three.md", "");
    folder.write("book/c.md", "");
    const std::string book = folder / "book";
    workspace->openFolder(book);
    view->expand_row(Gtk::TreeModel::Path("0"), false); // a/
    workspace->select(book + "/b/three.md");
    Gtk::TreeRowReference kept(view->get_model(), Gtk::TreeModel::Path("1:0"));

    // A folder that was expanded, gone and back: it comes back expanded.
    ASSERT_EQ(::rename((book + "/a").c_str(), (folder / "a-away").c_str()), 0);
    workspace->fileSystemChanged();
    ASSERT_EQ(::rename((folder / "a-away").c_str(), (book + "/a").c_str()), 0);
    folder.write("book/a/onward.md", "");
    folder.write("book/d/four.md", "");
    ::unlink((book + "/c.md").c_str());
    ::unlink((book + "/a/two.md").c_str());
    workspace->fileSystemChanged();

    EXPECT_EQ(rowPaths(*view, book), "a\n  a/one.md\n  a/onward.md\nb\n  b/three.md\nd\n  d/four.md\n");
    EXPECT_TRUE(kept.is_valid());
    EXPECT_TRUE(view->row_expanded(Gtk::TreeModel::Path("0")));
    EXPECT_FALSE(view->row_expanded(Gtk::TreeModel::Path("2")));
    EXPECT_EQ(selectedRowPath(), "1:0");
}

TEST_F(SidebarWindow, newFile_startsAnInlineRenameOfUntitled) {
    folder.write("book/part/ch1.md", "one");
    workspace->openFolder(folder / "book");
    workspace->select(folder / "book/part/ch1.md");

    // "New Markdown File" on a file makes the new one beside it, named in place.
    sidebar->activate_action("sidebar.menu-selected");
    auto* menu = findChild<Gtk::PopoverMenu>(*sidebar);
    ASSERT_TRUE(menu && menu->get_visible());
    menu->popdown();
    sidebar->activate_action("sidebar.new-file");
    const std::string untitled = folder / "book/part/Untitled.md";
    EXPECT_TRUE(util::exists(untitled));
    EXPECT_EQ(workspace->selection(), untitled);
    auto* entry = renameEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(std::string(entry->get_text()), "Untitled.md");
    int start = -1;
    int end = -1;
    ASSERT_TRUE(entry->get_selection_bounds(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);

    // A name that exists is refused with the reason, and the rename goes on.
    entry->set_text("ch1.md");
    pressEnter(*entry);
    EXPECT_TRUE(entry->get_mapped());
    EXPECT_TRUE(util::exists(untitled));
    EXPECT_EQ(test::readFile(folder / "book/part/ch1.md"), "one");

    entry->set_text("Chapter 2.md");
    pressEnter(*entry);
    ASSERT_TRUE(spinUntil([&] { return util::exists(folder / "book/part/Chapter 2.md"); }, 5));
    EXPECT_FALSE(util::exists(untitled));
    EXPECT_EQ(workspace->selection(), folder / "book/part/Chapter 2.md");

    EXPECT_FALSE(entry->get_mapped());

    // F2 on the open file, then Escape (the entry closes): the name stays.
    sidebar->activate_action("sidebar.rename-selected");
    entry = renameEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(std::string(entry->get_text()), "Chapter 2.md");
    entry->set_text("Other.md");
    auto* popover = findChild<Gtk::Popover>(*sidebar, [](Gtk::Popover& p) { return !dynamic_cast<Gtk::PopoverMenu*>(&p); });
    ASSERT_TRUE(popover);
    popover->popdown();
    spinUntil([] { return false; }, 0.2);
    EXPECT_TRUE(util::exists(folder / "book/part/Chapter 2.md"));
    EXPECT_FALSE(util::exists(folder / "book/part/Other.md"));
}

// Two items moved to the trash one after the other: each toast's Undo puts back the item that
// toast names.
TEST_F(SidebarWindow, undoOnEachToast_putsBackTheItemItNames) {
    const std::string first = folder.write("book/first.md", "1");
    const std::string second = folder.write("book/second.md", "2");
    folder.write("book/third.md", "3");
    workspace->openFolder(folder / "book");
    for (const std::string& path : {first, second}) {
        workspace->select(path);
        sidebar->activate_action("sidebar.trash-selected");
        ASSERT_FALSE(util::exists(path));
    }
    // The toasts show one at a time, in order: the shown one's title and its Undo button.
    auto toastTitle = [&] {
        auto* label = findChild<Gtk::Label>(window, [](Gtk::Label& l) {
            return l.get_mapped() && std::string(l.get_text()).find("moved to the trash") != std::string::npos;
        });
        return label ? std::string(label->get_text()) : std::string();
    };
    auto undo = [&] {
        return findChild<Gtk::Button>(window, [](Gtk::Button& b) { return b.get_mapped() && b.get_label() == "Undo"; });
    };
    ASSERT_TRUE(spinUntil([&] { return undo() && toastTitle() == "\u201cfirst.md\u201d moved to the trash"; }, 10));
    g_signal_emit_by_name(undo()->gobj(), "clicked");
    EXPECT_TRUE(spinUntil([&] { return util::exists(first); }, 5));
    EXPECT_FALSE(util::exists(second)) << "the other item stays in the trash";

    ASSERT_TRUE(spinUntil([&] { return undo() && toastTitle() == "\u201csecond.md\u201d moved to the trash"; }, 10));
    g_signal_emit_by_name(undo()->gobj(), "clicked");
    EXPECT_TRUE(spinUntil([&] { return util::exists(second); }, 5));
    EXPECT_EQ(test::readFile(first), "1");
}

// Names whose bytes are not UTF-8: each row shows its own name in display form, and what is done
// with a row is done to that row's file, by its bytes.
TEST_F(SidebarWindow, namesThatAreNotUtf8_showInDisplayFormAndActOnTheirOwnFile) {
    const std::string book = folder / "b\xfeok";
    const std::string odd = folder.write("b\xfeok/\xff.md", "odd");
    const std::string neighbour = folder.write("b\xfeok/\xfe.md", "neighbour");
    folder.write("b\xfeok/a.md", "a");
    workspace->openFolder(book);
    // The folder's name over its tree; the Book section above it has a heading of its own.
    auto* header = findChild<Gtk::Label>(*sidebar, [](Gtk::Label& l) {
        for (Gtk::Widget* above = l.get_parent(); above; above = above->get_parent()) {
            if (dynamic_cast<BookSection*>(above)) {
                return false;
            }
        }
        return l.has_css_class("heading");
    });
    ASSERT_TRUE(header);
    EXPECT_EQ(std::string(header->get_text()), "b\ufffdok");

    // The row of each file, by the path it carries.
    auto rowOf = [&](const std::string& path) {
        std::optional<Gtk::TreeModel::iterator> found;
        view->get_model()->foreach_iter([&](const Gtk::TreeModel::iterator& iter) {
            std::string rowPath;
            iter->get_value(2, rowPath);
            if (rowPath == path) {
                found = iter;
            }
            return found.has_value();
        });
        return found;
    };
    auto title = [&](const Gtk::TreeModel::iterator& iter) {
        Glib::ustring markup;
        iter->get_value(1, markup);
        return std::string(markup);
    };
    ASSERT_EQ(rowCount(*view), 3);
    for (const std::string& path : {odd, neighbour}) {
        const auto row = rowOf(path);
        ASSERT_TRUE(row);
        EXPECT_EQ(title(*row), "\ufffd");
    }

    view->get_selection()->select(*rowOf(odd));
    EXPECT_EQ(workspace->selection(), odd);
    ASSERT_TRUE(workspace->document());
    EXPECT_EQ(workspace->document()->text(), "odd");
    sidebar->activate_action("sidebar.trash-selected");
    EXPECT_FALSE(util::exists(odd));
    EXPECT_EQ(test::readFile(neighbour), "neighbour");
    ASSERT_TRUE(spinUntil([&] { return rowCount(*view) == 2; }, 5));

    // The filter's list: the full name, and the folder below it.
    search->set_text("md");
    const std::string shown = "\ufffd.md\n<small><span alpha=\"60%\">b\ufffdok</span></small>";
    EXPECT_TRUE(spinUntil([&] { return rowOf(neighbour) && title(*rowOf(neighbour)) == shown; }, 10));
}

} // namespace
} // namespace scrivlet
