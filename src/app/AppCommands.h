#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <giomm/actionmap.h>
#include <giomm/menu.h>
#include <giomm/simpleaction.h>

#include "quietbar/ChromeModel.h"
#include "settings/Settings.h"
#include "updates/Updater.h"
#include "util/Connections.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The application's commands: one action per menu item, with the states and enabled flags that
// follow the settings and the workspace, and the parts of the primary menu that change or come from
// the values' tables; their keys are in shortcuts/Shortcuts. Actions are added to an action map (the
// application); commands that need a window call the hooks.
class AppCommands final {
public:
    static constexpr double smallestSize = 11;
    static constexpr double largestSize = 28;
    static constexpr double defaultSize = 16;

    struct Hooks {
        std::function<void()> about = {};
        std::function<void()> preferences = {};
        std::function<void()> shortcutsWindow = {};
        std::function<void(const std::string& path)> showInFiles = {};
        // Tells the writer why a command did nothing (a sentence).
        std::function<void(const std::string& message)> showMessage = {};
    };

    // The menus the commands fill, which the primary menu (resources/ui/PrimaryMenu.ui) names.
    struct MenuParts {
        // "Open Recent": one item per recent folder, then "Clear Menu"; empty without any.
        Glib::RefPtr<Gio::Menu> recent = Gio::Menu::create();
        Glib::RefPtr<Gio::Menu> themes = Gio::Menu::create();
        Glib::RefPtr<Gio::Menu> fonts = Gio::Menu::create();
        // Preferences, shortcuts, the update check (only with a feed address) and About.
        Glib::RefPtr<Gio::Menu> applicationItems = Gio::Menu::create();
    };

    AppCommands(Gio::ActionMap& actions, std::shared_ptr<Workspace> workspace, Settings& settings, ChromeModel& chrome,
                Updater& updater, Hooks hooks, MenuParts menus);
    ~AppCommands();
    AppCommands(const AppCommands&) = delete;
    AppCommands& operator=(const AppCommands&) = delete;

    const MenuParts& menus() const { return menus_; }

private:
    void addActions();
    void addToggle(Settings::Key key);
    void addChoice(const std::string& name, std::function<std::string()> current,
                   std::function<void(const std::string&)> choose, std::vector<Settings::Key> keys);
    Glib::RefPtr<Gio::SimpleAction> add(const std::string& name, std::function<void()> activate);
    void fillChoices();
    void refreshEnabled();
    void refreshApplicationItems();
    void refreshRecent();
    void newMarkdownFile();
    void showInFiles();

    Gio::ActionMap& actions_;
    std::shared_ptr<Workspace> workspace_;
    Settings& settings_;
    ChromeModel& chrome_;
    Updater& updater_;
    Hooks hooks_;
    std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> byName_;
    MenuParts menus_;
    bool updatesOffered_ = false;
    Connections connections_;
};

} // namespace scrivlet
