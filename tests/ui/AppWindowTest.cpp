// The main window with a real workspace, text view and web view.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <adwaita.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "Warnings.h"
#include "WebPage.h"
#include "window/MainWindow.h"
#include "window/WindowText.h"

#include "support/TempFolder.h"
#include "util/Paths.h"
#include <gdkmm/frameclock.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/searchentry.h>

namespace scrivlet {
namespace {

using test::spinUntil;

// Builds a fresh window, workspace and settings for each test and shows the window, since many
// checks need widgets that are really mapped and drawn. Tests act through the settings, the
// workspace or the widgets, then spin the main loop until the effect can be seen.
class AppWindow : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        // Set before the window is built, so that the window finds the flag already in place.
        settings->setFlag(Settings::Key::welcomeShown, true);
        workspace = Workspace::create(*settings, scheduler);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        window->present();
    }
    void TearDown() override {
        // A test may have closed and dropped the window itself; then there is nothing left to
        // close here.
        if (window) {
            window->close();
            window.reset();
        }
    }
    // Opens the folder and the file, and waits until the preview shows the page.
    void openInSplitView(const std::string& file) {
        // The mode is chosen before the file is selected, and the preview is looked up only after
        // both. A failed ASSERT here ends this helper alone, not the test that called it.
        settings->setViewMode(ViewMode::split);
        workspace->openFolder(folder.path());
        workspace->select(file);
        ASSERT_TRUE(window->detail().preview());
        ASSERT_TRUE(spinUntil([&] { return window->detail().preview()->coordinator().pageReady(); }));
    }
    // The answer comes back as JSON text: a string keeps its quotes, as in "\"failed\"", quotes
    // inside it are escaped, and other values read as true, 1 or null. Expected values in the
    // tests are written in that form.
    std::string evalInPreview(const std::string& script) {
        return test::evaluate(WEBKIT_WEB_VIEW(window->detail().preview()->engineView().widget()), script);
    }

    // Members are destroyed in reverse order: the window goes first, then the workspace, the
    // settings and the scheduler they were given, and last the folder holding the files they
    // opened. Keep this order when adding a member.
    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<MainWindow> window;
};

// Whether a shown widget of type W below `root` passes `test`.
template <typename W, typename Test> bool showsWidget(Gtk::Widget& root, const Test& test) {
    // Walks the tree depth first and tests the widgets below `root`, not `root` itself. A child
    // that has the wrong type or fails `test` is still searched, because the match may sit deeper
    // inside it.
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        // is_drawable() asks for visible and mapped, so a widget on a hidden page of a stack does
        // not count as shown.
        if (auto* widget = dynamic_cast<W*>(child); widget && widget->is_drawable() && test(*widget)) {
            return true;
        }
        if (showsWidget<W>(*child, test)) {
            return true;
        }
    }
    return false;
}

// Whether a shown label in the window holds exactly `text`.
bool showsLabel(Gtk::Widget& root, const std::string& text) {
    return showsWidget<Gtk::Label>(root, [&](Gtk::Label& label) { return std::string(label.get_text()) == text; });
}

// Whether a shown image draws the icon `name`.
bool showsIcon(Gtk::Widget& root, const std::string& name) {
    return showsWidget<Gtk::Image>(root, [&](Gtk::Image& image) { return std::string(image.get_icon_name()) == name; });
}

