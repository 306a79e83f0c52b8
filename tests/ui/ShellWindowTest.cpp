// The shell on a real display: accelerators typed with xdotool reach the commands, distraction-free
// mode hides the sidebar and header bar, typing sends the status bar away and the pointer brings
// it back, the bar fits any window width, and the settings, About and shortcuts windows build and
// open once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include <adwaita.h>
#include <gtkmm/actionable.h>
#include <gtkmm/application.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scale.h>

#include "SentInput.h"
#include "WebPage.h"
#include "app/AppCommands.h"
#include "app/AppWindows.h"
#include "app/PrimaryMenu.h"
#include "app/ThemeStyle.h"
#include "appearance/FontRegistration.h"
#include "preferences/SettingsWindow.h"
#include "shortcuts/Shortcuts.h"
#include "support/TempFolder.h"
#include "updates/SoupFeedFetcher.h"
#include "window/MainWindow.h"

// From GDK's X11 backend, declared here so that Xlib's macros stay out of the C++ headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace scrivlet {
namespace {

using test::spinUntil;

// Every widget of type W below `root`, depth first.
template <typename W> void collect(Gtk::Widget& root, std::vector<W*>& found) {
    // Walks the children by GTK's sibling links and goes down into matching widgets as well, so
    // nested matches are found; the root itself is not tested. The pointers are borrowed and hold
    // only as long as the widgets exist, so tests collect anew where the content may change.
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* widget = dynamic_cast<W*>(child)) {
            found.push_back(widget);
        }
        collect(*child, found);
    }
}

// Each test gets its own settings, workspace, window and commands, joined to the one application
// of the process. Keys travel the whole way: from xdotool to the X server, to the focused window,
// and through the application's accelerators to the commands, which change the settings or the
// window's chrome.
class ShellWindow : public testing::Test {
protected:
    void SetUp() override {
        // The raw store is kept beside its Settings wrapper so that a test can write a key
        // directly and see the running window answer.
        store = Settings::openStore(true);
        settings = std::make_shared<Settings>(store);
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setFlag(Settings::Key::checkSpelling, false);
        workspace = Workspace::create(*settings, scheduler);
        app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
        ASSERT_TRUE(app);
        if (!app->is_registered()) {
            app->register_application();
        }
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        app->add_window(*window);
        updater =
            std::make_unique<Updater>(std::make_unique<SoupFeedFetcher>(), SCRIVLET_VERSION, [] { return std::string(); });
        commands = std::make_unique<AppCommands>(*app, workspace, *settings, window->chrome(), *updater,
                                                 AppCommands::Hooks{}, menu.parts);
        for (const auto& shortcut : Shortcuts::table()) {
            app->set_accels_for_action(shortcut.action, {shortcut.accelerators.begin(), shortcut.accelerators.end()});
        }
        window->setPrimaryMenu(menu.model);
        folder.write("book/chapter.md", "# One\n\nSome words [TODO: more].\n");
        workspace->openFolder(folder / "book");
        workspace->select(folder / "book/chapter.md");
        window->present();
        // The editor may not be there as soon as the chapter is selected, and the surface whose X
        // id is read below exists only once the window is realized, so both are awaited first.
        ASSERT_TRUE(spinUntil([&] { return window->get_mapped() && window->detail().editor(); }, 10));
        spinUntil([&] { return window->detail().editor()->textView().has_focus(); }, 5);
        xid = gdk_x11_surface_get_xid(window->get_surface()->gobj());
        // Without a window manager the keyboard goes where the X focus is set; keys are then
        // typed as real input (XTEST), not sent to the window as synthetic events.
        xdotool("windowraise " + std::to_string(xid));
        xdotool("windowfocus --sync " + std::to_string(xid));
        ASSERT_TRUE(spinUntil([&] { return window->is_active(); }, 5)) << "the window has the keyboard";
    }
    void TearDown() override {
        // The commands were given the application and the window's chrome, so they go first. The
        // window then leaves the shared application before it is closed and destroyed, and the
        // next test starts without it.
        commands.reset();
        app->remove_window(*window);
        window->close();
        window.reset();
    }
    void xdotool(const std::string& arguments) {
        // The call blocks until xdotool has exited, and handleSentInput then lets the app work off
        // the events. A check made after this returns, even for something that must not have
        // happened, is therefore meaningful. The assertion ends only this helper on failure, not
        // the test that called it.
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
        test::handleSentInput();
    }
    void press(const std::string& keys) { xdotool("key " + keys); }

