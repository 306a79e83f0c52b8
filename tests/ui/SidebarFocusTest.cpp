// Where the keyboard goes when the writer chooses in the sidebar, on a real display: clicks and
// keys are real input (XTEST, through xdotool), queued the way a quick writer makes them.

#include <gtest/gtest.h>

#include <cstdlib>

#include <gdkmm/frameclock.h>
#include <gtkmm/application.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treeview.h>

#include "SentInput.h"
#include "WebPage.h"
#include "app/ThemeStyle.h"
#include "support/TempFolder.h"
#include "util/Paths.h"
#include "window/MainWindow.h"

// From GDK's X11 backend, declared here so that Xlib's macros stay out of the C++ headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace scrivlet {
namespace {

using test::spinUntil;

template <typename T> T* findChild(Gtk::Widget& root) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* match = dynamic_cast<T*>(child)) {
            return match;
        }
        if (auto* inner = findChild<T>(*child)) {
            return inner;
        }
    }
    return nullptr;
}

class SidebarFocus : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setFlag(Settings::Key::checkSpelling, false);
        style = std::make_unique<ThemeStyle>(*settings);
        workspace = Workspace::create(*settings, scheduler);
        app = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
        ASSERT_TRUE(app);
        if (!app->is_registered()) {
            app->register_application();
        }
        std::string chapter;
        while (chapter.size() < 300 * 1024) {
            chapter += "A paragraph of the long chapter, with *some* words and a [link](elsewhere.md).\n\n";
        }
        longChapter = folder.write("book/Long.md", chapter);
        shortChapter = folder.write("book/Short.md", "Short.\n");
        folder.write("book/part/notes.md", "Notes.\n");
        workspace->openFolder(folder / "book");
        workspace->select(shortChapter);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        app->add_window(*window);
        window->present();
        ASSERT_TRUE(spinUntil([&] { return window->get_mapped() && window->detail().editor(); }, 10));
        tree = findChild<Gtk::TreeView>(window->sidebar());
        ASSERT_TRUE(tree);
        xid = gdk_x11_surface_get_xid(window->get_surface()->gobj());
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
    // Runs xdotool and lets the app see what it did; `settle` false leaves the input queued.
    void xdotool(const std::string& arguments, bool settle = true) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
        if (settle) {
            test::handleSentInput();
        }
    }
    Gtk::TreeModel::Path rowOf(const std::string& path) {
        Gtk::TreeModel::Path found;
        tree->get_model()->foreach_iter([&](const Gtk::TreeModel::iterator& iter) {
            std::string rowPath;
            iter->get_value(2, rowPath);
            if (rowPath == path) {
                found = tree->get_model()->get_path(iter);
            }
            return !found.empty();
        });
        return found;
    }
    // A point inside the row, `x` pixels into its cell, in the coordinates of the window's X
    // surface, as xdotool's "mousemove --window" takes them.
    std::string pointOn(const Gtk::TreeModel::Path& row, int x = 30) {
        Gdk::Rectangle cell;
        tree->get_cell_area(row, *tree->get_column(0), cell);
        int widgetX = 0;
        int y = 0;
        tree->convert_bin_window_to_widget_coords(cell.get_x() + x, cell.get_y() + cell.get_height() / 2, widgetX, y);
        double inWindowX = 0;
        double inWindowY = 0;
        tree->translate_coordinates(*window, widgetX, y, inWindowX, inWindowY);
        double surfaceX = 0;
        double surfaceY = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window->gobj()), &surfaceX, &surfaceY);
        return std::to_string(static_cast<int>(inWindowX + surfaceX)) + " " +
               std::to_string(static_cast<int>(inWindowY + surfaceY));
    }
    std::string clickOn(const Gtk::TreeModel::Path& row, int x = 30) {
        return "mousemove --window " + std::to_string(xid) + " " + pointOn(row, x) + " click 1";
    }
    std::string editorText() {
        if (!window->detail().editor()) {
            return "(no editor)";
        }
        auto buffer = window->detail().editor()->textView().get_buffer();
        return buffer->get_text(buffer->begin(), buffer->end(), true);
    }
    Gtk::TextView& editorView() { return window->detail().editor()->textView(); }
    // The colour the tree draws at the far end of the row, where no text is.
    std::string rowBackground(const Gtk::TreeModel::Path& row) {
        // The row's style follows the keyboard at the tree's next frame.
        tree->queue_draw();
        const auto clock = tree->get_frame_clock();
        const gint64 frame = clock->get_frame_counter();
        spinUntil([&] { return clock->get_frame_counter() >= frame + 2; }, 5);
        Gdk::Rectangle cell;
        tree->get_cell_area(row, *tree->get_column(0), cell);
        int x = 0;
        int y = 0;
        tree->convert_bin_window_to_widget_coords(0, cell.get_y() + cell.get_height() / 2, x, y);
        x = tree->get_width() - 4;
        GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(tree->gobj()));
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, tree->get_width(), tree->get_height());
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        if (!node) { // nothing drawn
            g_object_unref(paintable);
            return "";
        }
        GdkTexture* texture =
            gsk_renderer_render_texture(gtk_native_get_renderer(tree->get_native()->gobj()), node, nullptr);
        const int stride = gdk_texture_get_width(texture) * 4;
        std::vector<guchar> data(static_cast<size_t>(stride) * gdk_texture_get_height(texture));
        gdk_texture_download(texture, data.data(), stride);
        const guchar* p = &data[static_cast<size_t>(y) * stride + x * 4]; // B, G, R, A
        const std::string color = Gdk::RGBA(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0).to_string();
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
        return color;
    }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<ThemeStyle> style;
    std::shared_ptr<Workspace> workspace;
    Glib::RefPtr<Gtk::Application> app;
    std::unique_ptr<MainWindow> window;
    Gtk::TreeView* tree = nullptr;
    std::string longChapter;
    std::string shortChapter;
    unsigned long xid = 0;
};

