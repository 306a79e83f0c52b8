// The slash menu in a real window: typing "/" and a query shows the popover next to the slash,
// the keys reach the menu through the editor's own key handling, Return applies the selected
// command, and the keyboard focus never leaves the text view.

#include <gtest/gtest.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "WebPage.h"
#include "app/ThemeStyle.h"
#include "editor/EditorPane.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::spinUntil;

// The panel with the app's own look: its style sheet sets the rows' padding and type sizes.
class SlashMenuWindow : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        style = std::make_unique<ThemeStyle>(*settings);
        window.set_default_size(900, 700);
        window.set_child(pane.widget());
        window.present();
        document = MarkdownDocument::load(folder.write("ch.md", "Intro.\n\nThe end."), scheduler);
        pane.coordinator().update(document, config);
        pane.textView().grab_focus();
        ASSERT_TRUE(spinUntil([&] { return focusInEditor(); }, 5));
    }
    void TearDown() override {
        window.close();
        style.reset();
    }

    bool focusInEditor() { return window.get_focus() == &pane.textView(); }
    // Typed as the text view types: one user action at the caret.
    void type(const std::string& text) {
        auto buffer = pane.textView().get_buffer();
        for (const char c : text) {
            buffer->begin_user_action();
            buffer->insert_interactive_at_cursor(std::string(1, c));
            buffer->end_user_action();
            spinUntil([] { return false; }, 0.02);
            EXPECT_TRUE(focusInEditor()) << "after typing " << c;
        }
    }
    // A key press as the view's key handling sees it; true when something handled it.
    bool press(guint key) {
        GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(pane.textView().gobj()));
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
        spinUntil([] { return false; }, 0.05);
        return handled;
    }
    std::string text() { return pane.textView().get_buffer()->get_text(true); }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<ThemeStyle> style;
    Gtk::Window window;
    EditorPane pane{scheduler};
    EditorConfig config;
    std::shared_ptr<MarkdownDocument> document;
};

TEST_F(SlashMenuWindow, typedQueryAndReturnMakeAHeadingWithoutTakingTheFocus) {
    auto buffer = pane.textView().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line(2));
    type("/");
    Gtk::Popover& popover = pane.slashPanel().popover();
    ASSERT_TRUE(spinUntil([&] { return popover.get_mapped(); }, 5));
    EXPECT_TRUE(focusInEditor());
    type("heading");
    EXPECT_TRUE(popover.get_visible());
    // Below the slash's line, lined up with it.
    Gdk::Rectangle pointing;
    ASSERT_TRUE(popover.get_pointing_to(pointing));
    Gdk::Rectangle slash;
    pane.textView().get_iter_location(buffer->get_iter_at_line(2), slash);
    int x = 0;
    int y = 0;
    pane.textView().buffer_to_window_coords(Gtk::TextWindowType::WIDGET, slash.get_x(), slash.get_y(), x, y);
    EXPECT_EQ(pointing.get_x(), x - 6);
    EXPECT_EQ(pointing.get_y(), y);

    const SlashCommand& h1 = *pane.coordinator().slash().model().items().at(0);
    const SlashCommand& h2 = *pane.coordinator().slash().model().items().at(1);
    EXPECT_TRUE(pane.slashPanel().row(h1).has_css_class("selected"));
    EXPECT_TRUE(press(GDK_KEY_Down));
    EXPECT_TRUE(pane.slashPanel().row(h2).has_css_class("selected"));
    EXPECT_FALSE(pane.slashPanel().row(h1).has_css_class("selected"));
    EXPECT_TRUE(press(GDK_KEY_Up));
    EXPECT_TRUE(press(GDK_KEY_Return));
    EXPECT_EQ(text(), "Intro.\n\n# The end.");
    EXPECT_FALSE(popover.get_visible());
    EXPECT_TRUE(focusInEditor());
    EXPECT_FALSE(press(GDK_KEY_Down)) << "with the menu closed, the keys are the editor's";

    // One undo takes the command back.
    pane.textView().get_buffer()->undo();
    EXPECT_EQ(text(), "Intro.\n\n/headingThe end.");
}

// Emits a signal on the first controller of `type` that `widget` has.
template <typename... Args> void emitOn(Gtk::Widget& widget, GType type, const char* signal, Args... args) {
    GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        const bool found = G_TYPE_CHECK_INSTANCE_TYPE(controller, type);
        if (found) {
            g_signal_emit_by_name(controller, signal, args...);
        }
        g_object_unref(controller);
        if (found) {
            break;
        }
    }
    g_object_unref(controllers);
}

