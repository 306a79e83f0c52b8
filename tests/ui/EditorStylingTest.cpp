// The styled editor in a real window: hidden syntax and dimming follow the caret, a theme change
// recolours without restyling, and copying carries the Markdown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gdkmm/clipboard.h>
#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include "WebPage.h"
#include "appearance/StyleManager.h"
#include "editor/EditorPane.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::spinUntil;

class EditorStyling : public testing::Test {
protected:
    void SetUp() override {
        window.set_default_size(900, 700);
        window.set_child(pane.widget());
        window.present();
        config.hideSyntax = true;
        document = MarkdownDocument::load(folder.write("ch.md", "# Title\n\nSome **bold** words.\n\nMore.\n"), scheduler);
        pane.coordinator().update(document, config);
    }
    void TearDown() override { window.close(); }

    Glib::RefPtr<Gtk::TextBuffer> buffer() { return pane.textView().get_buffer(); }
    // Whether the character at (line, column) carries the tag of that name.
    bool hasTag(int line, int column, const std::string& name) {
        for (const auto& tag : buffer()->get_iter_at_line_offset(line, column).get_tags()) {
            if (tag->property_name().get_value().raw() == name) {
                return true;
            }
        }
        return false;
    }
    // The colour the character at (line, column) is drawn in by its colour tag.
    Gdk::RGBA foregroundAt(int line, int column) {
        for (const auto& tag : buffer()->get_iter_at_line_offset(line, column).get_tags()) {
            if (tag->property_name().get_value().raw().starts_with("fg:")) {
                return tag->property_foreground_rgba();
            }
        }
        return {};
    }

    test::TempFolder folder;
    GLibScheduler scheduler;
    Gtk::Window window;
    EditorPane pane{scheduler};
    EditorConfig config;
    std::shared_ptr<MarkdownDocument> document;
};

TEST_F(EditorStyling, hiddenMarkersReappearWhereTheCaretIs) {
    // The caret starts on the heading: its "# " shows, the bold markers further down are hidden.
    EXPECT_FALSE(hasTag(0, 0, "hidden"));
    EXPECT_TRUE(hasTag(2, 5, "hidden"));
    EXPECT_FALSE(hasTag(2, 7, "hidden")) << "the bold word itself stays";

    buffer()->place_cursor(buffer()->get_iter_at_line_offset(2, 3));
    EXPECT_TRUE(hasTag(0, 0, "hidden"));
    EXPECT_FALSE(hasTag(2, 5, "hidden"));

    // Copying carries the Markdown, markers included.
    buffer()->select_range(buffer()->get_iter_at_line(0), buffer()->get_iter_at_line(3));
    pane.textView().activate_action("clipboard.copy");
    std::string copied;
    pane.textView().get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = pane.textView().get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(spinUntil([&] { return !copied.empty(); }, 5));
    EXPECT_EQ(copied, "# Title\n\nSome **bold** words.\n");
}

TEST_F(EditorStyling, typing_isStyledAndReachesTheDocument) {
    buffer()->place_cursor(buffer()->get_iter_at_line(4));
    buffer()->insert_interactive_at_cursor("## Late", true);
    EXPECT_FALSE(hasTag(4, 0, "hidden")) << "the caret's line shows its markers";
    EXPECT_EQ(foregroundAt(4, 0), StyleManager::resolve(Palette::color(ColorField::syntax)));
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(document->text(), "# Title\n\nSome **bold** words.\n\n## LateMore.\n");
}

