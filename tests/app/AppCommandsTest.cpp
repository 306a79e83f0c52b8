// The menu commands' enabled and checked states, what they do, and "Clear Menu" across a restart.

#include <gtest/gtest.h>

#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <giomm/init.h>
#include <giomm/simpleactiongroup.h>

#include "app/AppCommands.h"
#include "settings/Resources.h"
#include "shortcuts/Shortcuts.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

// An updater that never reaches the network.
class NoFetcher final : public FeedFetcher {
public:
    // Keeps the callback instead of answering, so a check stays in progress until a test calls
    // pending with a feed text of its own.
    void fetch(const std::string&, std::function<void(Result)> done) override { pending = std::move(done); }
    void cancel() override { pending = nullptr; }
    std::function<void(Result)> pending;
};

// Everything AppCommands needs, wired together without a window. Member order matters: clock comes
// first because chrome is built from it, and commands comes after the actions, workspace,
// settings, chrome and updater it is given, so it is destroyed before them.
struct App {
    explicit App(std::shared_ptr<Settings> store) : settings(std::move(store)) {
        // Set before the workspace is created, because create() already takes its starting state
        // from these settings.
        settings->setFlag(Settings::Key::welcomeShown, true);
        workspace = Workspace::create(*settings, clock);
        auto fetcher = std::make_unique<NoFetcher>();
        // The updater takes ownership of the fetcher, so this plain pointer is the test's only way
        // to reach the pending callback. It stays valid as long as the updater does.
        fetches = fetcher.get();
        // The address is handed over as a function, not as a string, so the updater can read a
        // later setUpdateFeed(). The version 1.0 equals the one in the feed text used below.
        updater = std::make_unique<Updater>(std::move(fetcher), "1.0", [this] { return settings->updateFeed(); });
        // The group is passed by reference, with the RefPtr in actions keeping it alive. Both
        // hooks only record their argument, which lets tests compare paths and messages without
        // opening a file manager or a dialog.
        commands = std::make_unique<AppCommands>(
            *actions.operator->(), workspace, *settings, chrome, *updater,
            AppCommands::Hooks{.showInFiles = [this](const std::string& path) { shownInFiles.push_back(path); },
                               .showMessage = [this](const std::string& message) { messages.push_back(message); }},
            AppCommands::MenuParts{});
    }
    bool enabled(const std::string& name) { return actions->get_action_enabled(name); }
    void run(const std::string& name) { actions->activate_action(name); }
    // T has to match the type of the action's state: bool for toggles, Glib::ustring for choices
    // such as view-mode. With another type cast_dynamic throws std::bad_cast, and the test fails
    // instead of reading a wrong value.
    template <typename T> T state(const std::string& name) {
        return Glib::VariantBase::cast_dynamic<Glib::Variant<T>>(actions->get_action_state_variant(name)).get();
    }

    test::ManualScheduler clock;
    std::shared_ptr<Settings> settings;
    ChromeModel chrome{clock};
    std::shared_ptr<Workspace> workspace;
    NoFetcher* fetches = nullptr;
    std::unique_ptr<Updater> updater;
    Glib::RefPtr<Gio::SimpleActionGroup> actions = Gio::SimpleActionGroup::create();
    std::unique_ptr<AppCommands> commands;
    std::vector<std::string> shownInFiles;
    std::vector<std::string> messages;
};

class AppCommandsTest : public testing::Test {
protected:
    test::TempFolder folder;
    // GoogleTest builds a new fixture for each test, so no open folder or changed setting carries
    // over. The folder is declared first and therefore outlives the app that has files open in it.
    App app{Settings::open(true)};
};

TEST_F(AppCommandsTest, enabledStatesFollowTheWorkspace) {
    struct Case {
        const char* situation;
        std::function<void()> arrange;
        bool newFile;
        bool save;
        std::vector<std::string> shown;
    };
    folder.write("book/part/ch1.md", "# One\n");
    folder.write("book/cover.png", "not really a picture");
    const std::string book = folder / "book";
    // The order of the rows matters, since all of them act on the same app: the document and image
    // rows select files in the folder opened by the second row. Show in Files is enabled
    // throughout, but with nothing selected it passes no path on, hence the empty lists in the
    // first two rows. Save is enabled for the document alone, not for the image.
    const Case cases[] = {
        {"no folder", [] {}, false, false, {}},
        {"folder", [&] { app.workspace->openFolder(book); }, true, false, {}},
        {"document", [&] { app.workspace->select(book + "/part/ch1.md"); }, true, true, {book + "/part/ch1.md"}},
        {"image", [&] { app.workspace->select(book + "/cover.png"); }, true, false, {book + "/cover.png"}},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Paths from the previous row would otherwise still be in the list and break the exact
        // comparison below.
        app.shownInFiles.clear();
        EXPECT_EQ(app.enabled("new-file"), c.newFile) << c.situation;
        EXPECT_EQ(app.enabled("save"), c.save) << c.situation;
        EXPECT_TRUE(app.enabled("show-in-files")) << c.situation;
        app.run("show-in-files");
        EXPECT_EQ(app.shownInFiles, c.shown) << c.situation;
        for (const char* always : {"open-folder", "view-mode", "theme", "font-family", "focus-mode", "typewriter",
                                   "hide-syntax", "keep-line-breaks", "show-status-bar", "bigger-text", "smaller-text",
                                   "default-text-size", "distraction-free", "welcome", "about"}) {
            // Names that are not in this group are passed over, so the loop checks that an action
            // is enabled, not that it exists.
            if (app.actions->has_action(always)) {
                EXPECT_TRUE(app.enabled(always)) << always << " with " << c.situation;
            }
        }
    }
}