    // Members are destroyed from the last to the first, so the objects declared further down may
    // refer to the folder, scheduler, settings and workspace above them.
    test::TempFolder folder;
    GLibScheduler scheduler;
    Glib::RefPtr<Gio::Settings> store;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    Glib::RefPtr<Gtk::Application> app;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Updater> updater;
    PrimaryMenu menu = PrimaryMenu::load();
    std::unique_ptr<AppCommands> commands;
    unsigned long xid = 0;
};

TEST_F(ShellWindow, acceleratorsReachTheCommandsWhileTheEditorHasFocus) {
    ASSERT_TRUE(window->detail().editor()->textView().has_focus());
    press("ctrl+shift+h");
    EXPECT_TRUE(spinUntil([&] { return settings->flag(Settings::Key::hideSyntax); }, 5));
    // The size starts at 16, so two steps up, one by the main key and one by the keypad, give 17
    // and 18, and the reset returns to 16. Each wait makes sure one command is done before the
    // next key is sent.
    press("ctrl+equal");
    EXPECT_TRUE(spinUntil([&] { return settings->fontSize() == 17; }, 5));
    press("ctrl+KP_Add");
    EXPECT_TRUE(spinUntil([&] { return settings->fontSize() == 18; }, 5));
    press("ctrl+0");
    EXPECT_TRUE(spinUntil([&] { return settings->fontSize() == 16; }, 5));
    press("ctrl+alt+4");
    EXPECT_TRUE(spinUntil([&] { return settings->theme() == AppTheme::dark; }, 5));

    press("ctrl+shift+d");
    EXPECT_TRUE(spinUntil([&] { return window->chrome().distractionFree(); }, 5));
    EXPECT_FALSE(window->sidebar().get_visible());
    EXPECT_FALSE(window->headerBar().get_visible());
    // GTK's inspector listens for the same keys; only the app's command may answer.
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        EXPECT_EQ(std::string(shown->get_title()).find("Inspector"), std::string::npos);
    }
    // The same keys with Alt added. press() returns after the app has handled its input, so
    // finding the mode still on is a result and not just an early look.
    press("ctrl+shift+alt+d");
    EXPECT_TRUE(window->chrome().distractionFree()) << "another combination leaves the mode alone";
    press("ctrl+shift+d");
    EXPECT_TRUE(spinUntil([&] { return !window->chrome().distractionFree(); }, 5));
    EXPECT_TRUE(window->sidebar().get_visible());
    EXPECT_TRUE(window->headerBar().get_visible());
}

TEST_F(ShellWindow, typingSendsTheBarAwayAndThePointerBringsItBack) {
    auto& bar = window->detail().quietBar();
    ASSERT_TRUE(bar.is_drawable());
    xdotool("type --delay 10 abc");
    EXPECT_TRUE(spinUntil([&] { return !window->chrome().barVisible(); }, 5));
    EXPECT_FALSE(bar.get_can_target());
    EXPECT_TRUE(spinUntil([&] { return bar.get_opacity() == 0; }, 5)) << "the fade ends invisible";
    // The pointer goes to x 320 and 300 in turn, because a move to the place where it already
    // stands produces no motion. Repeating it gives the bar more than one chance to answer.
    int step = 0;
    EXPECT_TRUE(spinUntil(
        [&] {
            xdotool("mousemove --window " + std::to_string(xid) + " " + std::to_string(300 + (++step % 2) * 20) + " 300");
            return window->chrome().barVisible();
        },
        10));
    EXPECT_TRUE(spinUntil([&] { return bar.get_opacity() == 1; }, 5));
}