TEST_F(SlashMenuWindow, thePointerSelectsWhenItMovesAndAClickChooses) {
    auto buffer = pane.textView().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line(2));
    type("/q");
    Gtk::Popover& popover = pane.slashPanel().popover();
    ASSERT_TRUE(spinUntil([&] { return popover.get_mapped(); }, 5));
    const auto& items = pane.coordinator().slash().model().items();
    ASSERT_EQ(items.size(), 2u) << "Quote and Question";
    Gtk::Widget& question = pane.slashPanel().row(*items[1]);
    Gtk::Widget* scroller = popover.get_child();
    // Rows are reused: until the two-row list is laid out, the row is where the whole list had it.
    graphene_rect_t bounds;
    ASSERT_TRUE(spinUntil(
        [&] {
            return scroller->get_height() == 22 * 2 + 41 * 2 + 14 &&
                   gtk_widget_compute_bounds(question.gobj(), scroller->gobj(), &bounds) &&
                   bounds.origin.y + bounds.size.height <= static_cast<float>(scroller->get_height());
        },
        5));
    const double x = bounds.origin.x + 20;
    const double y = bounds.origin.y + bounds.size.height / 2;
    // The panel appearing under a resting pointer selects nothing; a move does.
    emitOn(*scroller, GTK_TYPE_EVENT_CONTROLLER_MOTION, "motion", x, y);
    EXPECT_EQ(pane.coordinator().slash().model().selected(), 0);
    emitOn(*scroller, GTK_TYPE_EVENT_CONTROLLER_MOTION, "motion", x + 1, y);
    EXPECT_EQ(pane.coordinator().slash().model().selected(), 1);
    EXPECT_TRUE(question.has_css_class("selected"));
    // A click on the other row chooses it, whatever is selected.
    emitOn(pane.slashPanel().row(*items[0]), GTK_TYPE_GESTURE_CLICK, "released", 1, 10.0, 10.0);
    EXPECT_EQ(text(), "Intro.\n\n> The end.");
    EXPECT_FALSE(popover.get_visible());
    EXPECT_TRUE(focusInEditor());
}

TEST_F(SlashMenuWindow, theKeyboardSelectionStaysInView) {
    auto buffer = pane.textView().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line(2));
    type("/");
    Gtk::Popover& popover = pane.slashPanel().popover();
    ASSERT_TRUE(spinUntil([&] { return popover.get_mapped(); }, 5));
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(popover.get_child());
    ASSERT_TRUE(scroller);
    auto adjustment = scroller->get_vadjustment();
    spinUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); }, 5);
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "29 rows scroll";
    // Up from the first row wraps to the last, which comes into view at the bottom edge (once the
    // list has laid out its last rows, which a busy machine may still be doing).
    press(GDK_KEY_Up);
    EXPECT_TRUE(
        spinUntil([&] { return adjustment->get_value() == adjustment->get_upper() - adjustment->get_page_size(); }, 5))
        << adjustment->get_value() << " of " << adjustment->get_upper() - adjustment->get_page_size();
    // Down wraps to the first, scrolled to the top with its heading.
    press(GDK_KEY_Down);
    EXPECT_TRUE(spinUntil([&] { return adjustment->get_value() == 0; }, 5)) << adjustment->get_value();
    // Down past the visible rows keeps each new row just in view.
    for (int i = 0; i < 12; ++i) {
        press(GDK_KEY_Down);
    }
    const SlashCommand& twelfth = *pane.coordinator().slash().model().items().at(12);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(pane.slashPanel().row(twelfth).gobj(), scroller->get_child()->gobj(), &bounds));
    // Bounds in the viewport's coordinates: what shows of the list.
    EXPECT_NEAR(bounds.origin.y + bounds.size.height, adjustment->get_page_size(), 1);
    EXPECT_GT(adjustment->get_value(), 0);
    EXPECT_TRUE(focusInEditor());
}

TEST_F(SlashMenuWindow, escapeClosesAndLeavesTheSlash) {
    auto buffer = pane.textView().get_buffer();
    buffer->place_cursor(buffer->end());
    type(" /");
    ASSERT_TRUE(spinUntil([&] { return pane.slashPanel().popover().get_mapped(); }, 5));
    EXPECT_TRUE(press(GDK_KEY_Escape));
    EXPECT_FALSE(pane.slashPanel().popover().get_visible());
    EXPECT_EQ(text(), "Intro.\n\nThe end. /");
    EXPECT_TRUE(focusInEditor());
    // Typing over a selection never opens the menu.
    buffer->select_range(buffer->get_iter_at_offset(8), buffer->get_iter_at_offset(11));
    buffer->begin_user_action();
    buffer->erase_selection(true, true);
    buffer->insert_interactive_at_cursor("/");
    buffer->end_user_action();
    EXPECT_FALSE(pane.coordinator().slash().isOpen());
}

TEST_F(SlashMenuWindow, scrollingTheEditorClosesTheMenu) {
    std::string longer;
    for (int i = 0; i < 200; ++i) {
        longer += "Paragraph " + std::to_string(i) + ".\n\n";
    }
    document = MarkdownDocument::load(folder.write("long.md", longer), scheduler);
    pane.coordinator().update(document, config);
    auto buffer = pane.textView().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line(2));
    type("/");
    ASSERT_TRUE(spinUntil([&] { return pane.slashPanel().popover().get_mapped(); }, 5));
    auto adjustment = pane.textView().get_vadjustment();
    ASSERT_TRUE(spinUntil([&] { return adjustment->get_upper() - adjustment->get_page_size() > 300; }, 5));
    ASSERT_TRUE(pane.coordinator().slash().isOpen()) << "laying the text out scrolls nothing";
    adjustment->set_value(adjustment->get_value() + 300);
    EXPECT_TRUE(spinUntil([&] { return !pane.coordinator().slash().isOpen(); }, 5)) << "the slash left the view";
    EXPECT_TRUE(spinUntil([&] { return !pane.slashPanel().popover().get_visible(); }, 5));
    EXPECT_NE(text().find("Paragraph 0.\n\n/Paragraph 1."), std::string::npos) << "the slash stays";
}

} // namespace
} // namespace scrivlet