TEST_F(AppWindow, emptyStateAndImageView) {
    // A label is drawable only once the main loop has mapped it, so each text is waited for. The
    // window title is compared directly, which requires it to be up to date as soon as select()
    // returns.
    auto shows = [&](const std::string& text) { return spinUntil([&] { return showsLabel(*window, text); }, 5); };
    EXPECT_EQ(std::string(window->get_title()), "scrivlet");
    EXPECT_TRUE(shows("Open a folder to start writing"));
    EXPECT_TRUE(shows("Open Folder…"));
    EXPECT_TRUE(spinUntil([&] { return showsIcon(window->detail(), "document-edit-symbolic"); }, 5));

    // The size of 40 by 30 is what the information line is compared with further down, so the two
    // must change together.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (folder / "cover.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    // Has the name of a picture but no picture data, so that it is the decoding that fails and the
    // pane has to name the file.
    folder.write("broken.png", "not a picture");
    workspace->openFolder(folder.path());
    EXPECT_TRUE(shows("Pick a file from the sidebar"));

    workspace->select(folder / "cover.png");
    EXPECT_EQ(std::string(window->get_title()), "cover.png");
    EXPECT_TRUE(shows(WindowText::imageInfo(folder / "cover.png", 40, 30)));
    workspace->select(folder / "broken.png");
    EXPECT_TRUE(shows("Can't display broken.png"));
}

// Each window command is offered exactly when it has something to act on, and follows the
// window as a folder and then a file open.
TEST_F(AppWindow, windowActions_areEnabledByWhatIsOpen) {
    folder.write("chapter.md", "# One\n");
    struct Stage {
        const char* what;
        std::function<void()> open;
        std::set<std::string> enabled;
    };
    // The stages build on each other: the file is selected in the folder that the stage before
    // opened. Their order therefore matters, and each set lists everything enabled at that point,
    // not just what was added.
    const std::vector<Stage> stages = {
        {"nothing open", [] {}, {"next-chapter", "previous-chapter"}},
        {"a folder", [&] { workspace->openFolder(folder.path()); }, {"export-book", "next-chapter", "previous-chapter"}},
        {"a file in it",
         [&] { workspace->select(folder / "chapter.md"); },
         {"save-as", "export-book", "focus-editor", "next-note", "outline", "next-chapter", "previous-chapter"}},
    };
    // Every action is checked at every stage, so one missing from a set must be disabled.
    // "open-kept-copy" and "dismiss-banner" are in none of the sets and have to stay disabled
    // throughout. Nothing is waited for: the state must be right when open() returns.
    for (const Stage& stage : stages) {
        stage.open();
        for (const char* action : {"save-as", "open-kept-copy", "dismiss-banner", "export-book", "focus-editor",
                                   "next-note", "outline", "next-chapter", "previous-chapter"}) {
            EXPECT_EQ(window->get_action_enabled(action), stage.enabled.count(action) == 1)
                << action << " with " << stage.what;
        }
    }
}

// The settings and the workspace outlive the window: once it is gone, their changes no longer
// reach it or anything in it.
TEST_F(AppWindow, windowGone_theSettingsAndTheWorkspaceChangeWithoutReachingIt) {
    folder.write("chapter.md", "# One\n");
    workspace->openFolder(folder.path());
    workspace->select(folder / "chapter.md");
    window->close();
    window.reset();
    // Counted after the window is gone, so that warnings from closing it are not held against the
    // changes that follow.
    const size_t warningsBefore = test::recordedWarnings().size();
    // The calls from here on change the view mode, status bar, font size, selection and folder. A
    // handler still connected for the destroyed window would run now and touch freed widgets,
    // which shows as a crash or a new warning.
    settings->setViewMode(ViewMode::split);
    settings->setFlag(Settings::Key::showStatusBar, false);
    settings->setFontSize(20);
    workspace->select(std::nullopt);
    workspace->openFolder(folder.path());
    EXPECT_EQ(test::recordedWarnings().size(), warningsBefore);
}