TEST_F(ShellWindow, quietBarKeepsCountsAndSaveStateWholeAtEveryWidth) {
    // The application's style, as the app applies it, for the bar's real sizes.
    static auto appSettings = Settings::open(true);
    // Both objects are static and apart from the fixture's settings: the style is set up once in
    // the process and outlives this test, so tests that run later have it too.
    static ThemeStyle style(*appSettings);
    auto& bar = window->detail().quietBar();
    // The drawn label in the bar whose text ends with `ending`.
    auto find = [&](const std::string& ending) -> Gtk::Label* {
        // The labels are gathered on every call, since folding and unfolding changes which of them
        // are drawn. Matching only the end skips a count in front, as in "5 words".
        std::vector<Gtk::Label*> labels;
        collect(bar, labels);
        for (Gtk::Label* label : labels) {
            if (label->is_drawable() && label->get_text().raw().ends_with(ending)) {
                return label;
            }
        }
        return nullptr;
    };
    auto shownWhole = [&](const std::string& ending) {
        Gtk::Label* label = find(ending);
        graphene_rect_t drawn;
        graphene_rect_t area;
        if (!label || !gtk_widget_compute_bounds(GTK_WIDGET(label->gobj()), GTK_WIDGET(window->gobj()), &drawn) ||
            !gtk_widget_compute_bounds(GTK_WIDGET(window->detail().gobj()), GTK_WIDGET(window->gobj()), &area)) {
            return false;
        }
        int minimum = 0, natural = 0, ignored = 0;
        // The natural width with no limit on the height is what the full text needs; a label given
        // less would be cut short.
        label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        // The detail area can be laid out wider than the window shows, so the nearer of the two
        // right edges counts. Half a pixel of slack absorbs fractional positions: with the edge at
        // 1200, a label may end at 1200.5.
        const float right = std::min(area.origin.x + area.size.width, static_cast<float>(window->get_width()));
        return drawn.origin.x >= area.origin.x && drawn.size.width >= static_cast<float>(natural) &&
               drawn.origin.x + drawn.size.width <= right + 0.5F;
    };
    // The X window's width holds the window's frame too.
    const int frame = window->get_surface()->get_width() - window->get_width();
    // GTK's measure leaves out the frame, so the frame is added below to size the X window: with a
    // minimum of 700 and a frame of 52, the request is 752.
    int minimumWidth = 0, natural = 0, ignored = 0;
    window->measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, natural, ignored, ignored);
    ASSERT_TRUE(window->sidebar().is_drawable());
    // The widths are the narrowest the window allows, one where the bar still has to fold, and one
    // with room for everything. Ending on the widest shows that the folding is also undone.
    for (const int width : {minimumWidth + frame, 1200, 1280}) {
        xdotool("windowsize " + std::to_string(xid) + " " + std::to_string(width) + " 800");
        // The X window's width, frame included.
        ASSERT_TRUE(spinUntil([&] { return window->get_surface()->get_width() == width; }, 5)) << width;
        for (const char* text : {" words", "1 placeholder", "Saved"}) {
            EXPECT_TRUE(spinUntil([&] { return shownWhole(text); }, 5)) << text << " at " << width;
        }
        if (width == 1280) {
            EXPECT_EQ(bar.collapse(), 0) << "a wide window shows everything";
            EXPECT_TRUE(shownWhole("Charter")) << "the quick picks are back";
            EXPECT_TRUE(shownWhole(" min"));
        } else {
            EXPECT_GT(bar.collapse(), 0) << width;
            EXPECT_FALSE(find("Charter")) << "the quick picks folded first";
            EXPECT_TRUE(shownWhole("Quattro")) << "into the font button, at " << width;
        }
    }
    // The save state follows the text; the font button's menu picks a family.
    window->detail().editor()->textView().get_buffer()->insert_at_cursor("More ");
    EXPECT_TRUE(spinUntil([&] { return shownWhole("Edited"); }, 5));
    bar.activate_action("bar.family", Glib::Variant<Glib::ustring>::create("duo"));
    EXPECT_EQ(settings->fontFamily(), FontFamily::duo);
}

// Whether a menu, its sections and submenus included, holds an item for `action`.
bool offers(const Glib::RefPtr<Gio::MenuModel>& menu, const std::string& action) {
    // An item may carry an action or link to an inner menu, and the search goes down into sections
    // and submenus until it meets the action. The type given with the attribute makes a value that
    // is not a string come back empty, which keeps the cast valid.
    for (int i = 0; i < menu->get_n_items(); ++i) {
        const auto value = menu->get_item_attribute(i, Gio::MenuModel::Attribute::ACTION, Glib::VARIANT_TYPE_STRING);
        if (value && Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw() == action) {
            return true;
        }
        for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU}) {
            if (auto inner = menu->get_item_link(i, link); inner && offers(inner, action)) {
                return true;
            }
        }
    }
    return false;
}

// The menu as text: one line for each item with its attributes by name (label, action, target,
// any other), and its sections and submenus indented below it.
std::string describe(GMenuModel* menu, int depth = 0) {
    std::string text;
    for (int i = 0; i < g_menu_model_get_n_items(menu); ++i) {
        // A sorted map fixes the order of the attributes, whatever order the model gives them in,
        // so that the text can be compared: action comes before label, and label before target.
        std::map<std::string, std::string> attributes;
        GMenuAttributeIter* values = g_menu_model_iterate_item_attributes(menu, i);
        const char* name = nullptr;
        GVariant* value = nullptr;
        // The iterator hands over a reference to each value but keeps the name for itself, so only
        // the value is released.
        while (g_menu_attribute_iter_get_next(values, &name, &value)) {
            char* printed = g_variant_print(value, TRUE);
            attributes[name] = printed;
            g_free(printed);
            g_variant_unref(value);
        }
        g_object_unref(values);
        text += std::string(static_cast<size_t>(depth) * 2, ' ') + "-";
        for (const auto& [key, shown] : attributes) {
            text += " " + key + "=" + shown;
        }
        text += "\n";
        GMenuLinkIter* links = g_menu_model_iterate_item_links(menu, i);
        GMenuModel* inner = nullptr;
        while (g_menu_link_iter_get_next(links, &name, &inner)) {
            text += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + name + ":\n";
            // The link's name takes the level between, so the inner items stand two levels deeper:
            // an item at depth 0 has its section's name at 2 spaces and that section's items at 4.
            text += describe(inner, depth + 2);
            g_object_unref(inner);
        }
        g_object_unref(links);
    }
    return text;
}

