#include "app/ScrivletApplication.h"

#include <csignal>

#include <adwaita.h>
#include <glib-unix.h>
#include <giomm/simpleaction.h>
#include <gtkmm/filechoosernative.h>

#include "appearance/FontRegistration.h"
#include "appearance/Resources.h"

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

namespace scrivlet {

Glib::RefPtr<ScrivletApplication> ScrivletApplication::create() {
    return Glib::make_refptr_for_instance<ScrivletApplication>(new ScrivletApplication());
}

ScrivletApplication::ScrivletApplication() : Gtk::Application(id, Gio::Application::Flags::HANDLES_OPEN) {
    g_set_application_name("scrivlet");
}

void ScrivletApplication::on_startup() {
    Gtk::Application::on_startup();
    adw_init();
    registerPackagedFonts();
    settings_ = Settings::open();
    workspace_ = Workspace::create(*settings_, scheduler_);
    workspace_->showOpenPanel = [this] { showOpenPanel(); };
    style_ = std::make_unique<ThemeStyle>(*settings_);
    if (auto resources = resourcesDirectory()) {
        Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_search_path(*resources + "/icons");
    }
    Gtk::Window::set_default_icon_name(id);
    addActions();
    // A logout or `kill` ends the app the orderly way, so the open document is saved first.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal, +[](gpointer self) -> gboolean {
            static_cast<ScrivletApplication*>(self)->quit();
            return G_SOURCE_CONTINUE;
        }, this);
    }
}

void ScrivletApplication::addActions() {
    add_action("open-folder", [this] { showOpenPanel(); });
    // Quitting closes the window first, which asks before unsaved edits are lost.
    add_action("quit", [this] {
        if (window_) {
            window_->close();
        } else {
            quit();
        }
    });
    auto mode = add_action_radio_string("view-mode", [this](const Glib::ustring& value) {
        if (auto parsed = viewModeFromRaw(value.raw())) {
            settings_->setViewMode(*parsed);
        }
    }, std::string(rawValue(settings_->viewMode())));
    settings_->signalChanged(Settings::Key::viewMode).connect([this, mode] {
        mode->change_state(Glib::ustring(std::string(rawValue(settings_->viewMode()))));
    });
    auto theme = add_action_radio_string("theme", [this](const Glib::ustring& value) {
        if (auto parsed = appThemeFromRaw(value.raw())) {
            settings_->setTheme(*parsed);
        }
    }, std::string(rawValue(settings_->theme())));
    settings_->signalChanged(Settings::Key::theme).connect([this, theme] {
        theme->change_state(Glib::ustring(std::string(rawValue(settings_->theme()))));
    });
    set_accel_for_action("app.open-folder", "<Control>o");
    set_accel_for_action("app.quit", "<Control>q");
    set_accel_for_action("win.bold", "<Control>b");
    set_accel_for_action("win.italic", "<Control>i");
    set_accel_for_action("win.code", "<Control><Shift>k");
    set_accel_for_action("win.next-note", "<Control>j");
    set_accel_for_action("win.find", "<Control>f");
    set_accel_for_action("win.find-replace", "<Control>h");
    set_accel_for_action("win.find-next", "<Control>g");
    set_accel_for_action("win.find-previous", "<Control><Shift>g");
    set_accel_for_action("app.view-mode::write", "<Control>1");
    set_accel_for_action("app.view-mode::split", "<Control>2");
    set_accel_for_action("app.view-mode::preview", "<Control>3");
}

MainWindow& ScrivletApplication::ensureWindow() {
    if (!window_) {
        window_ = std::make_unique<MainWindow>(workspace_, *settings_, scheduler_);
        add_window(*window_);
    }
    return *window_;
}

void ScrivletApplication::on_activate() { ensureWindow().present(); }

void ScrivletApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
    std::vector<std::string> paths;
    for (const auto& file : files) {
        paths.push_back(file->get_path().empty() ? std::string(file->get_uri()) : file->get_path());
    }
    MainWindow& window = ensureWindow();
    workspace_->openExternal(paths);
    window.present();
}

void ScrivletApplication::on_shutdown() {
    if (workspace_) {
        workspace_->applicationWillQuit();
    }
    window_.reset();
    Gtk::Application::on_shutdown();
}

void ScrivletApplication::showOpenPanel() {
    // GTK's chooser picks either folders or files; a manuscript is a folder. Single files
    // come from the desktop or the command line.
    auto chooser = Gtk::FileChooserNative::create("Choose a folder to open", ensureWindow(),
                                                  Gtk::FileChooser::Action::SELECT_FOLDER, "Open", "Cancel");
    chooser->set_modal(true);
    chooser->signal_response().connect([this, chooser](int response) {
        if (response == GTK_RESPONSE_ACCEPT) {
            if (auto file = chooser->get_file(); file && !file->get_path().empty()) {
                workspace_->openFolder(file->get_path());
            }
        }
        chooser->hide();
    });
    chooser->show();
}

} // namespace scrivlet