TEST_F(AppWindow, typingInTheEditor_isSavedByTheAutosave) {
    const std::string file = folder.write("ch.md", "The end.");
    workspace->openFolder(folder.path());
    workspace->select(file);
    ASSERT_TRUE(window->detail().editor());
    auto buffer = window->detail().editor()->textView().get_buffer();
    EXPECT_EQ(buffer->get_text(), "The end.");
    // The caret goes to the start so that the inserted words come before "The end.". The
    // interactive insert respects editability as typing does, and would add nothing to a read-only
    // view.
    buffer->place_cursor(buffer->begin());
    buffer->insert_interactive_at_cursor("Once upon a time. ");
    // Directly after typing the document is dirty and the disk still has the old text. Nothing in
    // this test calls save(), so the new text can reach the file only through the task run by the
    // GLib scheduler.
    EXPECT_TRUE(workspace->document()->isDirty());
    EXPECT_EQ(test::readFile(file), "The end.");
    EXPECT_TRUE(spinUntil([&] { return test::readFile(file) == "Once upon a time. The end."; }, 10));
    EXPECT_FALSE(workspace->document()->isDirty());
}

TEST_F(AppWindow, reloadFromDisk_keepsTheUndoHistoryWithoutWarnings) {
    const std::string file = folder.write("ch.md", "Mine.");
    workspace->openFolder(folder.path());
    workspace->select(file);
    auto buffer = window->detail().editor()->textView().get_buffer();
    // Taken before the file changes on disk, so that a warning raised while the buffer's text is
    // being replaced makes the count differ.
    const size_t warningsBefore = test::recordedWarnings().size();
    std::ofstream(file, std::ios::trunc) << "Theirs.";
    // UTIME_OMIT leaves the access time alone, and the modification time is set to a fixed value.
    // The two writes may otherwise fall so close together that their times look the same.
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), later, 0);
    // Called by hand instead of waiting for a notice from the system, so the buffer must hold the
    // new text when it returns.
    workspace->fileSystemChanged();
    EXPECT_EQ(buffer->get_text(), "Theirs.");
    EXPECT_EQ(test::recordedWarnings().size(), warningsBefore);
    // One undo has to lead from "Theirs." straight back to "Mine.", so the reload must be a single
    // step in the history and must not clear it.
    buffer->undo();
    EXPECT_EQ(buffer->get_text(), "Mine.");
}

TEST_F(AppWindow, writeSplitWrite_keepsTheEditorsCaretScrollAndUndo) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        // Long enough to wrap, more often in the narrower column of the split view.
        text += "Paragraph " + std::to_string(i) +
                " of the chapter, which runs on for a while so that it wraps onto a second line in either "
                "view and onto a third when the column is narrow.\n\n";
    }
    settings->setViewMode(ViewMode::write);
    workspace->openFolder(folder.path());
    workspace->select(folder.write("ch.md", text));
    EditorPane* editor = window->detail().editor();
    ASSERT_TRUE(editor);
    auto& view = editor->textView();
    auto buffer = view.get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line(401));
    buffer->insert_interactive_at_cursor("Inserted. ", true);
    // The alignment of 0.5 puts the caret's line in the middle of the view, with no margin kept
    // around it.
    view.scroll_to(buffer->get_insert(), 0, 0.5, 0.5);
    // Gives a buffer line, not a wrapped row on the screen. That makes the value comparable
    // between the two column widths, where the same paragraph takes a different number of rows.
    auto topLine = [&] {
        Gdk::Rectangle visible;
        view.get_visible_rect(visible);
        // The room above the first line counts as the first line.
        Gtk::TextIter top;
        int lineTop = 0;
        view.get_line_at_y(top, std::max(visible.get_y(), 0), lineTop);
        return top.get_line();
    };
    // The view has stopped moving once two frames in a row leave its scroll where it was.
    auto settle = [&] {
        auto adjustment = view.get_vadjustment();
        const auto clock = view.get_frame_clock();
        // Scroll values of 900, 950, 950, 950 give `still` 0, 1, 2 and end the loop; a movement in
        // between starts the count again.
        for (int still = 0; still < 2;) {
            const double value = adjustment->get_value();
            // An idle view need not produce frames. Without a requested redraw the frame counter
            // could stand still and the wait below would run out.
            view.queue_draw();
            const gint64 frame = clock->get_frame_counter();
            ASSERT_TRUE(spinUntil([&] { return clock->get_frame_counter() > frame; }, 5));
            still = adjustment->get_value() == value ? still + 1 : 0;
        }
    };
    ASSERT_TRUE(spinUntil([&] { return topLine() > 300; }, 5));
    settle();
    const int top = topLine();
    const int caret = buffer->get_insert()->get_iter().get_offset();

    // Going to split and back to write covers both the narrowing and the widening of the column,
    // each compared with the same starting values.
    for (ViewMode mode : {ViewMode::split, ViewMode::write}) {
        settings->setViewMode(mode);
        // The same pointer means that the pane was moved over rather than rebuilt; a new one would
        // have lost its caret, scroll and undo history.
        ASSERT_EQ(window->detail().editor(), editor);
        // Once the view has laid the text out at the new width, the same text is at the top.
        settle();
        // One line of difference is allowed, as rewrapping can leave the top edge just on the
        // other side of a line boundary.
        EXPECT_TRUE(spinUntil([&] { return std::abs(topLine() - top) <= 1; }, 5)) << topLine() << " " << top;
        EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), caret);
    }
    // The insertion was the last edit, so a single undo must give back the original text. This
    // fails if a mode change adds a step of its own.
    buffer->undo();
    EXPECT_EQ(std::string(buffer->get_text()), text);
}

