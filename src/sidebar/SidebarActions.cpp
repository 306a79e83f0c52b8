// The sidebar's context menu and what it offers: show in the file manager, a new Markdown file,
// inline rename, the trash with an undo toast, and copying the path.

#include "sidebar/Sidebar.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <giomm/dbusconnection.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/shortcutcontroller.h>
#include <sigc++/adaptors/track_obj.h>

#include "util/Paths.h"
#include "widgets/Toasts.h"
#include "workspace/FileKind.h"
#include "workspace/FileNames.h"

namespace scrivlet {

namespace {

// The clipboard holds text, which is UTF-8: a path that is not is copied as its file URI, whose
// escapes keep every byte.
std::string pathAsText(const std::string& path) {
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
        return path;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : util::displayText(path);
    g_free(uri);
    return text;
}

} // namespace

void Sidebar::setUpActions() {
    // A secondary click only opens the menu: the tree view never sees it, so it neither selects
    // nor opens the row under the pointer.
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    click->signal_pressed().connect([this, gesture = click.get()](int, double x, double y) {
        gesture->set_state(Gtk::EventSequenceState::CLAIMED);
        int binX = 0;
        int binY = 0;
        view_.convert_widget_to_bin_window_coords(static_cast<int>(x), static_cast<int>(y), binX, binY);
        Gtk::TreeModel::Path row;
        if (view_.get_path_at_pos(binX, binY, row)) {
            showContextMenu(row, x, y);
        }
    });
    view_.add_controller(click);

    // The menu's commands on the selected row, from the keyboard.
    auto keys = Gtk::ShortcutController::create();
    for (const auto& [trigger, action] : {std::pair{"F2", "sidebar.rename-selected"},
                                          {"Delete", "sidebar.trash-selected"},
                                          {"KP_Delete", "sidebar.trash-selected"},
                                          {"Menu", "sidebar.menu-selected"},
                                          {"<Shift>F10", "sidebar.menu-selected"}}) {
        keys->add_shortcut(
            Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(trigger), Gtk::NamedAction::create(action)));
    }
    view_.add_controller(keys);

    // The inline rename: an entry over the row. Enter renames; Escape or a click elsewhere keeps
    // the name the item has (a new file stays "Untitled.md").
    renameEntry_.set_width_chars(24);
    renameEntry_.signal_activate().connect([this] { commitRename(); });
    renamePopover_.set_child(renameEntry_);
    renamePopover_.set_parent(*this);
    renamePopover_.set_has_arrow(false);
    renamePopover_.set_position(Gtk::PositionType::BOTTOM);
    renamePopover_.signal_closed().connect([this] { renaming_.clear(); });

    auto actions = Gio::SimpleActionGroup::create();
    actions->add_action("show-in-files", [this] { showInFiles(menuPath_); });
    actions->add_action("new-file", [this] { newFile(menuPath_); });
    actions->add_action("rename", [this] { startRename(menuPath_); });
    actions->add_action("trash", [this] { moveToTrash(menuPath_); });
    actions->add_action("copy-path", [this] { get_display()->get_clipboard()->set_text(pathAsText(menuPath_)); });
    actions->add_action("rename-selected",
                        [this] { onSelectedRow([this](const std::string& path) { startRename(path); }); });
    actions->add_action("trash-selected",
                        [this] { onSelectedRow([this](const std::string& path) { moveToTrash(path); }); });
    actions->add_action("menu-selected",
                        [this] { onSelectedRow([this](const std::string& path) { showContextMenuAt(path); }); });
    actions->add_action("add-to-book", [this] { bookSection_.addChapter(menuPath_); });
    actions->add_action("remove-from-book", [this] { bookSection_.removeChapter(menuPath_); });
    inSample_ = actions->add_action_bool("in-sample", [this] {
        bool inSample = false;
        inSample_->get_state(inSample);
        bookSection_.setInSample(menuPath_, !inSample);
    });
    insert_action_group("sidebar", actions);
    menu_.set_parent(*this);
    menu_.set_has_arrow(false);
}

std::optional<std::string> Sidebar::selectedPath() {
    if (auto iter = view_.get_selection()->get_selected()) {
        return std::string((*iter)[columns_.path]);
    }
    return std::nullopt;
}

void Sidebar::onSelectedRow(const std::function<void(const std::string&)>& command) {
    // The tree's rows only: the filter's flat list has no menu.
    if (auto path = selectedPath(); path && shownQuery_.empty()) {
        command(*path);
    }
}

void Sidebar::showContextMenuAt(const std::string& path) {
    const auto row = store_->get_path(*rowFor(path));
    Gdk::Rectangle cell;
    view_.get_cell_area(row, *column_, cell);
    int x = 0;
    int y = 0;
    view_.convert_bin_window_to_widget_coords(cell.get_x() + 24, cell.get_y() + cell.get_height(), x, y);
    showContextMenu(row, x, y);
}

void Sidebar::showContextMenu(const Gtk::TreeModel::Path& row, double x, double y) {
    if (!shownQuery_.empty()) {
        return;
    }
    menuPath_ = std::string((*store_->get_iter(row))[columns_.path]);
    auto model = Gio::Menu::create();
    auto first = Gio::Menu::create();
    first->append("Show in Files", "sidebar.show-in-files");
    first->append("New Markdown File", "sidebar.new-file");
    model->append_section(first);
    if (auto book = bookMenu()) {
        model->append_section(book);
    }
    auto change = Gio::Menu::create();
    change->append("Rename…", "sidebar.rename");
    change->append("Move to Trash", "sidebar.trash");
    model->append_section(change);
    auto last = Gio::Menu::create();
    last->append("Copy Path", "sidebar.copy-path");
    model->append_section(last);
    menu_.set_menu_model(model);
    double atX = x;
    double atY = y;
    view_.translate_coordinates(*this, x, y, atX, atY);
    menu_.set_pointing_to(Gdk::Rectangle(static_cast<int>(atX), static_cast<int>(atY), 1, 1));
    menu_.popup();
}

