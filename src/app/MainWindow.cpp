/*
 * Lays out the main window: a header bar with view mode buttons and a theme menu above a sidebar
 * and a detail pane. State lives in the workspace and the settings, not in the widgets: a click
 * writes the setting, and the setting's signal then updates the buttons. Workspace changes refresh
 * the titles in the same way.
 */
#include "app/MainWindow.h"

#include <adwaita.h>
#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/menubutton.h>

#include "app/WindowText.h"

namespace scrivlet {

// The parameter is moved from, so `sidebar_` and `detail_` take the member `workspace_`. Members
// are built in the order of their declaration, so it must be declared before them.
MainWindow::MainWindow(std::shared_ptr<Workspace> workspace, Settings& settings, Scheduler& scheduler)
    : workspace_(std::move(workspace)), settings_(settings), sidebar_(workspace_),
      detail_(workspace_, settings, scheduler) {
    set_title("scrivlet");
    set_default_size(1200, 800);
    set_size_request(720, 480);

    title_ = adw_window_title_new("scrivlet", "");
    header_.set_title_widget(*Glib::wrap(title_));

    auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    modes->add_css_class("linked");
    const char* tips[] = {"Write (Ctrl+1)", "Split (Ctrl+2)", "Preview (Ctrl+3)"};
    // Tips, buttons and `allViewModes` share the index, so their order must agree.
    for (size_t i = 0; i < allViewModes.size(); ++i) {
        auto& button = modeButtons_[i];
        button.set_icon_name(std::string(iconName(allViewModes[i])));
        button.set_tooltip_text(tips[i]);
        const std::string label(displayName(allViewModes[i]));
        // The button shows just an icon, so screen readers get the mode's name here. The -1 ends
        // the argument list.
        gtk_accessible_update_property(GTK_ACCESSIBLE(button.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
        if (i > 0) {
            // Joining the first button's group makes the toggles exclusive, like radio buttons.
            button.set_group(modeButtons_[0]);
        }
        button.signal_toggled().connect([this, i] {
            // One click toggles two buttons, the old one off and the new one on; the active test
            // lets the new one through. `syncingMode_` holds back toggles that `refreshViewMode`
            // causes.
            if (!syncingMode_ && modeButtons_[i].get_active()) {
                settings_.setViewMode(allViewModes[i]);
            }
        });
        modes->append(button);
    }
    header_.pack_start(*modes);

    auto themes = Gio::Menu::create();
    for (AppTheme theme : allThemes) {
        // The part after "::" is the action's string target, so one "app.theme" action serves all
        // the themes.
        themes->append(std::string(displayName(theme)), "app.theme::" + std::string(rawValue(theme)));
    }
    auto* themeButton = Gtk::make_managed<Gtk::MenuButton>();
    themeButton->set_icon_name("weather-clear-night-symbolic");
    themeButton->set_tooltip_text("Theme");
    themeButton->set_menu_model(themes);
    header_.pack_end(*themeButton);
    set_titlebar(header_);

    columns_.set_start_child(sidebar_);
    columns_.set_end_child(detail_);
    // Extra width goes to the detail pane, and the sidebar can't be dragged below its minimum
    // width.
    columns_.set_resize_start_child(false);
    columns_.set_shrink_start_child(false);
    columns_.set_position(250);
    set_child(columns_);

    workspace_->signalChanged().connect([this] { refreshTitle(); });
    settings_.signalChanged(Settings::Key::viewMode).connect([this] { refreshViewMode(); });
    property_is_active().signal_changed().connect([this] {
        // The property changes on gaining focus too; the workspace hears just of its loss.
        if (!is_active()) {
            workspace_->applicationDeactivated();
        }
    });
    // The signals tell of later changes, so the first state is filled in by hand.
    refreshTitle();
    refreshViewMode();
    reportFirstFrame();
}

void MainWindow::reportFirstFrame() {
    // For start-up measurements (docs/performance.md): SCRIVLET_TRACE_STARTUP=1 prints the wall
    // clock of the first frame the window draws.
    if (!g_getenv("SCRIVLET_TRACE_STARTUP")) {
        return;
    }
    // The frame clock exists once the window is realized, so the lookup waits for the map signal.
    signal_map().connect([this] {
        auto clock = get_frame_clock();
        if (!clock) {
            return;
        }
        firstFrame_ = clock->signal_paint().connect([this] {
            // Disconnecting in the first paint keeps later frames from printing.
            firstFrame_.disconnect();
            g_printerr("scrivlet: first frame at %" G_GINT64_FORMAT " us (wall clock), title \"%s\"\n",
                       g_get_real_time(), get_title().c_str());
        });
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::refreshTitle() {
    const std::string title = WindowText::title(*workspace_);
    adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
    adw_window_title_set_subtitle(ADW_WINDOW_TITLE(title_), WindowText::subtitle(*workspace_).c_str());
    // The title widget has its own text; this one is for the desktop, such as its window switcher.
    set_title(title);
}

void MainWindow::refreshViewMode() {
    // `set_active` emits toggled as a click does; without the flag the handlers would write the
    // setting back while it is being shown.
    syncingMode_ = true;
    const ViewMode mode = settings_.viewMode();
    for (size_t i = 0; i < allViewModes.size(); ++i) {
        modeButtons_[i].set_active(allViewModes[i] == mode);
    }
    syncingMode_ = false;
}

} // namespace scrivlet