TEST_F(AppWindow, failedSave_isShownAndClosingAsksFirst) {
    const std::string file = folder.write("ch.md", "The end.");
    workspace->openFolder(folder.path());
    workspace->select(file);
    auto buffer = window->detail().editor()->textView().get_buffer();
    buffer->insert_interactive_at_cursor("More. ");
    ::chmod(file.c_str(), 0444);
    // The file has just been made read-only, so this save is refused. Calling save() directly
    // avoids waiting for the autosave.
    workspace->document()->save();
    // The expected message comes from the function that words the banner, so the test checks that
    // it is shown and not how it reads. The ASSERT guards the use of `banner` below.
    const auto banner = WindowText::banner(*workspace);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(spinUntil([&] { return showsLabel(*window, banner->message); }, 5));
    // Needs no wait of its own, since the banner's message has been seen on screen by now.
    EXPECT_TRUE(showsLabel(*window, "Save As\u2026"));

    // Closing asks; the window stays until the writer agrees to lose the words.
    window->close();
    // The dialog is a window of its own and not a child of the main window, so it is looked for
    // among the toplevels.
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            if (ADW_IS_MESSAGE_DIALOG(top->gobj()) && top->get_visible()) {
                dialog = GTK_WIDGET(top->gobj());
            }
        }
        return dialog != nullptr;
    }));
    EXPECT_TRUE(window->get_visible());
    // Cancelling has to keep both sides as they were: the unsaved words stay in the document, and
    // the file still has the old text.
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(dialog), "cancel");
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(workspace->document()->text(), "More. The end.");
    EXPECT_EQ(test::readFile(file), "The end.");
}

// The shown button labelled `label`, if there is one.
Gtk::Button* shownButton(Gtk::Widget& root, const std::string& label) {
    // Searches in the same order as showsWidget() but returns the button itself, for measuring.
    // The widget tree keeps ownership, and the result is null when no drawable button has the
    // label.
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(child);
            button && button->is_drawable() && std::string(button->get_label()) == label) {
            return button;
        }
        if (auto* found = shownButton(*child, label)) {
            return found;
        }
    }
    return nullptr;
}

