// Where the editor draws things in the main window as the writer has it: the default size with
// the sidebar shown, at the end of a chapter longer than the window. Positions are the drawn
// ones, in the text view's own coordinates, after the view has laid the text out.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerkey.h>

#include "WebPage.h"
#include "app/ThemeStyle.h"
#include "appearance/Palette.h"
#include "appearance/StyleManager.h"
#include "support/TempFolder.h"
#include "window/MainWindow.h"

namespace scrivlet {
namespace {

using test::spinUntil;

// A chapter of wrapping paragraphs, far longer than the window.
std::string longChapter(int paragraphs = 120) {
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        text += "Paragraph " + std::to_string(i) +
                " of the chapter, which runs on for a while so that it wraps onto a second line.\n\n";
    }
    return text;
}

class EditorLayout : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        // The app's look, the text's font and colours, as the application sets it once for good.
        static const std::shared_ptr<Settings> lookSettings = Settings::open(true);
        static ThemeStyle look(*lookSettings);
        workspace = Workspace::create(*settings, scheduler);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        window->present();
    }
    void TearDown() override {
        window->close();
        window.reset();
    }

    // Opens `text` as a chapter in `mode` and waits until the editor has laid it out.
    EditorPane& open(const std::string& text, ViewMode mode = ViewMode::write, const std::string& name = "ch.md") {
        settings->setViewMode(mode);
        workspace->openFolder(folder.path());
        workspace->select(folder.write(name, text));
        EditorPane* editor = window->detail().editor();
        EXPECT_TRUE(editor);
        view().grab_focus();
        EXPECT_TRUE(spinUntil([&] { return view().has_focus() && view().get_height() > 0; }, 5));
        if (mode == ViewMode::split) {
            EXPECT_TRUE(spinUntil([&] { return window->detail().preview()->coordinator().pageReady(); }, 20));
        }
        // The window is laid out when the view's size has stopped changing.
        int width = 0;
        int height = 0;
        int still = 0;
        spinUntil(
            [&] {
                settle(1);
                still = view().get_width() == width && view().get_height() == height ? still + 1 : 0;
                width = view().get_width();
                height = view().get_height();
                return still >= 5;
            },
            10);
        return *editor;
    }
    EditorTextView& view() { return window->detail().editor()->textView(); }
    Glib::RefPtr<Gtk::TextBuffer> buffer() { return view().get_buffer(); }
    std::string text() { return buffer()->get_text(true); }

    // Lets the view draw `frames` more frames (it lays out and scrolls before each).
    void settle(int frames = 4) {
        int drawn = 0;
        const guint tick = view().add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            ++drawn;
            return true;
        });
        spinUntil([&] { return drawn >= frames; }, 10);
        view().remove_tick_callback(tick);
    }
    // Waits until the view has stopped scrolling (the split view's preview may still move it)
    // with the caret in view.
    void waitUntilStill() {
        double last = -1;
        int still = 0;
        ASSERT_TRUE(spinUntil(
            [&] {
                settle(1);
                const double value = view().get_vadjustment()->get_value();
                still = value == last ? still + 1 : 0;
                last = value;
                return still >= 3 && caret().get_y() >= 0 && caret().get_y() < view().get_height();
            },
            10))
            << "caret at " << caret().get_y() << " in a view " << view().get_height() << " high" << scrollState();
    }
    // The view's scroll offset and extent, for a failure's message.
    std::string scrollState() {
        const auto adjustment = view().get_vadjustment();
        Gdk::Rectangle end;
        view().get_iter_location(buffer()->end(), end);
        return " (scrolled " + std::to_string(adjustment->get_value()) + " of " + std::to_string(adjustment->get_upper()) +
               ", page " + std::to_string(adjustment->get_page_size()) + ", the text's end at " +
               std::to_string(end.get_y()) + ")";
    }
    // A key binding of the text view, as Ctrl+End, Page Down or an arrow key runs it.
    void moveCursor(GtkMovementStep step, int count) {
        g_signal_emit_by_name(view().gobj(), "move-cursor", step, count, FALSE);
        settle();
    }
    // Typed as GTK types a committed character: one user action at the caret, then the caret
    // kept on screen.
    void type(const std::string& typed) {
        for (gunichar c : Glib::ustring(typed)) {
            buffer()->begin_user_action();
            buffer()->insert_interactive_at_cursor(Glib::ustring(1, c), true);
            buffer()->end_user_action();
            gtk_text_view_scroll_mark_onscreen(view().gobj(), buffer()->get_insert()->gobj());
            settle(2);
        }
    }
    // A key press as the view's own key handling sees it; true when something handled it.
    bool press(guint key) {
        GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view().gobj()));
        gboolean handled = false;
        for (guint i = 0; i < g_list_model_get_n_items(controllers) && !handled; ++i) {
            auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
            if (GTK_IS_EVENT_CONTROLLER_KEY(controller) &&
                gtk_event_controller_get_propagation_phase(controller) == GTK_PHASE_CAPTURE) {
                g_signal_emit_by_name(controller, "key-pressed", key, 0u, GdkModifierType(0), &handled);
            }
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        settle();
        return handled;
    }
    // Whether the pixel at (x, y) of the view, as drawn now, is within a hair of `color`.
    std::function<bool(int, int)> pixelsOf(const Gdk::RGBA& color) {
        GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(view().gobj()));
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, view().get_width(), view().get_height());
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        if (!node) { // nothing drawn: no pixel is of any colour
            g_object_unref(paintable);
            return [](int, int) { return false; };
        }
        GdkTexture* texture =
            gsk_renderer_render_texture(gtk_native_get_renderer(view().get_native()->gobj()), node, nullptr);
        const int width = gdk_texture_get_width(texture);
        const int height = gdk_texture_get_height(texture);
        auto data = std::make_shared<std::vector<guchar>>(static_cast<size_t>(width) * height * 4);
        gdk_texture_download(texture, data->data(), static_cast<size_t>(width) * 4);
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
        return [=](int x, int y) {
            if (x < 0 || y < 0 || x >= width || y >= height) {
                return false;
            }
            const guchar* p = &(*data)[(static_cast<size_t>(y) * width + x) * 4]; // B, G, R, A
            auto near = [](guchar value, float wanted) { return std::abs(value / 255.0f - wanted) < 0.02f; };
            return near(p[2], color.get_red()) && near(p[1], color.get_green()) && near(p[0], color.get_blue());
        };
    }
    // Where the character at `iter` is drawn, in the view's coordinates.
    Gdk::Rectangle drawnAt(const Gtk::TextIter& iter) {
        Gdk::Rectangle at;
        view().get_iter_location(iter, at);
        int x = 0;
        int y = 0;
        view().buffer_to_window_coords(Gtk::TextWindowType::WIDGET, at.get_x(), at.get_y(), x, y);
        return {x, y, at.get_width(), at.get_height()};
    }
    // The height of the line that holds `iter`, its spacing included.
    int lineHeight(const Gtk::TextIter& iter) {
        int y = 0;
        int height = 0;
        view().get_line_yrange(iter, y, height);
        return height;
    }
    // The caret as the view draws it, in the view's coordinates.
    Gdk::Rectangle caret() {
        GdkRectangle strong;
        gtk_text_view_get_cursor_locations(view().gobj(), nullptr, &strong, nullptr);
        int x = 0;
        int y = 0;
        view().buffer_to_window_coords(Gtk::TextWindowType::WIDGET, strong.x, strong.y, x, y);
        return {x, y, strong.width, strong.height};
    }
    // How far the middle of the caret's line is from the middle of the view.
    double offCentre() {
        const Gdk::Rectangle at = caret();
        return at.get_y() + at.get_height() / 2.0 - view().get_height() / 2.0;
    }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EditorLayout, slashMenu_worksOnTheLastLineOfALongChapter_inEveryModeWithAnEditor) {
    for (ViewMode mode : {ViewMode::write, ViewMode::split}) {
        SCOPED_TRACE(std::string(displayName(mode)));
        EditorPane& editor = open(longChapter(), mode, std::string(displayName(mode)) + ".md");
        moveCursor(GTK_MOVEMENT_BUFFER_ENDS, 1);
        waitUntilStill();
        const int lastLine = buffer()->get_line_count() - 1;
        ASSERT_EQ(buffer()->get_insert()->get_iter().get_line(), lastLine);
        const int emptyHeight = lineHeight(buffer()->end());
        const int yBefore = drawnAt(buffer()->get_iter_at_line(lastLine)).get_y();

        type("/");
        EXPECT_EQ(lineHeight(buffer()->get_iter_at_line(lastLine)), emptyHeight)
            << "the first character on the empty last line leaves its height as it was";
        EXPECT_EQ(drawnAt(buffer()->get_iter_at_line(lastLine)).get_y(), yBefore) << "the line stays where it was";
        ASSERT_TRUE(editor.coordinator().slash().isOpen());
        type("heading 1");
        ASSERT_TRUE(editor.coordinator().slash().isOpen());
        Gtk::Popover& popover = editor.slashPanel().popover();
        EXPECT_TRUE(spinUntil([&] { return popover.get_mapped(); }, 5));
        // Next to the slash, where it is drawn now.
        Gdk::Rectangle pointing;
        ASSERT_TRUE(popover.get_pointing_to(pointing));
        const Gdk::Rectangle slash = drawnAt(buffer()->get_iter_at_line(lastLine));
        EXPECT_EQ(pointing.get_x(), slash.get_x() - 6);
        EXPECT_EQ(pointing.get_y(), slash.get_y());
        EXPECT_TRUE(press(GDK_KEY_Return));
        EXPECT_TRUE(text().ends_with("line.\n\n# ")) << text().substr(text().size() - 40);
    }
}

