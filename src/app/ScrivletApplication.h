#pragma once

#include <memory>

#include <gtkmm/application.h>

#include "app/AppCommands.h"
#include "app/ThemeStyle.h"
#include "settings/Settings.h"
#include "updates/Updater.h"
#include "util/Connections.h"
#include "util/Scheduler.h"
#include "window/MainWindow.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The application: one instance per session (a second launch hands its paths over), one main
// window, the shared workspace.
class ScrivletApplication final : public Gtk::Application {
public:
    static constexpr const char* id = "org.scrivlet.Scrivlet";
    static Glib::RefPtr<ScrivletApplication> create();

    MainWindow* window() const { return window_.get(); }
    const std::shared_ptr<Workspace>& workspace() const { return workspace_; }
    AppCommands* commands() const { return commands_.get(); }

protected:
    ScrivletApplication();
    void on_startup() override;
    void on_activate() override;
    void on_open(const type_vec_files& files, const Glib::ustring& hint) override;
    void on_shutdown() override;

private:
    void addActions();
    // Lets the writer choose a folder or a file to open.
    void showOpenPanel();
    static constexpr const char* folderOnlyChoice = "folder-only";
    MainWindow& ensureWindow();

    std::shared_ptr<Settings> settings_;
    GLibScheduler scheduler_;
    std::shared_ptr<Workspace> workspace_;
    std::unique_ptr<ThemeStyle> style_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<AppCommands> commands_;
    // The check at start-up speaks only when there is news.
    bool quietCheck_ = false;
    // To the settings, which reach the updater: ended before the updater goes.
    Connections connections_;
};

} // namespace scrivlet