// A name near the file system's limit, with nowhere to break a line, wraps in the banner: at the
// default size with the sidebar shown, the window keeps its width and Save As… stays inside it.
TEST_F(AppWindow, failedSave_longNameWrapsAndSaveAsStaysInReach) {
    // The name comes to 243 bytes, under the 255 that common Linux file systems allow, so the file
    // can still be created.
    const std::string file = folder.write(std::string(240, 'n') + ".md", "The end.");
    workspace->openFolder(folder.path());
    workspace->select(file);
    ASSERT_TRUE(window->sidebar().get_visible());
    ASSERT_TRUE(spinUntil([&] { return window->get_width() > 0; }, 5));
    // Noted before the save fails, while there is no banner yet, to show afterwards that the
    // banner did not widen the window.
    const int width = window->get_width();
    window->detail().editor()->textView().get_buffer()->insert_interactive_at_cursor("More. ");
    ::chmod(file.c_str(), 0444);
    workspace->document()->save();
    ASSERT_TRUE(WindowText::banner(*workspace));
    Gtk::Button* saveAs = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (saveAs = shownButton(*window, "Save As\u2026")) != nullptr; }, 5));
    // Measures the button in the window's coordinates. A button at x 700 with width 90 ends at 790
    // and fits a window 800 wide; one at x 750 would end at 840 and fail. The width must be above
    // zero because a button without an allocation would pass the other tests.
    auto inside = [&]() -> bool {
        graphene_rect_t bounds;
        return gtk_widget_compute_bounds(GTK_WIDGET(saveAs->gobj()), GTK_WIDGET(window->gobj()), &bounds) &&
               bounds.size.width > 0 && bounds.origin.x >= 0 &&
               bounds.origin.x + bounds.size.width <= static_cast<float>(window->get_width());
    };
    EXPECT_TRUE(spinUntil(inside, 5));
    EXPECT_EQ(window->get_width(), width);
}

TEST_F(AppWindow, fileThatCannotBeOpened_saysWhyInThePane) {
    // The length of 3 is given because a string built from the literal alone would end at the NUL
    // and hold only "a".
    const std::string file = folder.write("nul.md", std::string("a\0b", 3));
    workspace->openFolder(folder.path());
    workspace->select(file);
    EXPECT_TRUE(spinUntil(
        [&] {
            return showsLabel(*window,
                              "\u201cnul.md\u201d can't be opened: holds a NUL byte, which a text editor can't show.");
        },
        5));

    // Handed over from the desktop: the window says why too.
    const std::string utf16 = folder.write("other/utf16.md", std::string("\xff\xfeH\0i\0", 6));
    // The six bytes are a UTF-16 byte order mark followed by "Hi". They include NUL bytes as well,
    // yet the reason expected is the encoding, so that one takes precedence.
    workspace->openExternal({utf16});
    EXPECT_TRUE(
        spinUntil([&] { return showsLabel(*window, "\u201cutf16.md\u201d can't be opened: not valid UTF-8 text."); }, 5));
    // Nothing was written under this name; the reason is the system's own text for a missing file.
    workspace->openExternal({folder / "missing.md"});
    EXPECT_TRUE(spinUntil(
        [&] { return showsLabel(*window, "\u201cmissing.md\u201d can't be opened: No such file or directory."); }, 5));
}

// The first shown label in the window that holds exactly `text`.
Gtk::Label* shownLabel(Gtk::Widget& root, const std::string& text) {
    // The counterpart of showsLabel() for callers that need to measure the label. The pointer
    // belongs to the widget tree, and is null when no drawable label matches.
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child);
            label && label->is_drawable() && std::string(label->get_text()) == text) {
            return label;
        }
        if (auto* inner = shownLabel(*child, text)) {
            return inner;
        }
    }
    return nullptr;
}

