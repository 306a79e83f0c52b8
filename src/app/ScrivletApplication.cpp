/*
 * Owns the program's long-lived objects and ties them together over one run. Start-up opens the
 * settings first, builds the workspace, style and updater on them, then registers the actions. The
 * window and its commands come later, when ensureWindow() is first called by an activation, an
 * opened path or the open panel. Callbacks link the parts: a changed feed address reaches the
 * updater, and recovered texts switch their actions on and off. Shutdown lets the workspace
 * finish, then ends the connections and commands before the window and the updater they work with.
 */
#include "app/ScrivletApplication.h"

#include <csignal>
#include <utility>

#include <adwaita.h>
#include <giomm/simpleaction.h>
#include <glib-unix.h>
#include <gtkmm/filechoosernative.h>

#include "app/AppWindows.h"
#include "app/OpenChoice.h"
#include "app/PrimaryMenu.h"
#include "appearance/FontRegistration.h"
#include "preferences/SettingsWindow.h"
#include "settings/Resources.h"
#include "shortcuts/Shortcuts.h"
#include "updates/SoupFeedFetcher.h"
#include "workspace/TreeWorker.h"

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

namespace scrivlet {

Glib::RefPtr<ScrivletApplication> ScrivletApplication::create() {
    // The smart pointer adopts the reference that `new` created and adds none of its own.
    return Glib::make_refptr_for_instance<ScrivletApplication>(new ScrivletApplication());
}

ScrivletApplication::ScrivletApplication() : Gtk::Application(id, Gio::Application::Flags::HANDLES_OPEN) {
    g_set_application_name("scrivlet");
}

void ScrivletApplication::on_startup() {
    // The base class initializes GTK here, so this runs before libadwaita, the display and the
    // icon theme are used.
    Gtk::Application::on_startup();
    adw_init();
    // Fonts are registered before ThemeStyle is built, because its constructor already looks up
    // the configured font.
    registerPackagedFonts();
    settings_ = Settings::open();
    // Changes on disk are read on a thread of their own, so a large folder never holds the window.
    workspace_ = Workspace::create(*settings_, scheduler_, std::make_shared<ThreadTreeWorker>(),
                                   RecoveryStore(RecoveryStore::defaultFolder()));
    workspace_->showOpenPanel = [this] { showOpenPanel(); };
    style_ = std::make_unique<ThemeStyle>(*settings_);
    if (auto resources = resourcesDirectory()) {
        Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_search_path(*resources + "/icons");
    }
    Gtk::Window::set_default_icon_name(id);
    // The updater gets a function instead of a copy of the address, so that each call reads the
    // setting as it stands then.
    updater_ = std::make_unique<Updater>(std::make_unique<SoupFeedFetcher>(), SCRIVLET_VERSION,
                                         [this] { return settings_->updateFeed(); });
    connections_ += settings_->signalChanged(Settings::Key::updateFeed).connect([this] { updater_->feedAddressChanged(); });
    updater_->signalFinished().connect([this](const Updater::Outcome& outcome) {
        // The first outcome clears the flag: a quiet check that finds no update shows nothing,
        // while later checks report whatever they find.
        const bool quiet = std::exchange(quietCheck_, false);
        if (!quiet || outcome.kind == Updater::Outcome::Kind::available) {
            AppWindows::showUpdateOutcome(window_.get(), outcome);
        }
    });
    addActions();
    // A logout or `kill` ends the app the orderly way, from the main loop: the open document is
    // saved first, and text that cannot be saved is kept for recovery before the app ends.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // The unary plus turns the lambda, which captures nothing, into the plain function pointer
        // GLib takes; `this` travels as the data argument instead.
        g_unix_signal_add(
            signal,
            +[](gpointer data) -> gboolean {
                auto* self = static_cast<ScrivletApplication*>(data);
                self->workspace_->applicationWillQuit();
                self->quit();
                return G_SOURCE_CONTINUE;
            },
            this);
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
    // The newest text an earlier run could not save: put back, or dropped.
    auto openRecovered = add_action("open-recovered", [this] {
        if (const auto& offers = workspace_->recoveredTexts(); !offers.empty()) {
            workspace_->openRecovered(offers.front().id);
        }
    });
    auto discardRecovered = add_action("discard-recovered", [this] {
        if (const auto& offers = workspace_->recoveredTexts(); !offers.empty()) {
            workspace_->discardRecovered(offers.front().id);
        }
    });
    // Both actions share one state. It is set on each change of the list, and once right away for
    // texts that were already waiting at start-up.
    auto offered = [this, openRecovered, discardRecovered] {
        const bool any = !workspace_->recoveredTexts().empty();
        openRecovered->set_enabled(any);
        discardRecovered->set_enabled(any);
    };
    workspace_->signalRecoveredChanged().connect(offered);
    offered();
    for (const auto& shortcut : Shortcuts::table()) {
        std::vector<Glib::ustring> accelerators(shortcut.accelerators.begin(), shortcut.accelerators.end());
        // This replaces the accelerators set before for the same action, so a second table row for
        // one action would override the first. The action itself may be added later.
        set_accels_for_action(shortcut.action, accelerators);
    }
}

MainWindow& ScrivletApplication::ensureWindow() {
    if (!window_) {
        window_ = std::make_unique<MainWindow>(workspace_, *settings_, scheduler_);
        add_window(*window_);
        const auto menu = PrimaryMenu::load();
        // Comes after the window because it takes the window's chrome. The hooks read window_ when
        // they run, not when they are made.
        commands_ = std::make_unique<AppCommands>(
            *this, workspace_, *settings_, window_->chrome(), *updater_,
            AppCommands::Hooks{.about = [this] { AppWindows::showAbout(window_.get()); },
                               .preferences = [this] { SettingsWindow::open(*settings_, window_.get()); },
                               .shortcutsWindow = [this] { AppWindows::showShortcuts(window_.get()); },
                               .showInFiles = [](const std::string& path) { Sidebar::showInFiles(path); },
                               .showMessage = [this](const std::string& message) { window_->showToast(message); }},
            menu.parts);
        window_->setPrimaryMenu(menu.model);
        if (settings_->flag(Settings::Key::checkForUpdates)) {
            // Set before the check starts, so that the outcome finds the flag in place however
            // soon it arrives.
            quietCheck_ = true;
            updater_->checkForUpdates();
        }
    }
    return *window_;
}

void ScrivletApplication::on_activate() { ensureWindow().present(); }

void ScrivletApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
    std::vector<std::string> paths;
    for (const auto& file : files) {
        // A file without a local path is passed on by its URI instead.
        paths.push_back(file->get_path().empty() ? std::string(file->get_uri()) : file->get_path());
    }
    MainWindow& window = ensureWindow();
    workspace_->openExternal(paths);
    window.present();
}