// A quick writer types on before the view has glided down to the caret after Ctrl+End: the slash
// is drawn below the view for a few frames, and the menu waits for the view rather than closing.
TEST_F(EditorLayout, slashMenu_staysOpenWhileTheViewGlidesDownToTheCaret) {
    EditorPane& editor = open(longChapter());
    g_signal_emit_by_name(view().gobj(), "move-cursor", GTK_MOVEMENT_BUFFER_ENDS, 1, FALSE);
    type("\n\n/heading 1");
    ASSERT_TRUE(editor.coordinator().slash().isOpen());
    EXPECT_TRUE(spinUntil([&] { return editor.slashPanel().popover().get_mapped(); }, 5));
    EXPECT_TRUE(press(GDK_KEY_Return));
    EXPECT_TRUE(text().ends_with("line.\n\n\n\n# ")) << text().substr(text().size() - 40);
}

// On a busy machine GTK lays out lines above the view while it glides down after Ctrl+End, and
// keeping its top paragraph in place ends the glide where it is. The view still reaches the caret.
TEST_F(EditorLayout, ctrlEnd_reachesTheCaretWhenTheGlideIsCutShort) {
    open(longChapter());
    const auto adjustment = view().get_vadjustment();
    g_signal_emit_by_name(view().gobj(), "move-cursor", GTK_MOVEMENT_BUFFER_ENDS, 1, FALSE);
    ASSERT_TRUE(spinUntil([&] {
        settle(1);
        return adjustment->get_value() > 0;
    })) << "the view sets out for the caret";
    adjustment->set_value(adjustment->get_value()); // what GTK does when it keeps its top paragraph
    ASSERT_GT(caret().get_y(), view().get_height()) << "the glide ended short of the caret";
    waitUntilStill();
}