TEST_F(AppWindow, sidebarToastWithALongReason_isReadWholeWithinTheWindow) {
    // Long enough that the reason quoting it does not fit the sidebar's width on one line, which
    // is what the measurements at the end rely on.
    const std::string taken = "The night the lighthouse keeper of the western isles heard the storm come in.md";
    folder.write(taken, "one");
    const std::string chapter = folder.write("ch.md", "two");
    workspace->openFolder(folder.path());
    workspace->select(chapter);
    ASSERT_TRUE(spinUntil([&] { return window->sidebar().get_width() > 0; }, 5));

    // Renaming onto a name that is taken is refused with the reason in a toast.
    window->sidebar().activate_action("sidebar.rename-selected");
    // Held in a std::function so that the lambda can call itself by name. Search entries are
    // passed over, as the sidebar's search field is not the one used for renaming.
    std::function<Gtk::Entry*(Gtk::Widget&)> mappedEntry = [&](Gtk::Widget& root) -> Gtk::Entry* {
        for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(child);
                entry && !dynamic_cast<Gtk::SearchEntry*>(child) && entry->get_mapped()) {
                return entry;
            }
            if (auto* inner = mappedEntry(*child)) {
                return inner;
            }
        }
        return nullptr;
    };
    Gtk::Entry* entry = nullptr;
    // Waiting for the old name, and not just for an entry, makes sure the field has been filled
    // before its text is replaced.
    ASSERT_TRUE(spinUntil(
        [&] {
            entry = mappedEntry(window->sidebar());
            return entry && entry->get_text() == "ch.md";
        },
        5));
    entry->set_text(taken);
    // Emits the signal that pressing Enter in the entry would, which submits the new name.
    g_signal_emit_by_name(entry->gobj(), "activate");
    const std::string reason = "\u201c" + taken + "\u201d already exists in this folder.";
    Gtk::Label* label = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (label = shownLabel(*window, reason)) != nullptr; }, 5));
    // Once the toast has slid in, the whole reason shows, on more lines where needed, within the
    // window.
    graphene_rect_t bounds{};
    // Compares the label's allocation with the size its laid-out text needs, so text that is cut
    // off fails even without an ellipsis. `bounds` lives outside the lambda so that the failure
    // message and the last check can use the final measurement.
    const auto shownWhole = [&] {
        int width = 0;
        int height = 0;
        label->get_layout()->get_pixel_size(width, height);
        return !label->get_layout()->is_ellipsized() && label->get_height() >= height && label->get_width() >= width &&
               gtk_widget_compute_bounds(GTK_WIDGET(label->gobj()), GTK_WIDGET(window->gobj()), &bounds) &&
               bounds.origin.x >= 0 && bounds.origin.x + bounds.size.width <= window->get_width() &&
               bounds.origin.y + bounds.size.height <= window->get_height();
    };
    EXPECT_TRUE(spinUntil(shownWhole, 5)) << "label at " << bounds.origin.x << "," << bounds.origin.y << " "
                                          << bounds.size.width << "x" << bounds.size.height;
    // Not held to the sidebar's column.
    EXPECT_GT(bounds.origin.x + bounds.size.width, window->sidebar().get_width());
}

TEST_F(AppWindow, preview_receivesTheRenderedFragment) {
    const std::string file = folder.write("ch.md", "# Night\n\nThe lamp [TODO: colour].");
    openInSplitView(file);
    // The heading's id is made from its text, "Night" giving "night". The quotes around it are
    // searched for with backslashes because the page's HTML arrives as a JSON string.
    EXPECT_TRUE(spinUntil([&] {
        return evalInPreview("document.getElementById('content').innerHTML").find("<h1 id=\\\"night\\\"") !=
               std::string::npos;
    }));
    EXPECT_EQ(evalInPreview("document.querySelector('.placeholder').textContent"), "\"[TODO: colour]\"");

    // Goes in at the caret, before the "#", so the first line stops being a heading. That is why
    // the check for the h1 element comes first.
    window->detail().editor()->textView().get_buffer()->insert_interactive_at_cursor("Dawn. ");
    EXPECT_TRUE(spinUntil([&] { return evalInPreview("document.body.textContent.indexOf('Dawn.') >= 0") == "true"; }));
    // The page extension made the calls; the pane did not have to fall back to calling the page.
    for (const std::string& warning : test::recordedWarnings()) {
        // Looks through all the warnings recorded so far, because a fallback would leave the page
        // looking right and show itself only there.
        EXPECT_EQ(warning.find("page extension"), std::string::npos) << warning;
    }
}