// How many pixels of the text view, drawn as it would be now, are within a hair of `color`, in the
// box from (x, y), `width` by `height`, in the view's coordinates.
int pixelsOfColor(Gtk::Widget& view, const Gdk::RGBA& color, int x, int y, int width, int height) {
    GdkPaintable* paintable = gtk_widget_paintable_new(view.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, view.get_width(), view.get_height());
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) { // nothing drawn
        g_object_unref(paintable);
        return 0;
    }
    GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(view.get_native()->gobj()), node, nullptr);
    const int stride = gdk_texture_get_width(texture) * 4;
    std::vector<guchar> data(static_cast<size_t>(stride) * gdk_texture_get_height(texture));
    gdk_texture_download(texture, data.data(), stride);
    int count = 0;
    for (int row = std::max(y, 0); row < std::min(y + height, gdk_texture_get_height(texture)); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, gdk_texture_get_width(texture)); ++column) {
            const guchar* p = &data[static_cast<size_t>(row) * stride + column * 4]; // B, G, R, A
            auto near = [](guchar value, float wanted) { return std::abs(value / 255.0f - wanted) < 0.03f; };
            count += near(p[2], color.get_red()) && near(p[1], color.get_green()) && near(p[0], color.get_blue()) ? 1 : 0;
        }
    }
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
    return count;
}

TEST_F(EditorStyling, caret_isDrawnByTheViewInTheAccentColour_onlyWithTheFocusAndNoSelection) {
    Gtk::TextView& view = pane.textView();
    // Drawn only once the window is on the screen with a renderer of its own; a busy machine
    // gives the focus first.
    ASSERT_TRUE(spinUntil(
        [&] { return view.get_mapped() && view.get_width() > 0 && gtk_native_get_renderer(view.get_native()->gobj()); },
        10));
    view.grab_focus();
    ASSERT_TRUE(spinUntil([&] { return view.has_focus(); }, 5));
    buffer()->place_cursor(buffer()->get_iter_at_line_offset(4, 2));
    const Gdk::RGBA accent = StyleManager::resolve(Palette::color(ColorField::accent));
    // How much of the caret's column, where GTK puts the caret, is in the accent colour.
    auto caretShare = [&] {
        // Laid out again where it is now (it may just have moved to another parent), then one
        // frame more.
        spinUntil([&] { return view.get_mapped() && view.get_width() > 0 && view.get_native(); }, 10);
        int frames = 0;
        const guint tick = view.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            ++frames;
            return true;
        });
        spinUntil([&] { return frames >= 2; }, 10);
        view.remove_tick_callback(tick);
        Gdk::Rectangle caret;
        view.get_iter_location(buffer()->get_insert()->get_iter(), caret);
        int x = 0;
        int y = 0;
        view.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, caret.get_x(), caret.get_y(), x, y);
        return pixelsOfColor(view, accent, x - 3, y, 7, caret.get_height()) / static_cast<double>(caret.get_height());
    };
    EXPECT_GE(caretShare(), 0.6) << "a caret in the accent colour where GTK puts it";

    // A selection has no caret; nor has a view without the focus.
    buffer()->select_range(buffer()->get_iter_at_line_offset(4, 2), buffer()->get_iter_at_line_offset(4, 4));
    EXPECT_EQ(caretShare(), 0);
    buffer()->place_cursor(buffer()->get_iter_at_line_offset(4, 2));
    EXPECT_GE(caretShare(), 0.6);
    Gtk::Entry elsewhere;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    window.unset_child();
    box->append(elsewhere);
    box->append(pane.widget());
    pane.widget().set_vexpand(true);
    window.set_child(*box);
    elsewhere.grab_focus();
    ASSERT_TRUE(spinUntil([&] { return !view.has_focus(); }, 5));
    EXPECT_EQ(caretShare(), 0);
    box->remove(elsewhere);
}

TEST_F(EditorStyling, dimmingFollowsTheCaretAndThemesRecolour) {
    config.focusMode = true;
    pane.coordinator().update(document, config);
    EXPECT_FALSE(hasTag(0, 2, "dim"));
    EXPECT_TRUE(hasTag(2, 2, "dim"));
    buffer()->place_cursor(buffer()->get_iter_at_line_offset(2, 1));
    EXPECT_TRUE(hasTag(0, 2, "dim"));
    EXPECT_FALSE(hasTag(2, 2, "dim"));

    // The theme changes the tags' colours; nothing is restyled.
    const Gdk::RGBA lightSyntax = foregroundAt(2, 5);
    config.theme = AppTheme::dark;
    pane.coordinator().update(document, config);
    EXPECT_NE(foregroundAt(2, 5), lightSyntax);
    EXPECT_EQ(foregroundAt(2, 5), StyleManager::resolve(Palette::color(ColorField::syntax)));
}