TEST_F(AppCommandsTest, newFileGoesIntoTheOpenDocumentsFolderAndSaveWrites) {
    folder.write("book/part/ch1.md", "# One\n");
    app.workspace->openFolder(folder / "book");
    // Nothing is selected yet, so the new file lands in the root folder. Once ch1.md is selected,
    // the same command creates it in book/part, where the name Untitled.md is still free.
    app.run("new-file");
    EXPECT_TRUE(util::exists(folder / "book/Untitled.md"));
    app.workspace->select(folder / "book/part/ch1.md");
    app.run("new-file");
    EXPECT_TRUE(util::exists(folder / "book/part/Untitled.md"));

    // Selected again so that the edit and the save concern ch1.md, whatever new-file has left
    // selected.
    app.workspace->select(folder / "book/part/ch1.md");
    // The edit changes the document in memory. The manual clock is not advanced in this test, so
    // the text on disk must come from the save command and not from a delayed save.
    app.workspace->document()->editorDidChange(std::string("# One, changed\n"));
    app.run("save");
    EXPECT_EQ(test::readFile(folder / "book/part/ch1.md"), "# One, changed\n");
    EXPECT_TRUE(app.messages.empty());
}

TEST_F(AppCommandsTest, newFileThatCannotBeMade_saysWhy) {
    // The folder "gone" is never created. The workspace still takes it as its root, which leaves
    // new-file enabled and lets the command run into the system's error, whose text ends the
    // message.
    app.workspace->openFolder(folder / "gone");
    app.run("new-file");
    EXPECT_EQ(app.messages, std::vector<std::string>{"A new file can’t be made in “gone”: No such file or directory."});
}

TEST_F(AppCommandsTest, checkedStatesFollowTheSettingsBothWays) {
    const std::pair<const char*, Settings::Key> toggles[] = {
        {"focus-mode", Settings::Key::focusMode},          {"typewriter", Settings::Key::typewriter},
        {"hide-syntax", Settings::Key::hideSyntax},        {"keep-line-breaks", Settings::Key::keepLineBreaks},
        {"show-status-bar", Settings::Key::showStatusBar},
    };
    for (const auto& [name, key] : toggles) {
        // Read instead of assumed, so the test holds for toggles that start on as well as for
        // those that start off.
        const bool before = app.settings->flag(key);
        EXPECT_EQ(app.state<bool>(name), before) << name;
        app.run(name);
        EXPECT_EQ(app.settings->flag(key), !before) << name;
        EXPECT_EQ(app.state<bool>(name), !before) << name;
        // The opposite direction: the setting is changed without the action, and the action's
        // state has to follow. This also puts the toggle back to its first value.
        app.settings->setFlag(key, before);
        EXPECT_EQ(app.state<bool>(name), before) << name << " follows a change made elsewhere";
    }

    // These actions take the chosen value as their parameter instead of flipping a state. The
    // theme is checked from action to setting, the font from setting to action.
    app.actions->activate_action("theme", Glib::Variant<Glib::ustring>::create("dark"));
    EXPECT_EQ(app.settings->theme(), AppTheme::dark);
    app.settings->setFontFamily(FontFamily::lato);
    EXPECT_EQ(app.state<Glib::ustring>("font-family"), "lato");
    app.actions->activate_action("view-mode", Glib::Variant<Glib::ustring>::create("split"));
    EXPECT_EQ(app.state<Glib::ustring>("view-mode"), "split");

    // This state is held by the chrome model and not by the settings, so the action has to follow
    // changes made there too.
    app.run("distraction-free");
    EXPECT_TRUE(app.chrome.distractionFree());
    EXPECT_TRUE(app.state<bool>("distraction-free"));
    app.chrome.setDistractionFree(false);
    EXPECT_FALSE(app.state<bool>("distraction-free"));
}