TEST_F(EditorLayout, slashMenu_followsSmallScrollsAndClosesWhenTheSlashLeavesTheView) {
    EditorPane& editor = open(longChapter());
    moveCursor(GTK_MOVEMENT_BUFFER_ENDS, 1);
    waitUntilStill();
    type("/he");
    ASSERT_TRUE(editor.coordinator().slash().isOpen());
    Gtk::Popover& popover = editor.slashPanel().popover();
    ASSERT_TRUE(spinUntil([&] { return popover.get_mapped(); }, 5));
    const int lastLine = buffer()->get_line_count() - 1;
    auto adjustment = view().get_vadjustment();

    // A few pixels: the menu stays and moves with its slash.
    ASSERT_GE(adjustment->get_upper() - adjustment->get_page_size() - adjustment->get_value(), 20);
    adjustment->set_value(adjustment->get_value() + 20);
    settle();
    ASSERT_TRUE(editor.coordinator().slash().isOpen());
    Gdk::Rectangle pointing;
    ASSERT_TRUE(popover.get_pointing_to(pointing));
    EXPECT_EQ(pointing.get_y(), drawnAt(buffer()->get_iter_at_line(lastLine)).get_y());

    // Out of view: it closes, and the slash stays as typed.
    adjustment->set_value(adjustment->get_value() - view().get_height());
    settle();
    EXPECT_FALSE(editor.coordinator().slash().isOpen());
    EXPECT_TRUE(spinUntil([&] { return !popover.get_visible(); }, 5));
    EXPECT_TRUE(text().ends_with("\n/he"));
}