void ScrivletApplication::on_shutdown() {
    if (workspace_) {
        // After a SIGTERM this call has already been made once before quit() led here, so the
        // workspace has to accept it twice in one exit.
        workspace_->applicationWillQuit();
    }
    // With the connections gone, a settings change can no longer call the updater that is
    // destroyed below.
    connections_.clear();
    commands_.reset();
    window_.reset();
    updater_.reset();
    Gtk::Application::on_shutdown();
}

void ScrivletApplication::showOpenPanel() {
    // One panel for both: it picks files, and a folder chosen in it (or the folder of the chosen
    // file, with the choice below) opens as the manuscript. Portals cannot offer files and folders
    // together in a single panel.
    auto chooser = Gtk::FileChooserNative::create("Choose a folder (or a Markdown file) to open", ensureWindow(),
                                                  Gtk::FileChooser::Action::OPEN, "Open", "Cancel");
    chooser->set_modal(true);
    chooser->set_select_multiple(false);
    chooser->add_choice(folderOnlyChoice, "Open its whole folder, no file in it");
    chooser->set_choice(folderOnlyChoice, "false");
    // The slot holds a reference to the chooser, which keeps the dialog alive after this function
    // has returned.
    chooser->signal_response().connect([this, chooser](int response) {
        if (response == GTK_RESPONSE_ACCEPT) {
            // A choice without a local path opens nothing, since openChosen() is given a path.
            if (auto file = chooser->get_file(); file && !file->get_path().empty()) {
                openChosen(*workspace_, file->get_path(), chooser->get_choice(folderOnlyChoice) == "true");
            }
        }
        chooser->hide();
    });
    chooser->show();
}

} // namespace scrivlet
