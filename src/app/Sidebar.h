#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "workspace/Workspace.h"

namespace scrivlet {

// The left column: the open folder's tree, a filter that turns it into a flat list of matches,
// a context menu per entry, and an offer to open a folder when none is open.
class Sidebar final : public Gtk::Box {
public:
    explicit Sidebar(std::shared_ptr<Workspace> workspace);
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
        Gtk::TreeModelColumn<Glib::ustring> title;
        Gtk::TreeModelColumn<std::string> path;
        Gtk::TreeModelColumn<bool> isFolder;
    };

    void refresh();
    void rebuild();
    void addNodes(const std::vector<FileNode>& nodes, const Gtk::TreeModel::Children* parent);
    void showSelection();
    void onSelectionChanged();
    void showContextMenu(double x, double y);
    void showInFiles(const std::string& path);

    std::shared_ptr<Workspace> workspace_;
    Columns columns_;
    Glib::RefPtr<Gtk::TreeStore> store_;
    Gtk::SearchEntry search_;
    Gtk::Stack stack_;
    Gtk::Box empty_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Box treeBox_{Gtk::Orientation::VERTICAL};
    Gtk::Label header_;
    Gtk::ScrolledWindow scroller_;
    Gtk::TreeView view_;
    Gtk::PopoverMenu menu_;
    std::string menuPath_;
    std::vector<FileNode> shownTree_;
    uint64_t shownGeneration_ = 0;
    std::string shownQuery_;
    std::optional<std::string> shownRoot_;
    bool syncing_ = false;
};

} // namespace scrivlet