TEST_F(ShellWindow, everySettingTakesEffectInTheOpenWindowAtOnce) {
    auto editor = [&]() -> const EditorConfig& { return window->detail().editor()->coordinator().config(); };
    // Gives false, without running the script, while there is no preview or its page is not ready,
    // so it can be polled from the moment the view mode changes.
    auto previewShows = [&](const std::string& script) {
        auto* preview = window->detail().preview();
        return preview && preview->coordinator().pageReady() &&
               test::evaluate(WEBKIT_WEB_VIEW(preview->engineView().widget()), script) == "true";
    };
    // One setting's trial: arrange if needed, see that the effect is absent, store the value, wait
    // for the effect. The check runs many times, before and after the change, so it must only look
    // and change nothing.
    struct Case {
        // Makes the effect observable (optional).
        std::function<void()> arrange;
        // The other value, as stored.
        GVariant* value;
        std::function<bool()> shows;
    };
    // Each entry is a function, so a case's value is made only when its turn comes. A new GVariant
    // starts with a floating reference, which g_settings_set_value takes over, so the values need
    // no release here.
    const std::map<std::string, std::function<Case()>> cases = {
        {"view-mode",
         [&] {
             return Case{{}, g_variant_new_string("split"), [&] {
                             return window->detail().preview() && window->detail().preview()->widget().is_drawable();
                         }};
         }},
        {"theme",
         [&] {
             return Case{{}, g_variant_new_string("dark"), [&] { return editor().theme == AppTheme::dark; }};
         }},
        {"font-family",
         [&] {
             return Case{{}, g_variant_new_string("lato"), [&] { return editor().family == FontFamily::lato; }};
         }},
        {"font-size",
         [&] {
             return Case{{}, g_variant_new_double(20), [&] { return editor().fontSize == 20; }};
         }},
        {"line-width",
         [&] {
             return Case{{}, g_variant_new_string("wide"), [&] { return editor().lineWidth == LineWidth::wide; }};
         }},
        {"focus-mode",
         [&] {
             return Case{{}, g_variant_new_boolean(true), [&] { return editor().focusMode; }};
         }},
        {"typewriter",
         [&] {
             return Case{{}, g_variant_new_boolean(true), [&] { return editor().typewriter; }};
         }},
        {"hide-syntax",
         [&] {
             return Case{{}, g_variant_new_boolean(true), [&] { return editor().hideSyntax; }};
         }},
        {"inline-images",
         [&] {
             return Case{{}, g_variant_new_boolean(false), [&] { return !editor().inlineImages; }};
         }},
        {"check-spelling",
         [&] {
             return Case{{}, g_variant_new_boolean(true), [&] { return editor().checkSpelling; }};
         }},
        {"keep-line-breaks",
         [&] {
             // The two source lines form one paragraph and show a line break only while breaks are
             // kept. Arranging waits until that break is in the page; otherwise its absence later
             // would prove nothing about the setting.
             return Case{[&] {
                             window->detail().editor()->textView().get_buffer()->set_text("One line\nand the next\n");
                             settings->setViewMode(ViewMode::split);
                             ASSERT_TRUE(spinUntil([&] { return previewShows("!!document.querySelector('p br')"); }));
                         },
                         g_variant_new_boolean(false), [&] { return previewShows("!document.querySelector('p br')"); }};
         }},
        {"preview-book",
         [&] {
             // The chapter's heading must be on the page first, so that what is seen to change is
             // the preview's scope and not merely its first appearance.
             return Case{[&] {
                             settings->setViewMode(ViewMode::split);
                             ASSERT_TRUE(spinUntil([&] { return previewShows("!!document.querySelector('h1')"); }));
                         },
                         g_variant_new_boolean(true),
                         [&] { return previewShows("!!document.querySelector('section.chapter[data-open] h1')"); }};
         }},
        {"show-status-bar",
         [&] {
             return Case{{}, g_variant_new_boolean(false), [&] { return !window->detail().quietBar().is_drawable(); }};
         }},
        {"update-feed",
         [&] {
             // The effect shows in the menu and not in the editor: the update item must be missing
             // before the address is stored and offered after it.
             return Case{{}, g_variant_new_string("https://example.org/latest.ini"), [&] {
                             return offers(menu.model, "app.check-for-updates");
                         }};
         }},
    };
    // Read once at start-up, or by no window at all.
    const std::set<std::string> notInTheWindow = {"recent-folders", "last-folder", "last-file", "welcome-shown",
                                                  "check-for-updates"};

    GSettingsSchema* schema = nullptr;
    // The keys are taken from the schema and not from the table above, so a setting added later
    // without a case fails the test instead of being passed over. Both the schema and the list of
    // names are owned here and released at the end.
    g_object_get(store->gobj(), "settings-schema", &schema, nullptr);
    gchar** names = g_settings_schema_list_keys(schema);
    for (gchar** name = names; *name; ++name) {
        SCOPED_TRACE(*name);
        if (notInTheWindow.contains(*name)) {
            continue;
        }
        const auto found = cases.find(*name);
        ASSERT_NE(found, cases.end()) << "a setting with no case here and not listed as outside the window";
        Case c = found->second();
        if (c.arrange) {
            c.arrange();
        }
        // Were the effect already there, the wait after the write would succeed at once and show
        // nothing. A case whose value equals the default is caught here.
        EXPECT_FALSE(c.shows()) << "the effect is not there before";
        // Written to the store itself and not through a setter of Settings, so the window has to
        // learn of it from the store's change notice.
        g_settings_set_value(store->gobj(), *name, c.value);
        // At once: no other setting changes, no keystroke.
        EXPECT_TRUE(spinUntil(c.shows, 5));
        // All keys go back to their defaults, because arranging a case changes others too, such as
        // the view mode. The two flags from SetUp are lost with that and are put back, so the
        // settings are the same for the next case.
        for (gchar** other = names; *other; ++other) {
            g_settings_reset(store->gobj(), *other);
        }
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setFlag(Settings::Key::checkSpelling, false);
    }
    g_strfreev(names);
    g_settings_schema_unref(schema);
}