// Ctrl+End and at once Split: the text wraps anew at the narrower width while the view is still
// on its way down, and the view goes on to the caret rather than keeping the old top line.
TEST_F(EditorLayout, ctrlEndThenSplit_endsWithTheCaretInView) {
    open(longChapter());
    g_signal_emit_by_name(view().gobj(), "move-cursor", GTK_MOVEMENT_BUFFER_ENDS, 1, FALSE);
    settings->setViewMode(ViewMode::split);
    waitUntilStill();
}

// Spelling is checked where the writer looks: scrolled from the top of a long chapter to its
// end, the last paragraph's misspelt word is underlined, and a paragraph the view passed over
// only once it is shown.
TEST_F(EditorLayout, spelling_underlinesTheLinesNearTheViewNotTheWholeChapter) {
    std::string chapter;
    for (int i = 0; i < 120; ++i) {
        chapter +=
            "Paragraph " + std::to_string(i) + " of the chapter, whose lamp glowd all night, runs on so that it wraps.\n\n";
    }
    open(chapter);
    // Whether the misspelt word of the paragraph on `line` is underlined.
    auto underlined = [&](int line) {
        const std::string text = buffer()->get_iter_at_line(line).get_text(buffer()->get_iter_at_line(line + 1));
        for (const auto& tag :
             buffer()->get_iter_at_line_offset(line, static_cast<int>(text.find("glowd")) + 1).get_tags()) {
            if (tag->property_name().get_value().raw() == "misspelt") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return underlined(0); }, 20)) << "the dictionary loads and checks";
    const auto adjustment = view().get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    const int lastParagraph = buffer()->get_line_count() - 3;
    ASSERT_TRUE(spinUntil([&] { return underlined(lastParagraph); }, 5));
    settle(10);
    const int middle = lastParagraph / 4 * 2; // a paragraph, not the empty line after one
    EXPECT_FALSE(underlined(middle));

    Gtk::TextIter shown = buffer()->get_iter_at_line(middle);
    view().scroll_to(shown, 0.0, 0.0, 0.5);
    EXPECT_TRUE(spinUntil([&] { return underlined(middle); }, 5));
}

