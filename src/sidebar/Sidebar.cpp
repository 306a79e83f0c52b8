/*
 * Builds the sidebar's widgets and keeps the rows of its tree store in step with the workspace.
 * Root, tree and filter changes lead to refresh(), which compares the workspace with the `shown…`
 * copies of what the list displays, then patches the rows or rebuilds them. In the other
 * direction, a row the user selects is passed to the workspace, whose selection signal comes back
 * to showSelection(). `syncing_` marks row and selection changes made by the code, so that they
 * are not taken for the user's choice. Expansion is remembered by path in `state_`, because rows
 * come and go.
 */
#include "sidebar/Sidebar.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <giomm/themedicon.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollerlegacy.h>

#include "sidebar/SidebarRows.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

// A value that matches no case falls out of the switch to the generic text icon, so the caller
// gets an icon for it as well.
Glib::RefPtr<Gio::Icon> iconFor(FileKind kind) {
    switch (kind) {
    case FileKind::folder: return Gio::ThemedIcon::create("folder-symbolic");
    case FileKind::markdown: return Gio::ThemedIcon::create("text-x-generic-symbolic");
    case FileKind::image: return Gio::ThemedIcon::create("image-x-generic-symbolic");
    case FileKind::text: return Gio::ThemedIcon::create("text-x-script-symbolic");
    }
    return Gio::ThemedIcon::create("text-x-generic-symbolic");
}

} // namespace

