// Export Book… on a real display: the shortcut typed with xdotool opens the dialog, Return in it
// exports the open folder's book to a complete EPUB, what was left out is said in the dialog,
// Escape closes it, and the toast says where the book went.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <adwaita.h>
#include <gtkmm/application.h>

#include "WebPage.h"
#include "app/AppCommands.h"
#include "app/PrimaryMenu.h"
#include "shortcuts/Shortcuts.h"
#include "support/TempFolder.h"
#include "updates/SoupFeedFetcher.h"
#include "window/MainWindow.h"

// From GDK's X11 backend, declared here so that Xlib's macros stay out of the C++ headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace scrivlet {
namespace {

using test::spinUntil;

void xdotool(const std::string& arguments) { ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments; }

// Gives the keyboard to `window`: without a window manager, keys go where the X focus is.
void focus(Gtk::Window& window) {
    const auto xid = std::to_string(gdk_x11_surface_get_xid(window.get_surface()->gobj()));
    xdotool("windowraise " + xid);
    xdotool("windowfocus --sync " + xid);
    ASSERT_TRUE(spinUntil([&] { return window.is_active(); }, 5)) << "the window has the keyboard";
}

// The texts of the labels below `root`, depth first.
void labelsIn(Gtk::Widget& root, std::string& texts) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
            texts += label->get_text() + "\n";
        }
        labelsIn(*child, texts);
    }
}

TEST(ExportDialog, shortcutOpensItAndReturnExportsTheBook) {
    test::TempFolder folder;
    std::filesystem::copy(std::string(SCRIVLET_TESTS_DIR) + "/data/book", folder / "book",
                          std::filesystem::copy_options::recursive);
    GLibScheduler scheduler;
    auto settings = std::make_shared<Settings>(Settings::openStore(true));
    settings->setFlag(Settings::Key::welcomeShown, true);
    settings->setFlag(Settings::Key::checkSpelling, false);
    auto workspace = Workspace::create(*settings, scheduler);
    auto app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
    ASSERT_TRUE(app);
    if (!app->is_registered()) {
        app->register_application();
    }
    MainWindow window(workspace, *settings, scheduler);
    app->add_window(window);
    Updater updater(std::make_unique<SoupFeedFetcher>(), SCRIVLET_VERSION, [] { return std::string(); });
    const auto menu = PrimaryMenu::load();
    AppCommands commands(*app, workspace, *settings, window.chrome(), updater, AppCommands::Hooks{}, menu.parts);
    for (const auto& shortcut : Shortcuts::table()) {
        app->set_accels_for_action(shortcut.action, {shortcut.accelerators.begin(), shortcut.accelerators.end()});
    }
    window.setPrimaryMenu(menu.model);
    window.bookExport().useMemoryFile(folder / "data/export.ini");
    EXPECT_FALSE(window.get_action_enabled("export-book")) << "nothing is open";
    workspace->openFolder(folder / "book");
    workspace->select(folder / "book/manuscript/preface.md");
    window.present();
    ASSERT_TRUE(spinUntil([&] { return window.get_mapped() && window.detail().editor(); }, 10));
    EXPECT_TRUE(window.get_action_enabled("export-book"));
    focus(window);

    xdotool("key ctrl+shift+e");
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* dialog = window.bookExport().dialog();
            return dialog && dialog->get_mapped();
        },
        10));
    ExportDialog& dialog = *window.bookExport().dialog();
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_EQ(dialog.get_transient_for(), &window);
    const std::string destination = folder / "out/The Book.epub";
    std::filesystem::create_directory(folder / "out");
    dialog.setDestination(destination);
    focus(dialog);
    xdotool("key Return");
    ASSERT_TRUE(spinUntil([&] { return !dialog.exporting() && !dialog.status().empty(); }, 30));
    // The book lacks a chapter its Book.txt lists: the dialog stays to say so.
    EXPECT_TRUE(dialog.get_visible());
    EXPECT_NE(dialog.status().find("The book was exported to " + destination + ", but some of it was left out"),
              std::string::npos)
        << dialog.status();
    EXPECT_NE(dialog.status().find("missing chapter.md"), std::string::npos) << dialog.status();
    xdotool("key Escape");
    EXPECT_TRUE(spinUntil([&] { return !dialog.get_visible(); }, 5));

    const auto listing = test::runProgram("/usr/bin/unzip", {"-l", destination});
    ASSERT_EQ(listing.status, 0) << listing.err;
    for (const char* entry : {"mimetype", "META-INF/container.xml", "OEBPS/package.opf", "OEBPS/text/nav.xhtml",
                              "OEBPS/text/chapter-005.xhtml", "OEBPS/images/picture-001.png"}) {
        EXPECT_NE(listing.out.find(entry), std::string::npos) << entry << "\n" << listing.out;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "out"), {}), 1);
    std::string shown;
    labelsIn(window, shown);
    EXPECT_NE(shown.find("The book was exported to " + destination), std::string::npos) << shown;
    EXPECT_NE(test::readFile(folder / "data/export.ini").find("The Book.epub"), std::string::npos);

    app->remove_window(window);
}

} // namespace
} // namespace scrivlet
