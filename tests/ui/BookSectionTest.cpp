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
#include "shortcuts/Shortcuts.h"
#include "support/TempFolder.h"
#include "window/MainWindow.h"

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
    static constexpr const char* manifest = "%% The novel\r\n{mainmatter}\r\none.md\r\n\r\ntwo.md\r\nthree.md\r\n";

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
            app->set_accels_for_action(shortcut.action, {shortcut.accelerators.begin(), shortcut.accelerators.end()});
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
    void xdotool(const std::string& arguments) { ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments; }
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
    EXPECT_EQ(test::readFile(bookTxt), "%% The novel\r\n{mainmatter}\r\n\r\ntwo.md\r\none.md\r\nthree.md\r\n");
    ASSERT_TRUE(spinUntil([&] { return titles() == std::vector<std::string>{"Departure", "Arrival", "three.md"}; }));
    // The moved chapter keeps the keyboard: moving it again takes it further.
    ASSERT_TRUE(spinUntil([&] { return list->get_row_at_index(1)->has_focus(); }));

    auto* undo = findChild<Gtk::Button>(
        *window, [](Gtk::Button& button) { return button.is_drawable() && std::string(button.get_label()) == "Undo"; });
    ASSERT_TRUE(undo) << "the toast offers to undo the move";
    g_signal_emit_by_name(undo->gobj(), "clicked");
    ASSERT_TRUE(spinUntil([&] { return test::readFile(bookTxt) == manifest; }));
    ASSERT_TRUE(spinUntil([&] { return titles() == std::vector<std::string>{"Arrival", "Departure", "three.md"}; }));
}

TEST_F(BookSectionTest, dragAndDrop_movesTheChapterToTheRowItIsDroppedOnAndUndoRestoresIt) {
    // The drag is driven through the section's own drag source and drop target, as GTK calls them
    // during a drag: what the first row hands to the drag, dropped in the middle of the last row.
    // (A drag synthesized with the pointer under Xvfb did not begin reliably.) The section's rows
    // are made anew each time the book is read: the drag waits for the last read's rows.
    ASSERT_TRUE(spinUntil([&] {
        auto* last = list->get_row_at_index(2);
        return !window->book().isReading() && last && last->is_drawable() && last->get_height() > 0;
    }));
    const auto controllerOf = [](Gtk::Widget& widget, GType type) -> GObject* {
        GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
        GObject* found = nullptr;
        for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
            auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
            if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)) {
                found = controller; // the row or the list keeps it
            }
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        return found;
    };
    GObject* source = controllerOf(*list->get_row_at_index(0), GTK_TYPE_DRAG_SOURCE);
    GObject* target = controllerOf(*list, GTK_TYPE_DROP_TARGET);
    ASSERT_TRUE(source && target);
    GdkContentProvider* provider = nullptr;
    g_signal_emit_by_name(source, "prepare", 10.0, 10.0, &provider);
    ASSERT_TRUE(provider) << "the row offers itself to the drag";
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    ASSERT_TRUE(gdk_content_provider_get_value(provider, &value, nullptr));
    g_object_unref(provider);
    Gtk::Widget& last = *list->get_row_at_index(2);
    graphene_point_t middle{static_cast<float>(last.get_width()) / 2, static_cast<float>(last.get_height()) / 2};
    graphene_point_t inList{};
    ASSERT_TRUE(gtk_widget_compute_point(last.gobj(), GTK_WIDGET(list->gobj()), &middle, &inList));
    gboolean dropped = false;
    g_signal_emit_by_name(target, "drop", &value, static_cast<double>(inList.x), static_cast<double>(inList.y), &dropped);
    g_value_unset(&value);
    EXPECT_TRUE(dropped);
    ASSERT_TRUE(spinUntil([&] { return test::readFile(bookTxt) != manifest; }, 10)) << "the drop reordered the book";
    EXPECT_EQ(test::readFile(bookTxt), "%% The novel\r\n{mainmatter}\r\n\r\ntwo.md\r\nthree.md\r\none.md\r\n");
    ASSERT_TRUE(spinUntil([&] { return titles() == std::vector<std::string>{"Departure", "three.md", "Arrival"}; }));

    auto* undo = findChild<Gtk::Button>(
        *window, [](Gtk::Button& button) { return button.is_drawable() && std::string(button.get_label()) == "Undo"; });
    ASSERT_TRUE(undo) << "the toast offers to undo the move";
    g_signal_emit_by_name(undo->gobj(), "clicked");
    ASSERT_TRUE(spinUntil([&] { return test::readFile(bookTxt) == manifest; }));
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
    ASSERT_TRUE(spinUntil([&] { return titles() == std::vector<std::string>{"Arrival", "lost.md", "Departure"}; }));
    EXPECT_TRUE(showsLabel("no such file"));
    EXPECT_TRUE(findChild<Gtk::Image>(*list->get_row_at_index(1), [](Gtk::Image& image) {
        return image.is_drawable() && image.get_icon_name() == "dialog-warning-symbolic";
    }));
}

} // namespace
} // namespace scrivlet