TEST_F(EditorStyling, findBar_findsHiddenSyntaxStepsAndReplacesInOneUndoStep) {
    FindBar& find = pane.findBar();
    find.open(true);
    find.setQuery("**");
    EXPECT_TRUE(spinUntil([&] { return find.engine().matches().size() == 2; }, 5)) << "hidden markers are found";

    // The search starts at the caret.
    buffer()->place_cursor(buffer()->begin());
    find.setQuery("o");
    ASSERT_TRUE(spinUntil([&] { return find.engine().matches().size() == 4; }, 5));
    EXPECT_EQ(find.countText(), "1 of 4");
    find.next();
    EXPECT_EQ(find.countText(), "2 of 4");
    find.previous();
    find.previous();
    EXPECT_EQ(find.countText(), "4 of 4") << "wraps around";

    find.setReplacement("0");
    find.replaceAll();
    EXPECT_EQ(buffer()->get_text(), "# Title\n\nS0me **b0ld** w0rds.\n\nM0re.\n");
    buffer()->undo();
    EXPECT_EQ(buffer()->get_text(), "# Title\n\nSome **bold** words.\n\nMore.\n");
    find.close();
    EXPECT_FALSE(find.isOpen());
}

// The context menu of a misspelt word, as the right click or the menu key opens it.
TEST_F(EditorStyling, spellingMenu_offersSuggestionsAndReplacesInOneUndoStep) {
    const std::string text = "The lamp glowd all night.\n";
    document = MarkdownDocument::load(folder.write("spelt.md", text), scheduler);
    pane.coordinator().update(document, config);
    ASSERT_TRUE(spinUntil([&] { return hasTag(0, 10, "misspelt"); }, 20)) << "the dictionary loads and checks";
    EXPECT_FALSE(hasTag(0, 5, "misspelt"));

    auto& view = pane.textView();
    pane.textSystem().prepareSpellingMenu(10);
    auto menu = view.get_extra_menu();
    ASSERT_TRUE(menu);
    std::vector<std::string> labels;
    for (int section = 0; section < menu->get_n_items(); ++section) {
        auto items = menu->get_item_link(section, Gio::MenuModel::Link::SECTION);
        for (int i = 0; items && i < items->get_n_items(); ++i) {
            const auto label = items->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VariantType("s"));
            labels.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get());
        }
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "glowed"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Add to Dictionary"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Ignore"), labels.end());

    // The view's own menu opens with the choices in it.
    view.grab_focus();
    view.activate_action("menu.popup");
    auto popoverShown = [&] {
        for (auto* child = view.get_first_child(); child; child = child->get_next_sibling()) {
            if (GTK_IS_POPOVER_MENU(child->gobj()) && child->get_visible()) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(spinUntil(popoverShown, 5));
    view.activate_action("spell.replace", Glib::Variant<Glib::ustring>::create("glowed"));
    // Chosen by hand, the item leaves the menu open: closed here, so its keyboard grab ends.
    for (auto* child = view.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* popover = dynamic_cast<Gtk::Popover*>(child)) {
            popover->popdown();
        }
    }
    EXPECT_EQ(std::string(buffer()->get_text()), "The lamp glowed all night.\n");
    EXPECT_TRUE(spinUntil([&] { return !hasTag(0, 10, "misspelt"); }, 5));
    buffer()->undo();
    EXPECT_EQ(std::string(buffer()->get_text()), text);

    // A word spelt right takes the choices out again; "Ignore" clears the word for now.
    pane.textSystem().prepareSpellingMenu(5);
    EXPECT_FALSE(view.get_extra_menu());
    pane.textSystem().prepareSpellingMenu(10);
    view.activate_action("spell.ignore");
    EXPECT_TRUE(spinUntil([&] { return !hasTag(0, 10, "misspelt"); }, 5));
}

} // namespace
} // namespace scrivlet