// A chapter opened before the window is shown (the last session's, or one named on the command
// line) has the keyboard when the window appears: the first keys go into its text, not into the
// sidebar's filter.
TEST_F(SidebarFocus, aChapterOpenedBeforeTheWindowShows_hasTheKeyboard) {
    EXPECT_TRUE(editorView().has_focus());
    xdotool("type --delay 0 Hi");
    EXPECT_TRUE(spinUntil([&] { return editorText() == "HiShort.\n"; }, 5)) << editorText();
}

// Typing right after clicking a long chapter: the keys were queued before the app even saw the
// click, and they all arrive in the chapter's text.
TEST_F(SidebarFocus, typingRightAfterClickingAChapter_goesIntoItsText) {
    const auto row = rowOf(longChapter);
    ASSERT_FALSE(row.empty());
    xdotool(clickOn(row) + " type --delay 0 Hello", false);
    ASSERT_TRUE(spinUntil([&] { return workspace->selection() == longChapter && editorText().starts_with("Hello"); }, 20))
        << editorText().substr(0, 40);
    EXPECT_TRUE(editorView().has_focus());
    EXPECT_TRUE(editorText().starts_with("HelloA paragraph"));
}

// Delete does what the widget with the keyboard shows: after a click on a file the editor has it
// (with its caret) and the row's selection is drawn inactive, so Delete edits the text; after a
// click on a folder the tree keeps it, and Delete moves the folder to the trash.
TEST_F(SidebarFocus, deleteActsOnWhatHasTheKeyboard) {
    const auto shortRow = rowOf(shortChapter);
    xdotool(clickOn(rowOf(folder / "book/part")));
    ASSERT_TRUE(tree->has_focus());
    const std::string focusedSelection = rowBackground(rowOf(folder / "book/part"));

    xdotool(clickOn(shortRow));
    ASSERT_TRUE(spinUntil([&] { return editorView().has_focus(); }, 5));
    EXPECT_NE(rowBackground(shortRow), focusedSelection) << "the selection shows the keyboard is elsewhere";
    xdotool("key Delete");
    EXPECT_TRUE(spinUntil([&] { return editorText() == "hort.\n"; }, 5)) << editorText();
    EXPECT_TRUE(util::exists(shortChapter));

    xdotool(clickOn(rowOf(folder / "book/part")));
    EXPECT_TRUE(tree->has_focus());
    xdotool("key Delete");
    EXPECT_TRUE(spinUntil([&] { return !util::exists(folder / "book/part"); }, 5));
    EXPECT_EQ(editorText(), "hort.\n");
}

// Browsing with the arrow keys opens each file and keeps the keyboard in the tree; Return hands it
// to the editor; letters typed in the tree go into the filter.
TEST_F(SidebarFocus, arrowKeysBrowseInTheTreeAndReturnGoesToTheText) {
    xdotool(clickOn(rowOf(folder / "book/part")));
    ASSERT_TRUE(tree->has_focus());
    xdotool("key Down");
    ASSERT_TRUE(spinUntil([&] { return workspace->selection() == longChapter; }, 10));
    EXPECT_TRUE(tree->has_focus());
    xdotool("key Down");
    ASSERT_TRUE(spinUntil([&] { return workspace->selection() == shortChapter; }, 10));
    EXPECT_TRUE(tree->has_focus());
    xdotool("key Return");
    EXPECT_TRUE(spinUntil([&] { return editorView().has_focus(); }, 5));

    // Away from the first click: a quick browse would make the two a double click.
    xdotool(clickOn(rowOf(folder / "book/part"), 60));
    ASSERT_TRUE(tree->has_focus());
    xdotool("type --delay 20 sho");
    auto* filter = findChild<Gtk::SearchEntry>(window->sidebar());
    ASSERT_TRUE(filter);
    EXPECT_TRUE(spinUntil([&] { return std::string(filter->get_text()) == "sho"; }, 5)) << filter->get_text();
    EXPECT_EQ(editorText(), "Short.\n");
}

} // namespace
} // namespace scrivlet