Glib::RefPtr<Gio::Menu> Sidebar::bookMenu() {
    const auto& book = book_->book();
    if (!book || util::isFolder(menuPath_) || fileKindOf(menuPath_) != FileKind::markdown) {
        return {};
    }
    auto section = Gio::Menu::create();
    const auto chapter = chapterOf(book->book, menuPath_);
    if (!chapter) {
        section->append("Add to Book", "sidebar.add-to-book");
        return section;
    }
    section->append("Remove from Book", "sidebar.remove-from-book");
    // Only a Book.txt has a sample beside it.
    if (book->book.manifestPath) {
        inSample_->change_state(book->book.chapters[*chapter].inSample);
        section->append("In Sample", "sidebar.in-sample");
    }
    return section;
}

void Sidebar::showInFiles(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        return;
    }
    const std::string fileURI = uri;
    g_free(uri);
    // The file manager shows the item selected; without one (or without a session bus), the
    // folder that holds it opens.
    try {
        auto bus = Gio::DBus::Connection::get_sync(Gio::DBus::BusType::SESSION);
        std::vector<Glib::ustring> items{fileURI};
        auto parameters = Glib::VariantContainerBase::create_tuple(
            {Glib::Variant<std::vector<Glib::ustring>>::create(items), Glib::Variant<Glib::ustring>::create("")});
        bus->call_sync("/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems", parameters,
                       "org.freedesktop.FileManager1");
        return;
    } catch (const Glib::Error&) {
    }
    gchar* folder = g_filename_to_uri(util::parentPath(path).c_str(), nullptr, nullptr);
    if (folder) {
        g_app_info_launch_default_for_uri_async(folder, nullptr, nullptr, nullptr, nullptr);
        g_free(folder);
    }
}

void Sidebar::newFile(const std::string& besideOrIn) {
    // On a file, the new one goes into that file's folder.
    const std::string folder = util::isFolder(besideOrIn) ? besideOrIn : util::parentPath(besideOrIn);
    const auto made = workspace_->createMarkdownFile(folder);
    if (const auto* failure = std::get_if<std::string>(&made)) {
        showToast(*failure);
        return;
    }
    startRename(std::get<Workspace::NewFile>(made).path);
}

void Sidebar::startRename(const std::string& path) {
    const auto row = rowFor(path);
    if (!row || !shownQuery_.empty()) {
        return;
    }
    renaming_ = path;
    view_.expand_to_path(store_->get_path(*row));
    // The entry is placed once the rebuilt tree has been laid out and the row has its place.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, path] {
            const auto row = rowFor(path);
            if (!row || renaming_ != path) {
                return;
            }
            const auto treePath = store_->get_path(*row);
            view_.scroll_to_row(treePath);
            Gdk::Rectangle cell;
            view_.get_cell_area(treePath, *column_, cell);
            int x = 0;
            int y = 0;
            view_.convert_bin_window_to_widget_coords(cell.get_x(), cell.get_y(), x, y);
            double atX = x;
            double atY = y;
            view_.translate_coordinates(*this, x, y, atX, atY);
            renamePopover_.set_pointing_to(
                Gdk::Rectangle(static_cast<int>(atX), static_cast<int>(atY), cell.get_width(), cell.get_height()));
            const std::string name = util::displayName(path);
            renameEntry_.set_text(name);
            renamePopover_.popup();
            // The name without its extension is selected, ready to be typed over.
            const size_t bytes = FileNames::renameSelectionLength(name, util::isFolder(path));
            renameEntry_.grab_focus_without_selecting();
            renameEntry_.select_region(0, static_cast<int>(g_utf8_strlen(name.c_str(), static_cast<gssize>(bytes))));
        },
        *this));
}

void Sidebar::commitRename() {
    const std::string path = renaming_;
    std::string name = renameEntry_.get_text();
    if (path.empty()) {
        return;
    }
    // A name that is not UTF-8 shows in its display form; left as shown, it keeps its bytes.
    if (name == util::displayName(path)) {
        name = util::lastComponent(path);
    }
    // A refused name keeps the entry open with the reason, to be mended.
    if (auto problem = workspace_->rename(path, name)) {
        showToast(*problem);
        return;
    }
    renaming_.clear();
    renamePopover_.popdown();
    state_.moved(path, util::appendPath(util::parentPath(path), name));
    restoreExpansion();
    view_.grab_focus();
}

void Sidebar::moveToTrash(const std::string& path) {
    auto outcome = workspace_->moveToTrash(path);
    if (auto* failure = std::get_if<std::string>(&outcome)) {
        showToast(*failure);
        return;
    }
    // Each toast's Undo puts back the item it names, whatever was moved after it.
    std::function<void()> undo;
    if (auto trashed = std::get<Workspace::Trashed>(outcome); !trashed.item.trashedPath.empty()) {
        undo = [this, trashed] {
            if (auto failure = workspace_->restoreFromTrash(trashed)) {
                showToast(*failure);
            }
        };
    }
    showToast("“" + util::displayName(path) + "” moved to the trash", std::move(undo));
}

void Sidebar::showToast(const std::string& title, std::function<void()> undo) {
    // Across the window: the column is too narrow for a reason.
    Toasts::show(GTK_WIDGET(gobj()), title, std::move(undo));
}

} // namespace scrivlet