TEST_F(AppWindow, preview_comesBackWhenItsProcessEnds) {
    const std::string file = folder.write("ch.md", "# Night\n\nThe lamp.");
    openInSplitView(file);
    ASSERT_TRUE(spinUntil([&] { return evalInPreview("document.body.textContent.indexOf('The lamp') >= 0") == "true"; }));
    // Typed immediately before the process is ended, so "Dawn." may not have reached the old page.
    // The new page can show it only if it is given the current text and not what was loaded at
    // first.
    window->detail().editor()->textView().get_buffer()->insert_interactive_at_cursor("Dawn. ", true);
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(window->detail().preview()->engineView().widget()));
    EXPECT_TRUE(spinUntil([&] { return evalInPreview("document.body.textContent.indexOf('Dawn.') >= 0") == "true"; }))
        << "a new page process shows the text as it is now";
}

TEST_F(AppWindow, linkToAnotherManuscriptFile_opensIt) {
    folder.write("chapter 2.md", "# Two");
    const std::string file = folder.write("ch.md", "See [the next chapter](chapter%202.md).");
    openInSplitView(file);
    // The click needs the link to exist; before the fragment arrives, querySelector() would return
    // null.
    ASSERT_TRUE(spinUntil([&] { return evalInPreview("document.querySelectorAll('a').length") == "1"; }));
    evalInPreview("document.querySelector('a').click()");
    // The address has "%20" where the file name has a space, so the link must be decoded and
    // resolved against the document's folder before it can match. The click travels from the
    // page's process to the app, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return workspace->selection() == folder / "chapter 2.md"; }));
}

TEST_F(AppWindow, mdlocal_servesFilesAndFailsMissingOnesAndFolders) {
    // A size of 3 by 2 lets the page prove that it decoded this very picture, by reporting its
    // natural width and height.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (folder / "pic.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    folder.makeFolder("pics");
    openInSplitView(folder.write("ch.md", "x"));

    // An image loads after the script has returned, so the handlers leave the outcome in
    // window.__result and it is polled from here. It is reset to null first, or the outcome of the
    // load before would be taken for this one. If the wait runs out, "null" is returned and
    // matches no expected value.
    auto load = [&](const std::string& address) {
        evalInPreview("(function () { window.__result = null; var i = new Image(); "
                      "i.onload = function () { window.__result = 'loaded ' + i.naturalWidth + 'x' + i.naturalHeight; }; "
                      "i.onerror = function () { window.__result = 'failed'; }; i.src = '" +
                      address + "'; return 0; })()");
        std::string result;
        spinUntil([&] { return (result = evalInPreview("window.__result")) != "null"; });
        return result;
    };
    // The folder's path is absolute and brings its own leading slash, so "file" stands in the
    // host's place and the path follows it.
    const std::string base = "mdlocal://file" + folder.path();
    EXPECT_EQ(load(base + "/pic.png"), "\"loaded 3x2\"");
    EXPECT_EQ(load("pic.png"), "\"loaded 3x2\"") << "relative to the document's folder";
    EXPECT_EQ(load(base + "/missing.png"), "\"failed\"");
    EXPECT_EQ(load(base + "/pics"), "\"failed\"");
    // A picture reached through a link that leads out of the folder is not served.
    test::TempFolder elsewhere;
    // The copy is a proper picture, so a failure to load it cannot be put down to its content. It
    // is tried through the link inside the folder and then by its own path.
    const std::string outside = elsewhere.write("real.png", test::readFile(folder / "pic.png"));
    ASSERT_EQ(::symlink(outside.c_str(), (folder / "escape.png").c_str()), 0);
    EXPECT_EQ(load(base + "/escape.png"), "\"failed\"");
    EXPECT_EQ(load("mdlocal://file" + outside), "\"failed\"");
}

