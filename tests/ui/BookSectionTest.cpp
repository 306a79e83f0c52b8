// The Book section and moving through the book, in the default window with the sidebar, on a real
// display: keys are real input (XTEST, through xdotool).

#include <gtest/gtest.h>

#include <cstdlib>

#include <gtkmm/application.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>

#include "WebPage.h"
#include "app/AppCommands.h"
#include "window/MainWindow.h"
#include "support/TempFolder.h"
#include "window/Shortcuts.h"

// From GDK's X11 backend, declared here so that Xlib's macros stay out of the C++ headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace scrivlet {
namespace {

using test::spinUntil;

// The first descendant of type T that `accept` takes.
template <typename T>
T* findChild(
    Gtk::Widget& root, const std::function<bool(T&)>& accept = [](T&) { return true; }) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* match = dynamic_cast<T*>(child); match && accept(*match)) {
            return match;
        }
        if (auto* inner = findChild<T>(*child, accept)) {
            return inner;
        }
    }
    return nullptr;
}

class BookSectionTest : public testing::Test {
  protected:
    // A Book.txt as a writer keeps it: a comment, a directive, a blank line and Windows line ends.
    static constexpr const char* manifest =
        "%% The novel\r\n{mainmatter}\r\none.md\r\n\r\ntwo.md\r\nthree.md\r\n";

    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setFlag(Settings::Key::checkSpelling, false);
        app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
        ASSERT_TRUE(app);
        if (!app->is_registered()) {
            app->register_application();
        }
        for (const auto& shortcut : Shortcuts::table()) {
            app->set_accels_for_action(shortcut.action,
                                       {shortcut.accelerators.begin(), shortcut.accelerators.end()});
        }
        bookTxt = folder.write("book/Book.txt", manifest);
        one = folder.write("book/one.md", "# Arrival\n\nThe train was late.\n");
        two = folder.write("book/two.md", "# Departure\n\nShe left.\n");
        three = folder.write("book/three.md", "No heading.\n");
        workspace = Workspace::create(*settings, scheduler);
        workspace->openFolder(folder / "book");
        workspace->select(one);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        app->add_window(*window);
        window->present();
        ASSERT_TRUE(spinUntil([&] { return window->get_mapped() && window->detail().editor(); }, 10));
        list = findChild<Gtk::ListBox>(window->sidebar());
        ASSERT_TRUE(list);
        ASSERT_TRUE(spinUntil([&] { return list->get_row_at_index(2) != nullptr && list->is_drawable(); }));
        const auto xid = gdk_x11_surface_get_xid(window->get_surface()->gobj());
        // Without a window manager the keyboard goes where the X focus is set.
        xdotool("windowraise " + std::to_string(xid));
        xdotool("windowfocus --sync " + std::to_string(xid));
        ASSERT_TRUE(spinUntil([&] { return window->is_active(); }, 5)) << "the window has the keyboard";
    }
    void TearDown() override {
        app->remove_window(*window);
        window->close();
        window.reset();
    }
    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }
    // The titles the section shows, in order.
    std::vector<std::string> titles() {
        std::vector<std::string> shown;
        for (int i = 0; auto* row = list->get_row_at_index(i); ++i) {
            auto* title = findChild<Gtk::Label>(*row);
            shown.push_back(title ? std::string(title->get_text()) : "");
        }
        return shown;
    }
    bool showsLabel(const std::string& text) {
        return findChild<Gtk::Label>(window->sidebar(), [&](Gtk::Label& label) {
                   return label.is_drawable() && std::string(label.get_text()) == text;
               }) != nullptr;
    }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    Glib::RefPtr<Gtk::Application> app;
    std::unique_ptr<MainWindow> window;
    Gtk::ListBox* list = nullptr;
    std::string bookTxt;
    std::string one;
    std::string two;
    std::string three;
};

TEST_F(BookSectionTest, reorderByKeyboard_rewritesBookTxtAndUndoFromTheToastRestoresIt) {
    EXPECT_EQ(titles(), (std::vector<std::string>{"Arrival", "Departure", "three.md"}));
    list->get_row_at_index(0)->grab_focus();
    xdotool("key alt+Down");
    ASSERT_TRUE(spinUntil([&] { return test::readFile(bookTxt) != manifest; }));
    EXPECT_EQ(test::readFile(bookTxt),
              "%% The novel\r\n{mainmatter}\r\n\r\ntwo.md\r\none.md\r\nthree.md\r\n");
    ASSERT_TRUE(spinUntil([&] {
        return titles() == std::vector<std::string>{"Departure", "Arrival", "three.md"};
    }));
    // The moved chapter keeps the keyboard: moving it again takes it further.
    ASSERT_TRUE(spinUntil([&] { return list->get_row_at_index(1)->has_focus(); }));

    auto* undo = findChild<Gtk::Button>(*window, [](Gtk::Button& button) {
        return button.is_drawable() && std::string(button.get_label()) == "Undo";
    });
    ASSERT_TRUE(undo) << "the toast offers to undo the move";
    g_signal_emit_by_name(undo->gobj(), "clicked");
    ASSERT_TRUE(spinUntil([&] { return test::readFile(bookTxt) == manifest; }));
    ASSERT_TRUE(spinUntil([&] {
        return titles() == std::vector<std::string>{"Arrival", "Departure", "three.md"};
    }));
}

TEST_F(BookSectionTest, ctrlPageDownAndUp_openTheNextAndPreviousChapter) {
    window->detail().editor()->textView().grab_focus();
    xdotool("key ctrl+Page_Down");
    ASSERT_TRUE(spinUntil([&] { return workspace->selection() == two; }));
    xdotool("key ctrl+Page_Down");
    ASSERT_TRUE(spinUntil([&] { return workspace->selection() == three; }));
    EXPECT_EQ(list->get_selected_row(), list->get_row_at_index(2)) << "the section shows the open chapter";
    xdotool("key ctrl+Page_Up");
    ASSERT_TRUE(spinUntil([&] { return workspace->selection() == two; }));
}

TEST_F(BookSectionTest, aMissingEntry_showsItsWarningAndWhy) {
    folder.write("book/Book.txt", "one.md\nlost.md\ntwo.md\n");
    workspace->fileSystemChanged();
    ASSERT_TRUE(spinUntil([&] {
        return titles() == std::vector<std::string>{"Arrival", "lost.md", "Departure"};
    }));
    EXPECT_TRUE(showsLabel("no such file"));
    EXPECT_TRUE(findChild<Gtk::Image>(*list->get_row_at_index(1), [](Gtk::Image& image) {
        return image.is_drawable() && image.get_icon_name() == "dialog-warning-symbolic";
    }));
}

} // namespace
} // namespace scrivlet
