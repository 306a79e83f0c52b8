#pragma once

#include <memory>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/paned.h>
#include <gtkmm/togglebutton.h>

#include "quietbar/ChromeModel.h"
#include "window/DetailArea.h"
#include "sidebar/Sidebar.h"
#include "settings/Settings.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The one main window: the sidebar beside the detail area, the view-mode switch and the theme
// menu in the header bar, and the document's name as title.
class MainWindow final : public Gtk::ApplicationWindow {
public:
    MainWindow(std::shared_ptr<Workspace> workspace, Settings& settings, Scheduler& scheduler);
    ~MainWindow() override;

    DetailArea& detail() { return detail_; }
    Sidebar& sidebar() { return sidebar_; }
    ChromeModel& chrome() { return chrome_; }
    Gtk::HeaderBar& headerBar() { return header_; }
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

protected:
    bool on_close_request() override;

private:
    void addActions();
    void refreshTitle();
    void refreshViewMode();
    void reportFirstFrame();
    void addChromeControllers();
    void distractionFreeChanged();
    void syncFullScreen();

    std::shared_ptr<Workspace> workspace_;
    Settings& settings_;
    ChromeModel chrome_;
    Gtk::HeaderBar header_;
    Gtk::MenuButton primaryMenu_;
    GtkWidget* title_ = nullptr; // AdwWindowTitle
    Gtk::ToggleButton modeButtons_[3];
    Gtk::Paned columns_{Gtk::Orientation::HORIZONTAL};
    // Around the columns, so that a toast from either has the window's width.
    GtkWidget* toasts_ = nullptr; // AdwToastOverlay
    Sidebar sidebar_;
    DetailArea detail_;
    bool syncingMode_ = false;
    // Whether the sidebar was shown when distraction-free mode began.
    bool sidebarBeforeDistractionFree_ = true;
    // The writer agreed to close although edits are unsaved.
    bool closeConfirmed_ = false;
    sigc::connection firstFrame_;
};

} // namespace scrivlet