TEST_F(ShellWindow, settingsSliderWritesWholePointsWithinItsBounds) {
    Gtk::Window& preferences = SettingsWindow::open(*settings, window.get());
    std::vector<Gtk::Scale*> scales;
    collect(preferences, scales);
    ASSERT_EQ(scales.size(), 1u);
    std::vector<Gtk::Label*> labels;
    collect(preferences, labels);
    auto showsText = [&](const std::string& text) {
        return std::any_of(labels.begin(), labels.end(),
                           [&](Gtk::Label* label) { return label->get_text().raw() == text; });
    };
    // A value outside the range is held at its end, 40 at 28 and 2 at 11, and a fraction goes to
    // the nearest whole point, 17.4 to 17. The stored size and the text are checked without a
    // wait, so both must change within set_value.
    for (const auto& [value, stored, text] :
         {std::tuple{40.0, 28.0, "28 pt"}, std::tuple{2.0, 11.0, "11 pt"}, std::tuple{17.4, 17.0, "17 pt"}}) {
        scales[0]->set_value(value);
        EXPECT_EQ(settings->fontSize(), stored) << value;
        EXPECT_TRUE(showsText(text)) << text;
    }
    settings->setFontSize(20);
    EXPECT_EQ(scales[0]->get_value(), 20);
    preferences.close();
}

TEST_F(ShellWindow, preferencesAndAboutOpenOnceAndComeForwardWhenAskedAgain) {
    auto toplevels = [] { return Gtk::Window::list_toplevels().size(); };
    const auto before = toplevels();
    for (const auto& [name, show] :
         {std::pair<const char*, std::function<Gtk::Window&()>>{
              "Preferences", [&]() -> Gtk::Window& { return SettingsWindow::open(*settings, window.get()); }},
          {"About", [&]() -> Gtk::Window& { return AppWindows::showAbout(window.get()); }}}) {
        Gtk::Window& first = show();
        ASSERT_TRUE(spinUntil([&] { return first.get_mapped(); }, 5)) << name;
        // Asking again while the window is open must give the same object and add no second
        // toplevel: with one window before, the count is 2 after both calls.
        Gtk::Window& second = show();
        EXPECT_EQ(&second, &first) << name;
        EXPECT_EQ(toplevels(), before + 1) << name;
        first.close();
        ASSERT_TRUE(spinUntil([&] { return toplevels() == before; }, 5)) << name << " closes";
        // From here on the earlier references are not used: closing may have destroyed that
        // window, and only the newly returned one is good.
        Gtk::Window& again = show();
        EXPECT_TRUE(spinUntil([&] { return again.get_mapped(); }, 5)) << name << " opens again after closing";
        EXPECT_EQ(toplevels(), before + 1) << name;
        again.close();
        ASSERT_TRUE(spinUntil([&] { return toplevels() == before; }, 5)) << name;
    }
}