// Colours come with the view: scrolled from the top of a long chapter to its end, the code spans
// there have their background before the view draws them, and one the view passed over gets it
// once shown.
TEST_F(EditorLayout, colours_arePaintedNearTheViewAndWhereItComes) {
    std::string chapter;
    // Longer than what is styled whole on opening.
    for (int i = 0; i < 400; ++i) {
        chapter += "Paragraph " + std::to_string(i) + " holds `some code` in a sentence that runs on so that it wraps.\n\n";
    }
    open(chapter);
    // Where the code span of the paragraph on `line` starts, and its background colour if it has one.
    auto span = [&](int line) { return buffer()->get_iter_at_line_offset(line, static_cast<int>(chapter.find('`'))); };
    auto background = [&](int line) -> std::optional<Gdk::RGBA> {
        Gtk::TextIter inside = span(line);
        inside.forward_chars(3);
        for (const auto& tag : inside.get_tags()) {
            if (tag->property_name().get_value().raw().starts_with("bg:")) {
                return tag->property_background_rgba().get_value();
            }
        }
        return std::nullopt;
    };
    const auto adjustment = view().get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    const int lastParagraph = buffer()->get_line_count() - 3;
    EXPECT_TRUE(background(lastParagraph)) << "no frame is drawn without them";
    settle();
    const int middle = lastParagraph / 4 * 2; // a paragraph, not the empty line after one
    EXPECT_FALSE(background(middle));

    Gtk::TextIter shown = buffer()->get_iter_at_line(middle);
    view().scroll_to(shown, 0.0, 0.0, 0.5);
    ASSERT_TRUE(spinUntil(
        [&] {
            settle(1);
            return background(middle).has_value();
        },
        5));
    settle();
    // Drawn: much of the span's box is its background's colour (the rest is its letters).
    const auto drawn = pixelsOf(*background(middle));
    Gtk::TextIter end = span(middle);
    end.forward_chars(11);
    const Gdk::Rectangle from = drawnAt(span(middle));
    const int right = drawnAt(end).get_x();
    int inColour = 0;
    int all = 0;
    for (int x = from.get_x(); x < right; ++x) {
        for (int y = from.get_y(); y < from.get_y() + from.get_height(); ++y) {
            ++all;
            inColour += drawn(x, y) ? 1 : 0;
        }
    }
    ASSERT_GT(all, 0);
    EXPECT_GT(inColour, all / 3) << inColour << " of " << all;
}

TEST_F(EditorLayout, emptyLines_haveTheHeightOfTheTextAroundThem) {
    open("One line of prose.\n\nAnother line.\n");
    const int prose = lineHeight(buffer()->get_iter_at_line(0));
    EXPECT_EQ(lineHeight(buffer()->get_iter_at_line(1)), prose);
    EXPECT_EQ(lineHeight(buffer()->end()), prose) << "the empty last line";
}

TEST_F(EditorLayout, typewriter_keepsTheCaretsLineInTheMiddle) {
    settings->setFlag(Settings::Key::typewriter, true);
    std::string chapter = longChapter();
    chapter.insert(chapter.size() / 2, "A note [TODO: check the date] here.\n\n");
    open(chapter);
    const double line = caret().get_height();

    auto expectCentred = [&](const char* after) {
        settle();
        EXPECT_LE(std::abs(offCentre()), line) << "after " << after << ": " << offCentre();
    };
    moveCursor(GTK_MOVEMENT_DISPLAY_LINES, 3);
    expectCentred("moving down");
    moveCursor(GTK_MOVEMENT_PAGES, 1);
    expectCentred("Page Down");
    buffer()->place_cursor(buffer()->get_iter_at_line(60));
    expectCentred("a click");
    window->activate_action("win.next-note");
    expectCentred("Ctrl+J");
    moveCursor(GTK_MOVEMENT_BUFFER_ENDS, 1);
    expectCentred("Ctrl+End");

    // Typing on the last line: the caret stays in the middle, the text never jumps.
    std::vector<int> tops;
    for (const char* word : {"Once ", "upon ", "a ", "time."}) {
        type(word);
        expectCentred("typing");
        tops.push_back(caret().get_y());
    }
    for (int top : tops) {
        EXPECT_EQ(top, tops.front());
    }

    window->activate_action("editor.find");
    window->detail().editor()->findBar().setQuery("Paragraph 3");
    ASSERT_TRUE(spinUntil([&] { return window->detail().editor()->findBar().engine().matches().size() > 5; }, 5));
    window->activate_action("editor.find-next");
    window->activate_action("editor.find-next");
    expectCentred("find next");
}

