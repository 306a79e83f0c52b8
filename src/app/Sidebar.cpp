/*
 * Shows the workspace's files as a tree, or as a flat list while the filter holds text, and keeps
 * the selected row and the workspace's selection in step. Workspace changes and filter edits both
 * enter through refresh(), which rebuilds the rows only when the content differs and then lets
 * showSelection() mark the current one. Clicks go the other way, through onSelectionChanged() to
 * the workspace. The syncing_ flag separates the two directions, and the shown* fields record what
 * the rows were built from. The context menu's actions work on the path stored in menuPath_ when
 * the menu opened.
 */
#include "app/Sidebar.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <giomm/dbusconnection.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <giomm/themedicon.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <glibmm/markup.h>
#include <gtkmm/gestureclick.h>

#include "app/SidebarModel.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

Glib::RefPtr<Gio::Icon> iconFor(FileKind kind) {
    switch (kind) {
    case FileKind::folder:
        return Gio::ThemedIcon::create("folder-symbolic");
    case FileKind::markdown:
        return Gio::ThemedIcon::create("text-x-generic-symbolic");
    case FileKind::image:
        return Gio::ThemedIcon::create("image-x-generic-symbolic");
    case FileKind::text:
        return Gio::ThemedIcon::create("text-x-script-symbolic");
    }
    // Reached only by a value outside the listed kinds; having no default label lets the compiler
    // warn when a new kind is not handled.
    return Gio::ThemedIcon::create("text-x-generic-symbolic");
}

} // namespace

Sidebar::Sidebar(std::shared_ptr<Workspace> workspace)
    : Gtk::Box(Gtk::Orientation::VERTICAL), workspace_(std::move(workspace)) {
    add_css_class("scrivlet-sidebar");
    set_size_request(200, -1);

    // GtkSearchEntry is no GtkEntry in GTK 4.8; its placeholder is a property.
    g_object_set(search_.gobj(), "placeholder-text", "Filter files", nullptr);
    search_.set_margin(8);
    search_.signal_search_changed().connect([this] { refresh(); });
    append(search_);

    auto* none = Gtk::make_managed<Gtk::Label>("No folder open");
    none->add_css_class("dim-label");
    auto* open = Gtk::make_managed<Gtk::Button>("Open Folder…");
    open->set_halign(Gtk::Align::CENTER);
    open->signal_clicked().connect([this] {
        if (workspace_->showOpenPanel) {
            workspace_->showOpenPanel();
        }
    });
    empty_.set_valign(Gtk::Align::CENTER);
    empty_.append(*none);
    empty_.append(*open);

    store_ = Gtk::TreeStore::create(columns_);
    view_.set_model(store_);
    view_.set_headers_visible(false);
    // Turns off the tree view's own type-ahead search, as the filter entry does that job.
    view_.set_enable_search(false);
    auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
    auto* icon = Gtk::make_managed<Gtk::CellRendererPixbuf>();
    auto* title = Gtk::make_managed<Gtk::CellRendererText>();
    title->property_ellipsize() = Pango::EllipsizeMode::MIDDLE;
    column->pack_start(*icon, false);
    column->pack_start(*title, true);
    column->add_attribute(icon->property_gicon(), columns_.icon);
    // Titles are read as Pango markup, so each file name has to be escaped before it goes into
    // this column; a bare "&" would make the markup invalid.
    column->add_attribute(title->property_markup(), columns_.title);
    view_.append_column(*column);
    view_.get_selection()->signal_changed().connect([this] { onSelectionChanged(); });
    view_.set_activate_on_single_click(true);

    auto click = Gtk::GestureClick::create();
    click->set_button(3);
    click->signal_pressed().connect([this](int, double x, double y) { showContextMenu(x, y); });
    view_.add_controller(click);

    auto actions = Gio::SimpleActionGroup::create();
    // The actions are created once and read menuPath_ when activated, so one group serves
    // whichever row was clicked last.
    actions->add_action("show-in-files", [this] { showInFiles(menuPath_); });
    actions->add_action("new-file", [this] { workspace_->createMarkdownFile(menuPath_); });
    actions->add_action("copy-path", [this] { get_display()->get_clipboard()->set_text(menuPath_); });
    insert_action_group("sidebar", actions);
    // A popover attached with set_parent() is not a child the box manages, which is why the
    // destructor has to unparent it.
    menu_.set_parent(*this);
    menu_.set_has_arrow(false);

    header_.set_xalign(0);
    header_.set_margin_start(12);
    header_.set_margin_bottom(4);
    header_.add_css_class("heading");
    scroller_.set_child(view_);
    scroller_.set_vexpand(true);
    treeBox_.append(header_);
    treeBox_.append(scroller_);

    stack_.add(empty_, "none");
    stack_.add(treeBox_, "tree");
    stack_.set_vexpand(true);
    append(stack_);

    workspace_->signalChanged().connect([this] { refresh(); });
    // rebuild() draws from these fields, so they are filled first. shownQuery_ needs no value, as
    // the filter starts out empty.
    shownGeneration_ = workspace_->treeGeneration();
    shownRoot_ = workspace_->rootFolder();
    shownTree_ = workspace_->tree();
    rebuild();
    showSelection();
}