TEST_F(AppCommandsTest, textSizeStaysBetween11And28) {
    struct Case {
        double from;
        const char* command;
        double to;
    };
    // Each step is one point, and its limit applies in the direction of the step. From 27.5,
    // bigger would give 28.5 and stops at 28; from 30, which setFontSize() accepts, bigger comes
    // back to 28. Smaller from 30 gives 29, not 28, because a step down is held only by the lower
    // limit of 11.
    const Case cases[] = {{16, "bigger-text", 17},  {28, "bigger-text", 28},       {27.5, "bigger-text", 28},
                          {30, "bigger-text", 28},  {16, "smaller-text", 15},      {11, "smaller-text", 11},
                          {30, "smaller-text", 29}, {11, "default-text-size", 16}, {28, "default-text-size", 16}};
    for (const Case& c : cases) {
        app.settings->setFontSize(c.from);
        app.run(c.command);
        EXPECT_EQ(app.settings->fontSize(), c.to) << c.command << " from " << c.from;
    }
}

// The actions of a menu's items, sections and submenus included, in menu order.
std::vector<std::string> actionsIn(const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::vector<std::string> found;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        // An item without an action, such as one that only holds a section, yields an empty
        // variant and adds no name of its own.
        const auto action = menu->get_item_attribute(i, Gio::MenuModel::Attribute::ACTION, Glib::VARIANT_TYPE_STRING);
        if (action) {
            found.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get());
        }
        for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU}) {
            if (auto inner = menu->get_item_link(i, link)) {
                const auto more = actionsIn(inner);
                found.insert(found.end(), more.begin(), more.end());
            }
        }
    }
    return found;
}

TEST_F(AppCommandsTest, checkForUpdatesIsOfferedOnlyWithAFeedAddress) {
    // Asks for the menus anew on each call, so the answer reflects the setting at that moment.
    auto offered = [&] {
        const auto actions = actionsIn(app.commands->menus().applicationItems);
        return std::find(actions.begin(), actions.end(), "app.check-for-updates") != actions.end();
    };
    EXPECT_EQ(app.settings->updateFeed(), "") << "no address is made up for the writer";
    EXPECT_FALSE(offered());
    EXPECT_FALSE(app.enabled("check-for-updates"));
    app.settings->setUpdateFeed("https://example.org/latest.ini");
    EXPECT_TRUE(offered());
    EXPECT_EQ(actionsIn(app.commands->menus().applicationItems),
              (std::vector<std::string>{"app.preferences", "app.shortcuts", "app.check-for-updates", "app.about"}));
    app.settings->setUpdateFeed("");
    EXPECT_FALSE(offered());
}

TEST_F(AppCommandsTest, checkForUpdatesIsDisabledWhileACheckRunsOrWithoutAnAddress) {
    app.settings->setUpdateFeed("https://example.org/latest.ini");
    // The updater only holds a function that reads the address, so it is told here that the
    // address has changed before the enabled state is checked.
    app.updater->feedAddressChanged();
    EXPECT_TRUE(app.enabled("check-for-updates"));
    // The fetcher does not answer by itself, so the check is still running at the next line.
    // Calling pending with a feed text ends it and enables the action again.
    app.run("check-for-updates");
    EXPECT_FALSE(app.enabled("check-for-updates"));
    app.fetches->pending(std::string("[scrivlet]\nversion=1.0\npage=https://example.org\n"));
    EXPECT_TRUE(app.enabled("check-for-updates"));
    app.settings->setUpdateFeed("");
    app.updater->feedAddressChanged();
    EXPECT_FALSE(app.enabled("check-for-updates"));
}

TEST_F(AppCommandsTest, everyShortcutNamesAnActionThatExists) {
    for (const auto& shortcut : Shortcuts::table()) {
        // Cuts off the target: "app.view-mode::write" becomes "app.view-mode", and substr(4) below
        // leaves "view-mode". Without "::" find() returns npos and the whole name is kept.
        const std::string name = shortcut.action.substr(0, shortcut.action.find("::"));
        if (name.starts_with("app.") && name != "app.open-folder" && name != "app.quit") {
            EXPECT_TRUE(app.actions->has_action(name.substr(4))) << shortcut.action;
        }
        EXPECT_FALSE(shortcut.accelerators.empty()) << shortcut.action;
    }
}