// `bookSection_` is built from `workspace_` and `book_`, so both must stay declared before it in
// the class: members are initialised in declaration order, not in the order written here.
Sidebar::Sidebar(std::shared_ptr<Workspace> workspace, std::shared_ptr<BookWatch> book)
    : Gtk::Box(Gtk::Orientation::VERTICAL), workspace_(std::move(workspace)),
      book_(book ? std::move(book) : std::make_shared<BookWatch>(workspace_, false)),
      bookSection_(workspace_, book_, [this](const std::string& message, std::function<void()> undo) {
          showToast(message, std::move(undo));
      }) {
    add_css_class("scrivlet-sidebar");
    set_size_request(200, -1);

    // GtkSearchEntry is no GtkEntry in GTK 4.8; its placeholder is a property.
    g_object_set(search_.gobj(), "placeholder-text", "Filter files", nullptr);
    search_.set_margin(8);
    // Text set by code arrives here too, so clearing the filter or typing into it from the tree
    // needs no refresh of its own.
    search_.signal_search_changed().connect([this] {
        state_.setQuery(search_.get_text());
        refresh();
    });
    // Escape in the filter clears it (and brings the tree back).
    search_.signal_stop_search().connect([this] { search_.set_text(""); });
    append(search_);

    auto* none = Gtk::make_managed<Gtk::Label>("No folder open");
    none->add_css_class("dim-label");
    auto* open = Gtk::make_managed<Gtk::Button>("Open Folder…");
    open->set_halign(Gtk::Align::CENTER);
    open->signal_clicked().connect([this] {
        // The hook may be unset, and calling an empty std::function throws.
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
    // GTK's own type-ahead search would compete with typeIntoFilter() for the typed characters.
    view_.set_enable_search(false);
    column_ = Gtk::make_managed<Gtk::TreeViewColumn>();
    auto* icon = Gtk::make_managed<Gtk::CellRendererPixbuf>();
    auto* title = Gtk::make_managed<Gtk::CellRendererText>();
    title->property_ellipsize() = Pango::EllipsizeMode::MIDDLE;
    column_->pack_start(*icon, false);
    column_->pack_start(*title, true);
    column_->add_attribute(icon->property_gicon(), columns_.icon);
    // The title is read as Pango markup, so names must be escaped before they are stored: the bare
    // ampersand in "Q&A.md" would make the markup invalid.
    column_->add_attribute(title->property_markup(), columns_.title);
    view_.append_column(*column_);
    view_.get_selection()->signal_changed().connect([this] { onSelectionChanged(); });
    // One click now emits row-activated, which setUpChoosing() relies on to hand the keyboard to
    // the editor.
    view_.set_activate_on_single_click(true);
    setUpChoosing();
    // Expansion done by code is recorded as well, since neither this handler nor the next looks at
    // `syncing_`.
    view_.signal_row_expanded().connect([this](const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path&) {
        state_.setExpanded((*iter)[columns_.path], true);
    });
    view_.signal_row_collapsed().connect([this](const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path&) {
        state_.setExpanded((*iter)[columns_.path], false);
    });
    setUpActions();

    header_.set_xalign(0);
    header_.set_margin_start(12);
    header_.set_margin_bottom(4);
    header_.add_css_class("heading");
    scroller_.set_child(view_);
    scroller_.set_vexpand(true);
    treeBox_.append(bookSection_);
    treeBox_.append(header_);
    treeBox_.append(scroller_);

    stack_.add(empty_, "none");
    stack_.add(treeBox_, "tree");
    stack_.set_vexpand(true);
    append(stack_);

    workspaceConnections_ += workspace_->signalRootChanged().connect([this] { refresh(); });
    workspaceConnections_ += workspace_->signalTreeChanged().connect([this] { refresh(); });
    workspaceConnections_ += workspace_->signalSelectionChanged().connect([this] { showSelection(); });
    workspaceConnections_ += workspace_->signalShownChanged().connect([this] { showSelection(); });
    // The first fill calls rebuild() directly: once these copies equal the workspace's values,
    // refresh() would see no difference and leave the store empty.
    shownRoot_ = workspace_->rootFolder();
    state_.rootShown(shownRoot_);
    shownTree_ = workspace_->tree();
    rebuild();
    showSelection();
}

// Both popovers were attached with set_parent(), not as children of the box, so they must be
// detached by hand before the sidebar goes.
Sidebar::~Sidebar() {
    menu_.unparent();
    renamePopover_.unparent();
}

void Sidebar::refresh() {
    // The filter belongs to the folder it was typed in.
    if (state_.rootShown(workspace_->rootFolder()) && !search_.get_text().empty()) {
        search_.set_text("");
    }
    const std::string& query = state_.query();
    // An equal tree read again from disk keeps the list as it is.
    const bool sameList = workspace_->rootFolder() == shownRoot_ && query == shownQuery_;
    if (!sameList || workspace_->tree() != shownTree_) {
        // The same folder's tree changed on disk: only the rows that differ change, so a large
        // folder costs what changed in it.
        const bool updated = sameList && query.empty() && shownRoot_ && updateTree(workspace_->tree());
        // updateTree() compares against the old `shownTree_`, so the copies are replaced after it
        // has run and before rebuild() reads them.
        shownRoot_ = workspace_->rootFolder();
        shownTree_ = workspace_->tree();
        shownQuery_ = query;
        if (!updated) {
            rebuild();
        }
    }
    showSelection();
}

void Sidebar::rebuild() {
    syncing_ = true;
    stack_.set_visible_child(shownRoot_ ? "tree" : "none");
    search_.set_sensitive(shownRoot_.has_value());
    header_.set_text(shownRoot_ ? util::displayName(*shownRoot_) : "");
    header_.set_visible(shownQuery_.empty());
    store_->clear();
    if (shownQuery_.empty()) {
        addNodes(shownTree_, nullptr);
        // Folders can be expanded only once their child rows exist, so this follows addNodes().
        restoreExpansion();
    } else {
        for (const FileNode& node : SidebarRows::searchResults(*workspace_, shownQuery_)) {
            auto row = *store_->append();
            const std::string parent = util::displayText(workspace_->relativePath(util::parentPath(node.path)));
            row[columns_.icon] = iconFor(node.kind);
            row[columns_.title] = Glib::Markup::escape_text(util::displayName(node.path)) +
                                  "\n<small><span alpha=\"60%\">" + Glib::Markup::escape_text(parent) + "</span></small>";
            row[columns_.path] = node.path;
            // With this false for each match, activating a match hands the keyboard to the editor.
            row[columns_.isFolder] = false;
        }
    }
    syncing_ = false;
}

void Sidebar::addNodes(const std::vector<FileNode>& nodes, const Gtk::TreeModel::Children* parent) {
    for (const FileNode& node : nodes) {
        fillRow(parent ? store_->append(*parent) : store_->append(), node);
    }
}

void Sidebar::fillRow(const Gtk::TreeModel::iterator& iter, const FileNode& node) {
    auto row = *iter;
    row[columns_.icon] = iconFor(node.kind);
    row[columns_.title] = Glib::Markup::escape_text(SidebarRows::rowTitle(node));
    row[columns_.path] = node.path;
    row[columns_.isFolder] = node.kind == FileKind::folder;
    // Recurses through addNodes(), so one call adds the whole subtree. A node without a child list
    // gets no rows below it.
    if (node.children) {
        const auto children = row.children();
        addNodes(*node.children, &children);
    }
}

bool Sidebar::updateTree(const std::vector<FileNode>& tree) {
    // Erasing the selected row changes the tree's selection; without the flag, that could open
    // whichever row GTK selects instead.
    syncing_ = true;
    const bool updated = updateRows(shownTree_, tree, nullptr);
    syncing_ = false;
    return updated;
}

// Works in two passes over one level and recurses into folders whose children differ. From [a, b,
// d] to [a, c, d], the first pass erases b; the second steps over a, inserts c before d and steps
// over d. The rows must match `from` on entry, as both lists are walked by position.
bool Sidebar::updateRows(const std::vector<FileNode>& from, const std::vector<FileNode>& to,
                         const Gtk::TreeModel::iterator* parent) {
    // The keys borrow the path strings of `to`, and `keptPaths` those of `from`, so neither list
    // may change during the call.
    std::unordered_map<std::string_view, const FileNode*> wanted;
    for (const FileNode& node : to) {
        wanted.emplace(node.path, &node);
    }
    // First the rows that go, so that the ones kept are met in order below.
    std::vector<const FileNode*> kept;
    std::unordered_set<std::string_view> keptPaths;
    auto row = parent ? (*parent)->children().begin() : store_->children().begin();
    for (const FileNode& node : from) {
        // A path that changed kind, say from file to folder, is erased here and inserted afresh in
        // the second pass.
        if (auto found = wanted.find(node.path); found == wanted.end() || found->second->kind != node.kind) {
            row = store_->erase(row);
        } else {
            kept.push_back(&node);
            keptPaths.insert(node.path);
            ++row;
        }
    }
    row = parent ? (*parent)->children().begin() : store_->children().begin();
    // `next` is the kept node that `row` stands on. With a, b kept and b, a wanted, b is met while
    // `next` is still at a, which shows that the order changed.
    size_t next = 0;
    for (const FileNode& node : to) {
        if (next < kept.size() && kept[next]->path == node.path) {
            if (node.children && *kept[next]->children != *node.children &&
                !updateRows(*kept[next]->children, *node.children, &row)) {
                return false;
            }
            ++next;
            ++row;
        } else if (keptPaths.contains(node.path)) {
            // The order changed (another collation): the caller rebuilds the list.
            return false;
        } else {
            // The new row goes before `row`, which still points at the same kept row afterwards;
            // at the end of the level it is appended.
            const auto added = store_->insert(row);
            fillRow(added, node);
            expandAsBefore(added, node);
        }
    }
    return true;
}

void Sidebar::expandAsBefore(const Gtk::TreeModel::iterator& iter, const FileNode& node) {
    if (!node.children) {
        return;
    }
    if (state_.isExpanded(node.path)) {
        view_.expand_to_path(store_->get_path(iter));
    }
    // fillRow() added the child rows in the order of `node.children`, so the two can be walked
    // side by side.
    auto child = iter->children().begin();
    for (const FileNode& inner : *node.children) {
        expandAsBefore(child++, inner);
    }
}

void Sidebar::restoreExpansion() {
    // Taken as a copy, because each expansion below runs the row-expanded handler, which writes to
    // `state_`.
    const auto expanded = state_.expandedFolders();
    store_->foreach_iter([&](const Gtk::TreeModel::iterator& iter) {
        if (expanded.contains(std::string((*iter)[columns_.path]))) {
            view_.expand_to_path(store_->get_path(iter));
        }
        return false;
    });
}

// Walks the rows depth first until the path matches, so the cost grows with the tree. Empty when
// the list has no such row, for instance when the filter leaves it out.
std::optional<Gtk::TreeModel::iterator> Sidebar::rowFor(const std::string& path) {
    std::optional<Gtk::TreeModel::iterator> found;
    store_->foreach_iter([&](const Gtk::TreeModel::iterator& iter) {
        if (std::string((*iter)[columns_.path]) == path) {
            found = iter;
            return true;
        }
        return false;
    });
    return found;
}

void Sidebar::showSelection() {
    const auto& selection = workspace_->selection();
    auto current = view_.get_selection()->get_selected();
    // This ends the round trip of a selection made in the tree: the row already matches, so the
    // list doesn't scroll under the user.
    if (current && selection && std::string((*current)[columns_.path]) == *selection) {
        return;
    }
    syncing_ = true;
    view_.get_selection()->unselect_all();
    if (auto row = selection ? rowFor(*selection) : std::nullopt) {
        const auto path = store_->get_path(*row);
        // The parents are expanded first, since GTK does not select a row inside a collapsed one.
        view_.expand_to_path(path);
        view_.get_selection()->select(*row);
        view_.scroll_to_row(path);
    }
    syncing_ = false;
}

void Sidebar::onSelectionChanged() {
    if (syncing_) {
        return;
    }
    if (auto iter = view_.get_selection()->get_selected()) {
        const std::string path = (*iter)[columns_.path];
        // The editor of a newly opened file takes the keyboard; browsing with the keys takes it
        // back, so the next key moves on through the tree.
        const bool browsing = view_.has_focus() && !pointerDown_;
        workspace_->select(path);
        if (browsing) {
            view_.grab_focus();
        }
    }
}

void Sidebar::setUpChoosing() {
    auto pointer = Gtk::EventControllerLegacy::create();
    // The capture phase sees the press before the tree view acts on it, so `pointerDown_` is
    // already set when the selection changes. Returning false lets the event go on to the tree.
    pointer->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    pointer->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
            if (event->get_event_type() == Gdk::Event::Type::BUTTON_PRESS) {
                pointerDown_ = true;
            } else if (event->get_event_type() == Gdk::Event::Type::BUTTON_RELEASE) {
                pointerDown_ = false;
            }
            return false;
        },
        false);
    view_.add_controller(pointer);
    // A single click or Return on a file: the writer is going to write in it.
    view_.signal_row_activated().connect([this](const Gtk::TreeModel::Path& row, Gtk::TreeViewColumn*) {
        if (!(*store_->get_iter(row))[columns_.isFolder]) {
            activate_action("win.focus-editor");
        }
    });
    auto typing = Gtk::EventControllerKey::create();
    typing->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return typeIntoFilter(keyval, state); }, false);
    view_.add_controller(typing);
}

bool Sidebar::typeIntoFilter(guint keyval, Gdk::ModifierType state) {
    const auto commands = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK |
                          Gdk::ModifierType::META_MASK;
    // Keys without a character, such as the arrows or F2, give 0, which is not graphic, so they
    // stay with the tree. So does Space. Shift is not among `commands`, so capitals reach the
    // filter.
    const gunichar typed = gdk_keyval_to_unicode(keyval);
    if (!shownRoot_ || (state & commands) != Gdk::ModifierType{} || !g_unichar_isgraph(typed)) {
        return false;
    }
    // g_unichar_to_utf8() writes up to six bytes and no terminator, hence the explicit length: "é"
    // gives 2.
    char bytes[6];
    const int length = g_unichar_to_utf8(typed, bytes);
    search_.grab_focus();
    search_.set_text(search_.get_text() + std::string(bytes, static_cast<size_t>(length)));
    // The focus is now in the filter, so later keys go there directly. The cursor must be at the
    // end, or typing "no" could give "on".
    search_.set_position(-1);
    return true;
}

} // namespace scrivlet