Sidebar::~Sidebar() { menu_.unparent(); }

void Sidebar::refresh() {
    const std::string query = search_.get_text();
    // Every keystroke in the editor notifies the workspace; only a new tree, root or query
    // rebuilds the list, and an equal tree reloaded from disk keeps it as it is.
    if (workspace_->treeGeneration() != shownGeneration_ || workspace_->rootFolder() != shownRoot_ ||
        query != shownQuery_) {
        // Recorded even if the tree turns out equal. When the generation goes from 4 to 5 with the
        // same files, the full comparison runs once, the rows keep their expanded state, and the
        // next call stops at the cheap test above.
        shownGeneration_ = workspace_->treeGeneration();
        const bool same = workspace_->rootFolder() == shownRoot_ && workspace_->tree() == shownTree_ &&
                          query == shownQuery_;
        if (!same) {
            shownRoot_ = workspace_->rootFolder();
            shownTree_ = workspace_->tree();
            shownQuery_ = query;
            rebuild();
        }
    }
    showSelection();
}

void Sidebar::rebuild() {
    // Clearing the store can change the view's selection; the flag keeps onSelectionChanged() from
    // passing that on to the workspace.
    syncing_ = true;
    stack_.set_visible_child(shownRoot_ ? "tree" : "none");
    search_.set_sensitive(shownRoot_.has_value());
    header_.set_text(shownRoot_ ? std::string(util::lastComponent(*shownRoot_)) : "");
    header_.set_visible(shownQuery_.empty());
    store_->clear();
    if (shownQuery_.empty()) {
        addNodes(shownTree_, nullptr);
    } else {
        for (const FileNode& node : SidebarModel::searchResults(*workspace_, shownQuery_)) {
            auto row = *store_->append();
            // The folder goes on a second line, so that two matches with the same file name can be
            // told apart.
            const std::string parent = workspace_->relativePath(util::parentPath(node.path));
            row[columns_.icon] = iconFor(node.kind);
            row[columns_.title] = Glib::Markup::escape_text(std::string(util::lastComponent(node.path))) +
                                  "\n<small><span alpha=\"60%\">" + Glib::Markup::escape_text(parent) +
                                  "</span></small>";
            row[columns_.path] = node.path;
            // Only the context menu reads this column, and it does not open on filtered rows.
            row[columns_.isFolder] = false;
        }
    }
    syncing_ = false;
}

// Adds one row per node and calls itself for the children, so the rows nest like the folders. A
// null parent means the top level: a folder holding one file gives a top row with one row below
// it.
void Sidebar::addNodes(const std::vector<FileNode>& nodes, const Gtk::TreeModel::Children* parent) {
    for (const FileNode& node : nodes) {
        auto iter = parent ? store_->append(*parent) : store_->append();
        auto row = *iter;
        row[columns_.icon] = iconFor(node.kind);
        row[columns_.title] = Glib::Markup::escape_text(SidebarModel::rowTitle(node));
        row[columns_.path] = node.path;
        row[columns_.isFolder] = node.kind == FileKind::folder;
        if (node.children) {
            const auto children = row.children();
            addNodes(*node.children, &children);
        }
    }
}