TEST_F(ShellWindow, preferencesDrawEachFontInItsOwnFace) {
    // As the app does at start-up.
    static const auto registered = registerPackagedFonts();
    ASSERT_FALSE(registered.empty());
    settings->setFontFamily(FontFamily::iaMono);
    Gtk::Window& preferences = SettingsWindow::open(*settings, window.get());
    std::string drawnIn;
    ASSERT_TRUE(spinUntil(
        [&] {
            std::vector<Gtk::Label*> labels;
            collect(preferences, labels);
            for (Gtk::Label* label : labels) {
                // The text is the family's display name, while the attributes carry the face it is
                // drawn in, so the two names differ. A label with the name but without attributes
                // is passed over, and the search is repeated on the next turn.
                if (label->get_text().raw() == "iA Mono" && label->gobj() && gtk_label_get_attributes(label->gobj())) {
                    char* text = pango_attr_list_to_string(gtk_label_get_attributes(label->gobj()));
                    drawnIn = text;
                    g_free(text);
                    return true;
                }
            }
            return false;
        },
        5));
    EXPECT_NE(drawnIn.find("iA Writer Mono"), std::string::npos) << drawnIn;
    preferences.close();
}

// The font row names the family in use, also when it is chosen elsewhere while the window is open.
TEST_F(ShellWindow, preferencesFontRowFollowsTheFamilyChosenElsewhere) {
    settings->setFontFamily(FontFamily::iaMono);
    Gtk::Window& preferences = SettingsWindow::open(*settings, window.get());
    // Only drawn labels count: the name may also stand in a label that is not on show, and that
    // says nothing about the family in use. The labels are gathered anew for each look, in case
    // the row replaces them.
    auto shows = [&](FontFamily family) {
        std::vector<Gtk::Label*> labels;
        collect(preferences, labels);
        return std::any_of(labels.begin(), labels.end(), [&](Gtk::Label* label) {
            return label->is_drawable() && label->get_text().raw() == displayName(family);
        });
    };
    EXPECT_TRUE(spinUntil([&] { return shows(FontFamily::iaMono); }, 5));
    for (FontFamily family : {FontFamily::lato, FontFamily::quattro, FontFamily::georgia}) {
        settings->setFontFamily(family);
        EXPECT_TRUE(spinUntil([&] { return shows(family); }, 5)) << displayName(family);
    }
    preferences.close();
}

TEST_F(ShellWindow, updatePreferencesShowOnlyWithAFeedAddress) {
    Gtk::Window& preferences = SettingsWindow::open(*settings, window.get());
    std::vector<Gtk::Widget*> widgets;
    collect(preferences, widgets);
    // gtkmm itself has no wrapper for Adwaita's groups, so the C type is asked and the title read
    // with the C call. The group is found while it is hidden, so it is in the window from the
    // start and the address only changes whether it is drawn.
    const auto group = std::find_if(widgets.begin(), widgets.end(), [](Gtk::Widget* widget) {
        return ADW_IS_PREFERENCES_GROUP(widget->gobj()) &&
               std::string(adw_preferences_group_get_title(ADW_PREFERENCES_GROUP(widget->gobj()))) == "Updates";
    });
    ASSERT_NE(group, widgets.end());
    EXPECT_FALSE((*group)->is_drawable()) << "no feed address: nothing to check against";
    settings->setUpdateFeed("https://example.org/latest.ini");
    EXPECT_TRUE(spinUntil([&] { return (*group)->is_drawable(); }, 5));
    settings->setUpdateFeed("");
    EXPECT_TRUE(spinUntil([&] { return !(*group)->is_drawable(); }, 5));
    preferences.close();
}