// The message dialogs the app has open.
std::vector<AdwMessageDialog*> messageDialogs() {
    std::vector<AdwMessageDialog*> dialogs;
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window)) {
            dialogs.push_back(ADW_MESSAGE_DIALOG(window));
        }
        // g_list_model_get_item() hands out a new reference, which is given back here. The
        // returned dialogs are thus borrowed, and valid only until GTK destroys them.
        g_object_unref(window);
    }
    return dialogs;
}

TEST_F(AppWindow, linkWithAnotherScheme_asksBeforeAnythingOpensIt) {
    // Uses a scheme that no installed program should claim, which leads to the variant of the
    // dialog without an "open" response.
    openInSplitView(folder.write("ch.md", "[Run it](scrivlet-test-nothing-opens-this:run)"));
    ASSERT_TRUE(spinUntil([&] { return evalInPreview("document.querySelectorAll('a').length") == "1"; }));
    evalInPreview("document.querySelector('a').click()");
    ASSERT_TRUE(spinUntil([&] { return messageDialogs().size() == 1; }));
    AdwMessageDialog* dialog = messageDialogs()[0];
    EXPECT_STREQ(adw_message_dialog_get_heading(dialog), "No Program Opens This Link");
    // The dialog has to name the full address, so that the writer can see what the link would have
    // started.
    EXPECT_NE(std::string(adw_message_dialog_get_body(dialog)).find("scrivlet-test-nothing-opens-this:run"),
              std::string::npos);
    EXPECT_FALSE(adw_message_dialog_has_response(dialog, "open"));
    // The dialog is a toplevel, and left open it would still be listed by messageDialogs()
    // afterwards.
    gtk_window_destroy(GTK_WINDOW(dialog));
}

TEST_F(AppWindow, textWithAHundredThousandMarksOnOneLetter_opensShortenedWithANotice) {
    std::string text = "# Marks\n\nZ";
    // The mark U+0301 takes two bytes in UTF-8, so this one letter grows to about 200,000 bytes,
    // all on a single line. That is why the notice names both the line and the character.
    for (int i = 0; i < 100000; ++i) {
        text += "\u0301";
    }
    text += "\n\nThe end.\n";
    settings->setViewMode(ViewMode::write);
    workspace->openFolder(folder.path());
    workspace->select(folder.write("marks.md", text));
    EditorPane* editor = window->detail().editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(spinUntil([&] { return editor->notice().get_reveal_child(); }));
    EXPECT_TRUE(spinUntil([&] { return editor->noticeText().is_drawable(); }));
    EXPECT_EQ(std::string(editor->noticeText().get_text()),
              "\u201cmarks.md\u201d has a line too long and a character with too many accent marks to show in "
              "full. It is shown shortened and read-only; the file stays as it is.");
    EXPECT_FALSE(editor->textView().get_editable());
    // The document keeps the whole text and only the view gets the short form. The view is
    // read-only, so the short form cannot be typed into and saved over the file.
    EXPECT_EQ(workspace->document()->text(), text);
    const std::string shown = editor->textSystem().text();
    // Some marks stay on the letter, an ellipsis stands for the rest, and the lines after it are
    // unchanged. The limit of 200 bytes shows that nearly all the marks were left out.
    EXPECT_NE(shown.find("Z\u0301"), std::string::npos);
    EXPECT_NE(shown.find("\u2026\n\nThe end.\n"), std::string::npos);
    EXPECT_LT(shown.size(), 200u);
    // The text is laid out and drawn, down to its end.
    editor->textSystem().scrollToEnd();
    EXPECT_TRUE(spinUntil([&] { return editor->textSystem().visibleTop().has_value(); }));
    EXPECT_EQ(test::readFile(folder / "marks.md"), text);

    // An ordinary file opened next must clear the notice and make the view editable again. The
    // editor is fetched anew, since the pane may not be the same one after the selection changes.
    workspace->select(folder.write("plain.md", "Plain."));
    editor = window->detail().editor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->notice().get_reveal_child());
    EXPECT_TRUE(editor->textView().get_editable());
}

} // namespace
} // namespace scrivlet
