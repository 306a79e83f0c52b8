#pragma once

#include <array>
#include <memory>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/paned.h>
#include <gtkmm/togglebutton.h>

#include "book/BookWatch.h"
#include "exporting/ExportDialog.h"
#include "quietbar/ChromeModel.h"
#include "settings/Settings.h"
#include "sidebar/Sidebar.h"
#include "util/Connections.h"
#include "window/DetailArea.h"
#include "window/OutlinePopover.h"
#include "window/WindowActions.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The one main window: the sidebar beside the detail area, the view-mode switch and the theme
// menu in the header bar, and the document's name as title.
class MainWindow final : public Gtk::ApplicationWindow {
public:
    MainWindow(std::shared_ptr<Workspace> workspace, Settings& settings, Scheduler& scheduler);
    ~MainWindow() override;

    DetailArea& detail() { return detail_; }
    // The open folder's book, read off the main thread: its signalChanged tells when it changed.
    BookWatch& book() { return *book_; }
    Sidebar& sidebar() { return sidebar_; }
    ChromeModel& chrome() { return chrome_; }
    BookExport& bookExport() { return *bookExport_; }
    Gtk::HeaderBar& headerBar() { return *header_; }
    OutlinePopover& outline() { return outline_; }
    // The header bar's menu button shows the application's menu.
    void setPrimaryMenu(const Glib::RefPtr<Gio::MenuModel>& menu);
    // The sidebar's width stays within these bounds.
    static constexpr int sidebarMinWidth = 200;
    static constexpr int sidebarMaxWidth = 400;

    // Asks before edits that could not be saved are lost; runs `goOn` when the writer chose to
    // lose them or saved them elsewhere.
    void confirmUnsaved(const std::string& goOnLabel, std::function<void()> goOn);
    // Lets the writer save the open document under another name; `saved` runs after success.
    void saveAs(std::function<void()> saved = {});
    // Tells the writer something in a toast across the window (plain text, wrapped as needed).
    void showToast(const std::string& message);
    // Shows the outline of the open document; nothing without one.
    void popupOutline();
    // Opens the chapter at `path` unless it is open, then hands its editor to `then`.
    void openChapter(const std::string& path, const std::function<void(EditorModel&)>& then);

protected:
    bool on_close_request() override;

private:
    void buildHeaderBar();
    void refreshTitle();
    void refreshViewMode();
    void reportFirstFrame();
    void addChromeControllers();
    void distractionFreeChanged();
    void syncFullScreen();
    // The outline as it is now: the book's while the preview shows the book, else the chapter's.
    void refreshOutline();

    std::shared_ptr<Workspace> workspace_;
    // To the workspace and the settings, which outlive the window.
    Connections connections_;
    Settings& settings_;
    ChromeModel chrome_;
    // The header bar and the parts of it the window changes, from HeaderBar.ui.
    Gtk::HeaderBar* header_ = nullptr;
    Gtk::MenuButton* primaryMenu_ = nullptr;
    Gtk::MenuButton* outlineButton_ = nullptr;
    GtkWidget* title_ = nullptr; // AdwWindowTitle
    std::array<Gtk::ToggleButton*, allViewModes.size()> modeButtons_{};
    OutlinePopover outline_;
    sigc::connection outlineCaret_;
    Gtk::Paned columns_{Gtk::Orientation::HORIZONTAL};
    // Around the columns, so that a toast from either has the window's width.
    GtkWidget* toasts_ = nullptr; // AdwToastOverlay
    std::shared_ptr<BookWatch> book_;
    Sidebar sidebar_;
    DetailArea detail_;
    std::unique_ptr<BookExport> bookExport_;
    bool syncingMode_ = false;
    // Whether the sidebar was shown when distraction-free mode began.
    bool sidebarBeforeDistractionFree_ = true;
    // The writer agreed to close although edits are unsaved.
    bool closeConfirmed_ = false;
    sigc::connection firstFrame_;
    // Last: the actions reach into everything above.
    std::unique_ptr<WindowActions> actions_;
};

} // namespace scrivlet