// The whole primary menu, item by item, with a recent folder and the update check offered.
TEST_F(ShellWindow, primaryMenuHoldsEveryItemInItsPlace) {
    settings->setUpdateFeed("https://example.org/latest.ini");
    std::string shown = describe(G_MENU_MODEL(menu.model->gobj()));
    // The temporary folder's path differs from run to run, so each occurrence becomes TEMP. The
    // search restarts from the beginning each time and ends because the replacement does not hold
    // the path.
    for (size_t at = shown.find(folder.path()); at != std::string::npos; at = shown.find(folder.path())) {
        shown.replace(at, folder.path().size(), "TEMP");
    }
    // The raw string starts with a line break right after its opening bracket, hence the one put
    // in front here. The recent folder in it is the book that SetUp opened, its path held as a
    // byte string.
    EXPECT_EQ("\n" + shown, R"(
-
  section:
    - label='File'
      submenu:
        -
          section:
            - action='app.open-folder' label='Open Folder…'
            - label='Open Recent'
              submenu:
                -
                  section:
                    - action='app.open-recent' label='book' target=b'TEMP/book'
                -
                  section:
                    - action='app.clear-recent' label='Clear Menu'
            - action='app.new-file' label='New Markdown File'
        -
          section:
            - action='app.save' label='Save'
            - action='app.show-in-files' label='Show in Files'
        -
          section:
            - action='win.export-book' label='Export Book…'
    - label='View'
      submenu:
        -
          section:
            - action='app.view-mode' label='Write' target='write'
            - action='app.view-mode' label='Split' target='split'
            - action='app.view-mode' label='Preview' target='preview'
        -
          section:
            - action='app.preview-scope' label='Preview the Chapter' target='chapter'
            - action='app.preview-scope' label='Preview the Book' target='book'
            - action='win.outline' label='Outline'
        -
          section:
            - label='Theme'
              submenu:
                - action='app.theme' label='System' target='system'
                - action='app.theme' label='Light' target='light'
                - action='app.theme' label='Paper' target='paper'
                - action='app.theme' label='Sepia' target='sepia'
                - action='app.theme' label='Dark' target='dark'
        -
          section:
            - action='app.distraction-free' label='Toggle Distraction-free'
            - label='Font'
              submenu:
                - action='app.font-family' label='Quattro' target='quattro'
                - action='app.font-family' label='Duo' target='duo'
                - action='app.font-family' label='iA Mono' target='iaMono'
                - action='app.font-family' label='Monospace' target='mono'
                - action='app.font-family' label='System' target='sans'
                - action='app.font-family' label='Lato' target='lato'
                - action='app.font-family' label='Serif' target='serif'
                - action='app.font-family' label='Charter' target='charter'
                - action='app.font-family' label='Georgia' target='georgia'
        -
          section:
            - action='app.focus-mode' label='Focus Mode'
            - action='app.typewriter' label='Typewriter Scrolling'
            - action='app.hide-syntax' label='Hide Markdown Syntax'
            - action='app.keep-line-breaks' label='Keep Line Breaks in Preview'
            - action='app.show-status-bar' label='Show Quiet Bar'
        -
          section:
            - action='app.bigger-text' label='Bigger Text'
            - action='app.smaller-text' label='Smaller Text'
            - action='app.default-text-size' label='Default Text Size'
    - label='Format'
      submenu:
        - action='editor.bold' label='Bold'
        - action='editor.italic' label='Italic'
        - action='editor.code' label='Inline Code'
    - label='Help'
      submenu:
        - action='app.welcome' label='Welcome to scrivlet'
-
  section:
    - action='app.preferences' label='Preferences'
    - action='app.shortcuts' label='Keyboard Shortcuts'
    - action='app.check-for-updates' label='Check for Updates…'
    - action='app.about' label='About scrivlet'
-
  section:
    - action='app.quit' label='Quit'
)");
}

// Each item's label and its detailed action ("app.view-mode::write"), submenus and sections included.
void collectActions(GMenuModel* menu, std::map<std::string, std::string>& byLabel) {
    for (int i = 0; i < g_menu_model_get_n_items(menu); ++i) {
        char* label = nullptr;
        char* action = nullptr;
        if (g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label) &&
            g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
            std::string detailed = action;
            char* target = nullptr;
            // Only string targets are added. A recent folder's target is a byte string, does not
            // match the format and leaves the plain action name: app.theme::dark on the one hand,
            // app.open-recent on the other.
            if (g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_TARGET, "s", &target)) {
                detailed += std::string("::") + target;
                g_free(target);
            }
            // A label that comes twice keeps its last action: System stands under Theme and then
            // under Font, and ends as app.font-family::sans.
            byLabel[label] = detailed;
        }
        g_free(label);
        g_free(action);
        for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
            if (GMenuModel* inner = g_menu_model_get_item_link(menu, i, link)) {
                collectActions(inner, byLabel);
                g_object_unref(inner);
            }
        }
    }
}

