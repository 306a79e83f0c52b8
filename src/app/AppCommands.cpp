/*
 * Builds the actions behind the menu items and keeps their states, enabled flags and changing menu
 * sections in step with the settings, the workspace, the updater and the chrome model. An
 * activation calls into one of those objects or runs a hook; it doesn't touch the action's own
 * state. The change comes back as a signal, and the handler connected here updates the action or
 * rebuilds the menu. That way a change made elsewhere shows up in the menus just as one made
 * through them does.
 */
#include "app/AppCommands.h"

#include <algorithm>

#include <giomm/menuitem.h>

#include "util/Paths.h"

namespace scrivlet {
namespace {

// Runs a hook the application may have left unset.
template <typename Hook, typename... Args> void call(const Hook& hook, const Args&... args) {
    // Calling an empty std::function would throw std::bad_function_call, so a command whose hook
    // is unset does nothing.
    if (hook) {
        hook(args...);
    }
}

} // namespace

AppCommands::AppCommands(Gio::ActionMap& actions, std::shared_ptr<Workspace> workspace, Settings& settings,
                         ChromeModel& chrome, Updater& updater, Hooks hooks, MenuParts menus)
    : actions_(actions), workspace_(std::move(workspace)), settings_(settings), chrome_(chrome), updater_(updater),
      hooks_(std::move(hooks)), menus_(std::move(menus)) {
    // The actions must exist before the first refreshEnabled(), which looks them up in byName_ and
    // dereferences what it finds; a missing name would give a null pointer.
    addActions();
    fillChoices();
    for (auto* signal : {&workspace_->signalRootChanged(), &workspace_->signalShownChanged()}) {
        connections_ += signal->connect([this] { refreshEnabled(); });
    }
    connections_ += workspace_->signalRecentFoldersChanged().connect([this] { refreshRecent(); });
    connections_ += updater_.signalCanCheckChanged().connect([this] { refreshEnabled(); });
    connections_ += settings_.signalChanged(Settings::Key::updateFeed).connect([this] { refreshApplicationItems(); });
    // Signals report only later changes, so each refresh runs once here to set the starting state.
    refreshEnabled();
    refreshApplicationItems();
    refreshRecent();
}

AppCommands::~AppCommands() {
    // The signal handlers capture this object, while the workspace is shared and the settings,
    // chrome model and updater are only referenced, so any of them may outlive it.
    connections_.clear();
    // The actions call back into this object: they go with it.
    for (const auto& [name, action] : byName_) {
        actions_.remove_action(name);
    }
}

// Makes an action without parameter or state. The entry in byName_ is what lets refreshEnabled()
// reach it and the destructor remove it.
Glib::RefPtr<Gio::SimpleAction> AppCommands::add(const std::string& name, std::function<void()> activate) {
    auto action = Gio::SimpleAction::create(name);
    action->signal_activate().connect([activate = std::move(activate)](const Glib::VariantBase&) { activate(); });
    actions_.add_action(action);
    byName_[name] = action;
    return action;
}

// The settings supply the action ready-made. It isn't entered in byName_, so the destructor
// doesn't remove it.
void AppCommands::addToggle(Settings::Key key) { actions_.add_action(settings_.createAction(key)); }

// Makes a radio action whose state is the string `current` returns. Activating it only calls
// `choose`, which writes the setting; the change signal of a key in `keys` then reads `current`
// again and sets the state. A key left out of `keys` would leave the menu's mark on the old
// choice.
void AppCommands::addChoice(const std::string& name, std::function<std::string()> current,
                            std::function<void(const std::string&)> choose, std::vector<Settings::Key> keys) {
    auto action = Gio::SimpleAction::create_radio_string(name, current());
    action->signal_activate().connect([choose = std::move(choose)](const Glib::VariantBase& value) {
        choose(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw());
    });
    for (Settings::Key key : keys) {
        connections_ += settings_.signalChanged(key).connect(
            [action, current] { action->set_state(Glib::Variant<Glib::ustring>::create(current())); });
    }
    actions_.add_action(action);
    byName_[name] = action;
}

void AppCommands::addActions() {
    add("about", [this] { call(hooks_.about); });
    add("check-for-updates", [this] { updater_.checkForUpdates(); });
    add("preferences", [this] { call(hooks_.preferences); });
    add("shortcuts", [this] { call(hooks_.shortcutsWindow); });

    add("new-file", [this] { newMarkdownFile(); });
    add("save", [this] {
        if (const auto& document = workspace_->document()) {
            document->save();
        }
    });
    add("show-in-files", [this] { showInFiles(); });
    // The folder's path as bytes: a folder name need not be UTF-8.
    auto openRecent = Gio::SimpleAction::create("open-recent", Glib::VARIANT_TYPE_BYTESTRING);
    openRecent->signal_activate().connect([this](const Glib::VariantBase& value) {
        workspace_->openFolder(Glib::VariantBase::cast_dynamic<Glib::Variant<std::string>>(value).get());
    });
    // Registered by hand because add() only makes actions that take no parameter.
    actions_.add_action(openRecent);
    byName_["open-recent"] = openRecent;
    add("clear-recent", [this] { workspace_->clearRecentFolders(); });

    addChoice(
        "view-mode", [this] { return std::string(rawValue(settings_.viewMode())); },
        [this](const std::string& raw) {
            // A string that names no mode is ignored, and the setting stays as it was; themes and
            // font families below work the same way.
            if (auto mode = viewModeFromRaw(raw)) {
                settings_.setViewMode(*mode);
            }
        },
        {Settings::Key::viewMode});
    addChoice(
        "theme", [this] { return std::string(rawValue(settings_.theme())); },
        [this](const std::string& raw) {
            if (auto theme = appThemeFromRaw(raw)) {
                settings_.setTheme(*theme);
            }
        },
        {Settings::Key::theme});
    addChoice(
        "font-family", [this] { return std::string(rawValue(settings_.fontFamily())); },
        [this](const std::string& raw) {
            if (auto family = fontFamilyFromRaw(raw)) {
                settings_.setFontFamily(*family);
            }
        },
        {Settings::Key::fontFamily});

    // A flag offered as a choice of two: "book" sets it, and any other string clears it.
    addChoice(
        "preview-scope", [this] { return std::string(settings_.flag(Settings::Key::previewBook) ? "book" : "chapter"); },
        [this](const std::string& raw) { settings_.setFlag(Settings::Key::previewBook, raw == "book"); },
        {Settings::Key::previewBook});

    // The chrome model holds this state, not the settings. Activation only toggles the model, and
    // its signal brings the new value back to the action.
    auto distractionFree = Gio::SimpleAction::create_bool("distraction-free", chrome_.distractionFree());
    distractionFree->signal_activate().connect([this](const Glib::VariantBase&) { chrome_.toggleDistractionFree(); });
    connections_ += chrome_.signalDistractionFreeChanged().connect(
        [this, distractionFree] { distractionFree->set_state(Glib::Variant<bool>::create(chrome_.distractionFree())); });
    actions_.add_action(distractionFree);
    byName_["distraction-free"] = distractionFree;

    addToggle(Settings::Key::focusMode);
    addToggle(Settings::Key::typewriter);
    addToggle(Settings::Key::hideSyntax);
    addToggle(Settings::Key::keepLineBreaks);
    addToggle(Settings::Key::showStatusBar);

    // Steps by one and stops at the limits: at 28, min(29, 28) stays 28, and below, at 11, max(10,
    // 11) stays 11.
    add("bigger-text", [this] { settings_.setFontSize(std::min(settings_.fontSize() + 1, largestSize)); });
    add("smaller-text", [this] { settings_.setFontSize(std::max(settings_.fontSize() - 1, smallestSize)); });
    add("default-text-size", [this] { settings_.setFontSize(defaultSize); });
    add("welcome", [this] { workspace_->openWelcome(); });
}

// Appends without clearing, so it may run only once per set of menus. The text after "::" is the
// action's target; an item is marked when its target equals the action's state, so both sides use
// rawValue().
void AppCommands::fillChoices() {
    for (AppTheme theme : allThemes) {
        menus_.themes->append(std::string(displayName(theme)), "app.theme::" + std::string(rawValue(theme)));
    }
    for (FontFamily family : allFontFamilies) {
        menus_.fonts->append(std::string(displayName(family)), "app.font-family::" + std::string(rawValue(family)));
    }
}

void AppCommands::refreshApplicationItems() {
    // Without a feed address there is nothing to check against: the item is left out, not shown
    // disabled.
    const bool updates = !settings_.updateFeed().empty();
    const auto& items = menus_.applicationItems;
    // The item count matters on the first call: without a feed address `updates` is false and so
    // is the initial updatesOffered_, yet the empty menu still has to be filled.
    if (items->get_n_items() > 0 && updates == updatesOffered_) {
        return;
    }
    updatesOffered_ = updates;
    items->remove_all();
    items->append("Preferences", "app.preferences");
    items->append("Keyboard Shortcuts", "app.shortcuts");
    if (updates) {
        items->append("Check for Updates…", "app.check-for-updates");
    }
    items->append("About scrivlet", "app.about");
}

// Runs when the root folder, the shown item or the updater's readiness changes. New files need an
// open folder, saving needs an open document.
void AppCommands::refreshEnabled() {
    byName_["new-file"]->set_enabled(workspace_->rootFolder().has_value());
    byName_["save"]->set_enabled(workspace_->document() != nullptr);
    byName_["check-for-updates"]->set_enabled(updater_.canCheckForUpdates());
}

void AppCommands::refreshRecent() {
    const auto& folders = workspace_->recentFolders();
    const auto& recent = menus_.recent;
    recent->remove_all();
    if (folders.empty()) {
        return;
    }
    auto list = Gio::Menu::create();
    for (const std::string& folder : folders) {
        // The item starts without an action because its target is a byte string, matching the
        // parameter type of "open-recent"; a detailed name with "::" could only carry a string
        // target.
        auto item = Gio::MenuItem::create(util::displayName(folder), "");
        item->set_action_and_target("app.open-recent", Glib::Variant<std::string>::create(folder));
        list->append_item(item);
    }
    recent->append_section(list);
    auto clear = Gio::Menu::create();
    clear->append("Clear Menu", "app.clear-recent");
    recent->append_section(clear);
}

// The open document's folder wins over the root: with root /book and /book/Part 1/a.md open, the
// new file goes into /book/Part 1. With neither, nothing happens.
void AppCommands::newMarkdownFile() {
    std::optional<std::string> folder = workspace_->rootFolder();
    if (const auto& document = workspace_->document()) {
        folder = util::parentPath(document->path());
    }
    if (!folder) {
        return;
    }
    const auto made = workspace_->createMarkdownFile(*folder);
    // A string in the result is the reason for the failure, which is passed on to the writer.
    if (const auto* failure = std::get_if<std::string>(&made)) {
        call(hooks_.showMessage, *failure);
    }
}

// The document comes first, then the shown image; with neither the command does nothing.
void AppCommands::showInFiles() {
    if (const auto& document = workspace_->document()) {
        call(hooks_.showInFiles, document->path());
    } else if (const auto& image = workspace_->imagePath()) {
        call(hooks_.showInFiles, *image);
    }
}

} // namespace scrivlet