void Sidebar::showSelection() {
    const auto& selection = workspace_->selection();
    auto current = view_.get_selection()->get_selected();
    // Without this return, every workspace change would unfold and scroll the tree back to a row
    // that is already selected.
    if (current && selection && std::string((*current)[columns_.path]) == *selection) {
        return;
    }
    syncing_ = true;
    // If the selected file is not among the rows, for instance because the filter hides it, the
    // view is left with no selection.
    view_.get_selection()->unselect_all();
    if (selection) {
        store_->foreach_iter([&](const Gtk::TreeModel::iterator& iter) {
            if (std::string((*iter)[columns_.path]) == *selection) {
                const auto path = store_->get_path(iter);
                // The folders above are expanded first, because the view cannot select a row
                // inside a collapsed one.
                view_.expand_to_path(path);
                view_.get_selection()->select(iter);
                view_.scroll_to_row(path);
                // Returning true ends the walk at the first match.
                return true;
            }
            return false;
        });
    }
    syncing_ = false;
}

void Sidebar::onSelectionChanged() {
    if (syncing_) {
        return;
    }
    // An empty selection is not passed on, so the workspace keeps the one it has.
    if (auto iter = view_.get_selection()->get_selected()) {
        const std::string path = (*iter)[columns_.path];
        workspace_->select(path);
    }
}

void Sidebar::showContextMenu(double x, double y) {
    Gtk::TreeModel::Path path;
    // No menu opens on the empty area below the rows, nor while a filter is active.
    if (!view_.get_path_at_pos(static_cast<int>(x), static_cast<int>(y), path) || !shownQuery_.empty()) {
        return;
    }
    auto iter = store_->get_iter(path);
    menuPath_ = (*iter)[columns_.path];
    auto model = Gio::Menu::create();
    model->append("Show in Files", "sidebar.show-in-files");
    // Offered on folders only, because the action hands menuPath_ to createMarkdownFile() as the
    // place for the new file.
    if ((*iter)[columns_.isFolder]) {
        model->append("New Markdown File", "sidebar.new-file");
    }
    model->append("Copy Path", "sidebar.copy-path");
    menu_.set_menu_model(model);
    double atX = x;
    double atY = y;
    // The menu's parent is the sidebar, not the view, so the click is converted: at y = 10 in a
    // view that begins 80 pixels down, the menu points to y = 90.
    view_.translate_coordinates(*this, x, y, atX, atY);
    const Gdk::Rectangle at(static_cast<int>(atX), static_cast<int>(atY), 1, 1);
    menu_.set_pointing_to(at);
    menu_.popup();
}

void Sidebar::showInFiles(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        return;
    }
    // Copied and freed at once, so that an exception thrown below cannot leak the C string.
    const std::string fileURI = uri;
    g_free(uri);
    // The file manager shows the item selected; without one (or without a session bus), the
    // folder that holds it opens.
    try {
        auto bus = Gio::DBus::Connection::get_sync(Gio::DBus::BusType::SESSION);
        std::vector<Glib::ustring> items{fileURI};
        auto parameters = Glib::VariantContainerBase::create_tuple(
            {Glib::Variant<std::vector<Glib::ustring>>::create(items), Glib::Variant<Glib::ustring>::create("")});
        // The synchronous call waits for the reply, so a failure arrives here as a Glib::Error and
        // the fallback below can still run.
        bus->call_sync("/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems", parameters,
                       "org.freedesktop.FileManager1");
        return;
    } catch (const Glib::Error&) {
    }
    gchar* folder = g_filename_to_uri(util::parentPath(path).c_str(), nullptr, nullptr);
    if (folder) {
        // No callback is given, so a failed launch goes unreported.
        g_app_info_launch_default_for_uri_async(folder, nullptr, nullptr, nullptr, nullptr);
        g_free(folder);
    }
}

} // namespace scrivlet