TEST_F(EditorLayout, listItems_startAtTheColumnEdgeAndWrapUnderTheirText) {
    const std::string items =
        "A plain paragraph at the end.\n\n"
        "    Indented prose.\n\n"
        "- A bullet item long enough to wrap onto a second line of the column, and then on to a third line, "
        "for it goes on and on about the weather.\n"
        "- [x] A finished task long enough to wrap onto a second line of the column, and then on to a third "
        "line, for it goes on about the weather.\n"
        "    - A nested item long enough to wrap onto a second line of the column, and then on to a third "
        "line, for it goes on about the weather.\n";
    open(longChapter() + items);
    moveCursor(GTK_MOVEMENT_BUFFER_ENDS, 1);
    const int plain = buffer()->get_line_count() - 8;
    const int edge = drawnAt(buffer()->get_iter_at_line(plain)).get_x();
    const int indented = drawnAt(buffer()->get_iter_at_line_offset(plain + 2, 4)).get_x();
    struct Case {
        int line;
        int marker;
        int text;
        int markerX;
    };
    for (const Case& item : {Case{plain + 4, 0, 2, edge}, Case{plain + 5, 0, 6, edge}, Case{plain + 6, 4, 6, indented}}) {
        SCOPED_TRACE(item.line);
        EXPECT_EQ(drawnAt(buffer()->get_iter_at_line_offset(item.line, item.marker)).get_x(), item.markerX);
        Gtk::TextIter wrapped = buffer()->get_iter_at_line(item.line);
        ASSERT_TRUE(view().forward_display_line(wrapped));
        ASSERT_EQ(wrapped.get_line(), item.line) << "the item wraps";
        EXPECT_NEAR(drawnAt(wrapped).get_x(), drawnAt(buffer()->get_iter_at_line_offset(item.line, item.text)).get_x(), 1)
            << "the wrapped line hangs under the item's text";
    }
}

TEST_F(EditorLayout, codeBlockTint_spansTheColumnEvenlyAfterWriteThenSplit) {
    const std::string code =
        "```\nlet a = 1;\n\nlet longer = 'a line of code long enough to wrap in the narrow column of the "
        "split view, and on and on';\n```\n";
    open(longChapter() + code);
    settings->setViewMode(ViewMode::split);
    ASSERT_TRUE(
        spinUntil([&] { return window->detail().preview() && window->detail().preview()->coordinator().pageReady(); }, 20));
    moveCursor(GTK_MOVEMENT_BUFFER_ENDS, 1);
    waitUntilStill();
    const auto tinted = pixelsOf(StyleManager::resolve(Palette::color(ColorField::codeBackground)));
    const int left = view().get_left_margin();
    const int right = view().get_width() - view().get_right_margin();
    const int first = buffer()->get_line_count() - 6;
    for (int line = first; line < first + 5; ++line) {
        SCOPED_TRACE(line);
        const Gdk::Rectangle at = drawnAt(buffer()->get_iter_at_line(line));
        const int y = at.get_y() + 2;
        EXPECT_TRUE(tinted(left, y) && tinted(right - 1, y)) << "the tint fills the column";
        EXPECT_FALSE(tinted(left - 1, y) || tinted(right, y)) << "and stops at its edges";
    }
}

} // namespace
} // namespace scrivlet