TEST(Shortcuts, labelsReadAsTheKeyCapsShow) {
    // Modifiers come out in a fixed order, so both spellings of Control and Shift with d read
    // "Ctrl+Shift+D". Letters are shown as capitals, and minus as the sign U+2212 instead of a
    // hyphen.
    const std::pair<const char*, const char*> cases[] = {
        {"<Control>1", "Ctrl+1"},
        {"<Control><Shift>d", "Ctrl+Shift+D"},
        {"<Shift><Control>d", "Ctrl+Shift+D"},
        {"<Control><Alt>4", "Ctrl+Alt+4"},
        {"<Control>plus", "Ctrl++"},
        {"<Control>minus", "Ctrl+\u2212"},
        {"<Control>comma", "Ctrl+,"},
        {"<Control>Page_Down", "Ctrl+Page Down"},
        {"F11", "F11"},
    };
    for (const auto& [accelerator, label] : cases) {
        EXPECT_EQ(Shortcuts::label(accelerator), label) << accelerator;
    }
    EXPECT_EQ(Shortcuts::withKey("Write", "app.view-mode::write"), "Write (Ctrl+1)");
    EXPECT_EQ(Shortcuts::withKey("Main Menu", "app.no-such-action"), "Main Menu") << "no key, no brackets";
}

// Settings kept in a key file, as on a desktop without dconf.
std::shared_ptr<Settings> settingsInFile(const std::string& file) {
    Gio::init();
    GSettingsSchemaSource* source = g_settings_schema_source_new_from_directory(
        compiledSchemaDirectory().value_or("").c_str(), g_settings_schema_source_get_default(), FALSE, nullptr);
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, Settings::schemaId, FALSE);
    GSettingsBackend* backend = g_keyfile_settings_backend_new(file.c_str(), "/org/scrivlet/Scrivlet/", "scrivlet");
    GSettings* store = g_settings_new_full(schema, backend, nullptr);
    g_object_unref(backend);
    g_settings_schema_unref(schema);
    g_settings_schema_source_unref(source);
    return std::make_shared<Settings>(Glib::wrap(store));
}

TEST(OpenRecent, aFolderNameThatIsNotUtf8_isListedInDisplayFormAndOpensByItsBytes) {
    test::TempFolder home;
    const std::string odd = home.makeFolder("B\xffook");
    App app(Settings::open(true));
    app.workspace->openFolder(odd);
    // The newest folder is listed first, so opening Essays moves the odd name to index 1, which is
    // read below.
    app.workspace->openFolder(home.makeFolder("Essays"));
    auto folders = app.commands->menus().recent->get_item_link(0, Gio::MenuModel::Link::SECTION);
    ASSERT_EQ(folders->get_n_items(), 2);
    const auto label = folders->get_item_attribute(1, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
    EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(), "B\ufffdook");
    // The label has already lost the byte 0xff to U+FFFD and could not lead back to the folder.
    // The target carries the path as a byte string, which keeps it exact.
    const auto target = folders->get_item_attribute(1, Gio::MenuModel::Attribute::TARGET, Glib::VARIANT_TYPE_BYTESTRING);
    app.actions->activate_action("open-recent", target);
    EXPECT_EQ(app.workspace->rootFolder(), odd);
}

TEST(OpenRecent, clearMenuSurvivesARestart) {
    test::TempFolder home;
    const std::string file = home.makeFolder(".config/scrivlet") + "/settings.ini";
    const std::string book = home.makeFolder("Book");
    const std::string essays = home.makeFolder("Essays");
    {
        // Each App lives in its own scope, so it is gone before the next one reads the same file,
        // as in a real restart.
        App first(settingsInFile(file));
        first.workspace->openFolder(book);
        first.workspace->openFolder(essays);
        ASSERT_EQ(first.commands->menus().recent->get_n_items(), 2) << "the folders, then Clear Menu";
        auto folders = first.commands->menus().recent->get_item_link(0, Gio::MenuModel::Link::SECTION);
        ASSERT_EQ(folders->get_n_items(), 2);
        const auto label = folders->get_item_attribute(0, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(), "Essays");
        g_settings_sync();
    }
    {
        App second(settingsInFile(file));
        ASSERT_EQ(second.workspace->recentFolders(), (std::vector<std::string>{essays, book}));
        // A Variant of std::string is a byte string, the type of the targets in this menu. One of
        // Glib::ustring would have a different type.
        second.actions->activate_action("open-recent", Glib::Variant<std::string>::create(book));
        EXPECT_EQ(second.workspace->rootFolder(), book);
        second.run("clear-recent");
        EXPECT_EQ(second.commands->menus().recent->get_n_items(), 0);
        g_settings_sync();
    }
    App third(settingsInFile(file));
    EXPECT_EQ(third.workspace->rootFolder(), book) << "the last folder opens again, without joining the list";
    EXPECT_TRUE(third.workspace->recentFolders().empty());
    EXPECT_EQ(third.commands->menus().recent->get_n_items(), 0);
    EXPECT_EQ(test::readFile(file).find("recent-folders"), std::string::npos) << "the key is gone, not emptied";
}

} // namespace
} // namespace scrivlet