// The open menu shows beside each item the key the application installed from the shortcut table,
// and no key where the table has none; the menu itself names no keys.
TEST_F(ShellWindow, primaryMenuShowsTheKeysOfTheShortcutTable) {
    std::vector<Gtk::MenuButton*> buttons;
    collect(window->headerBar(), buttons);
    const auto primary = std::find_if(buttons.begin(), buttons.end(),
                                      [&](Gtk::MenuButton* button) { return button->get_menu_model() == menu.model; });
    ASSERT_NE(primary, buttons.end());
    std::map<std::string, std::string> actions;
    collectActions(G_MENU_MODEL(menu.model->gobj()), actions);
    (*primary)->popup();
    ASSERT_TRUE(spinUntil([&] { return (*primary)->get_popover() && (*primary)->get_popover()->get_mapped(); }, 5));
    std::vector<Gtk::Widget*> widgets;
    collect(*(*primary)->get_popover(), widgets);
    size_t withKey = 0;
    size_t items = 0;
    for (Gtk::Widget* widget : widgets) {
        // GTK keeps this widget's type private, so it is told by its type name and read through
        // its properties. Buttons that lead to a submenu have no action, so their labels are not
        // in the map and they are not counted.
        if (std::string(G_OBJECT_TYPE_NAME(widget->gobj())) != "GtkModelButton") {
            continue;
        }
        char* text = nullptr;
        char* accel = nullptr;
        g_object_get(widget->gobj(), "text", &text, "accel", &accel, nullptr);
        const auto action = actions.find(text ? text : "");
        if (action != actions.end()) {
            ++items;
            // Both sides are compared as label text. A missing accelerator becomes an empty text,
            // so the test also fails when only one side has a key.
            const std::string shown = accel ? Shortcuts::label(accel) : "";
            EXPECT_EQ(shown, Shortcuts::labelFor(action->second)) << text;
            withKey += shown.empty() ? 0 : 1;
        }
        g_free(text);
        g_free(accel);
    }
    (*primary)->popdown();
    EXPECT_GE(items, 40u) << "every item of the menu is drawn";
    EXPECT_GE(withKey, 20u);
}

// Every tooltip in the window that names a key ("Bold (Ctrl+B)") names a key the application
// installed, and a button's own command's key where the button has a command.
TEST_F(ShellWindow, tooltipsNameTheKeysTheApplicationInstalled) {
    // Each installed key as a tooltip shows it, and the commands it reaches.
    std::map<std::string, std::set<std::string>> installed;
    // The keys are read back from the application and not from the table's own list, so the
    // tooltips are held against what is really in force. One label can lead to several commands,
    // hence the set.
    for (const auto& shortcut : Shortcuts::table()) {
        for (const auto& accelerator : app->get_accels_for_action(shortcut.action)) {
            installed[Shortcuts::label(accelerator.raw())].insert(shortcut.action);
        }
    }
    std::vector<Gtk::Widget*> widgets;
    collect(*window, widgets);
    // Ctrl, then any number of Shift and Alt, then one key, as in Ctrl+Shift+D. The minus sign is
    // an alternative of its own and not part of the bracket set, because it takes three bytes in
    // UTF-8 and the set matches single bytes.
    const std::regex key("Ctrl\\+(?:(?:Shift|Alt)\\+)*(?:\u2212|Page (?:Up|Down)|[A-Z0-9=+,?])");
    size_t named = 0;
    for (Gtk::Widget* widget : widgets) {
        const std::string tooltip = widget->get_tooltip_text();
        for (auto match = std::sregex_iterator(tooltip.begin(), tooltip.end(), key); match != std::sregex_iterator();
             ++match) {
            ++named;
            const auto found = installed.find(match->str());
            ASSERT_NE(found, installed.end()) << tooltip;
            // A widget without an action can only be checked for naming an installed key; one with
            // an action must name a key that reaches this action.
            auto* actionable = dynamic_cast<Gtk::Actionable*>(widget);
            if (actionable && !actionable->get_action_name().empty()) {
                EXPECT_EQ(found->second.count(actionable->get_action_name()), 1u) << tooltip;
            }
        }
    }
    // The view modes, distraction-free, focus, the outline and four themes at least.
    EXPECT_GE(named, 10u);
}

TEST(ShortcutsWindow, listsEveryShortcut) {
    // The description is built into objects without showing the window. Only the number of its
    // entries is compared with the table, not their keys or titles.
    auto builder = Gtk::Builder::create_from_string(AppWindows::shortcutsDescription());
    ASSERT_TRUE(builder->get_object("shortcuts"));
    size_t listed = 0;
    for (const auto& object : builder->get_objects()) {
        listed += GTK_IS_SHORTCUTS_SHORTCUT(object->gobj()) ? 1 : 0;
    }
    EXPECT_EQ(listed, Shortcuts::table().size());
}

} // namespace
} // namespace scrivlet
