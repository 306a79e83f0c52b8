#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "book/BookWatch.h"
#include "sidebar/BookSection.h"
#include "sidebar/SidebarModel.h"
#include "util/Connections.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The left column: the open folder's book (BookSection) above its tree, a filter that turns it into a flat list of matches,
// a context menu per entry (also on the keyboard: Menu or Shift+F10, F2 renames inline, Delete
// moves to the trash with an undo toast), and an offer to open a folder when none is open. Its
// toasts show in the toast overlay of the window it is in.
//
// The keyboard follows what the writer does: a file chosen with the pointer, or with Return,
// hands it to the editor ("win.focus-editor") so typing goes into the text at once; moving
// through the tree with the arrow keys opens each file and keeps the keyboard in the tree, where
// the menu's keys act on the selected row. Text typed while the tree has the keyboard goes into
// the filter, never nowhere.
class Sidebar final : public Gtk::Box {
public:
    // Shows the file or folder selected in the desktop's file manager, or else opens the folder
    // that holds it.
    static void showInFiles(const std::string& path);
    // `book`: the open folder's book, shared with the rest of the window; without one the
    // sidebar reads it itself, at once.
    explicit Sidebar(std::shared_ptr<Workspace> workspace, std::shared_ptr<BookWatch> book = nullptr);
    ~Sidebar() override;

private:
    class Columns final : public Gtk::TreeModel::ColumnRecord {
    public:
        Columns() {
            add(icon);
            add(title);
            add(path);
            add(isFolder);
        }
        Gtk::TreeModelColumn<Glib::RefPtr<Gio::Icon>> icon;
        Gtk::TreeModelColumn<Glib::ustring> title; // markup
        Gtk::TreeModelColumn<std::string> path;
        Gtk::TreeModelColumn<bool> isFolder;
    };

    void refresh();
    void rebuild();
    void addNodes(const std::vector<FileNode>& nodes, const Gtk::TreeModel::Children* parent);
    void fillRow(const Gtk::TreeModel::iterator& iter, const FileNode& node);
    // Brings the rows from `shownTree_` to `tree`, changing only the rows that differ. False when
    // it could not, leaving the rows part way: the list is then rebuilt.
    bool updateTree(const std::vector<FileNode>& tree);
    // The rows under `parent` (the top level when none) show `from`: they are made to show `to`.
    bool updateRows(const std::vector<FileNode>& from, const std::vector<FileNode>& to,
                    const Gtk::TreeModel::iterator* parent);
    // Expands the new row of a folder, and those below it, that were expanded before.
    void expandAsBefore(const Gtk::TreeModel::iterator& iter, const FileNode& node);
    void restoreExpansion();
    void showSelection();
    void onSelectionChanged();
    void setUpChoosing();
    // A character typed while the tree has the keyboard starts or extends the filter.
    bool typeIntoFilter(guint keyval, Gdk::ModifierType state);
    std::optional<Gtk::TreeModel::iterator> rowFor(const std::string& path);

    // SidebarActions.cpp: the context menu and what it offers.
    void setUpActions();
    void onSelectedRow(const std::function<void(const std::string&)>& command);
    void showContextMenu(const Gtk::TreeModel::Path& row, double x, double y);
    void showContextMenuAt(const std::string& path);
    // The menu's book commands for the file `menuPath_`; none when they do not apply to it.
    Glib::RefPtr<Gio::Menu> bookMenu();
    void newFile(const std::string& besideOrIn);
    void startRename(const std::string& path);
    void commitRename();
    void moveToTrash(const std::string& path);
    // `undo`, when given, is what the toast's Undo button does.
    void showToast(const std::string& title, std::function<void()> undo = {});
    std::optional<std::string> selectedPath();

    std::shared_ptr<Workspace> workspace_;
    Connections workspaceConnections_;
    std::shared_ptr<BookWatch> book_;
    BookSection bookSection_;
    Glib::RefPtr<Gio::SimpleAction> inSample_;
    Columns columns_;
    Glib::RefPtr<Gtk::TreeStore> store_;
    Gtk::SearchEntry search_;
    Gtk::Stack stack_;
    Gtk::Box empty_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Box treeBox_{Gtk::Orientation::VERTICAL};
    Gtk::Label header_;
    Gtk::ScrolledWindow scroller_;
    Gtk::TreeView view_;
    Gtk::TreeViewColumn* column_ = nullptr;
    Gtk::PopoverMenu menu_;
    std::string menuPath_;
    SidebarModel state_;
    std::vector<FileNode> shownTree_;
    std::string shownQuery_;
    std::optional<std::string> shownRoot_;
    bool syncing_ = false;
    // A pointer button is down on the tree: the selection it makes is a choice by pointer.
    bool pointerDown_ = false;
    // The inline rename under way: the item, empty when none.
    Gtk::Popover renamePopover_;
    Gtk::Entry renameEntry_;
    std::string renaming_;
};

} // namespace scrivlet
