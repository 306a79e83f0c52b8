// The split view's editor and preview follow each other's scrolling, in the real window.

#include <cstdlib>

#include <gtest/gtest.h>

#include "WebPage.h"
#include "support/TempFolder.h"
#include "window/MainWindow.h"

namespace scrivlet {
namespace {

using test::spinUntil;

// A long chapter in the main window at its default size, with the sidebar.
class ScrollSync : public testing::Test {
protected:
    void SetUp() override { start(ViewMode::split); }
    void start(ViewMode mode) {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setViewMode(mode);
        workspace = Workspace::create(*settings, scheduler);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        window->set_default_size(1200, 800);
        window->present();
        std::string text = "# A long chapter\n\n";
        for (int i = 1; i <= 400; ++i) {
            text += "Paragraph " + std::to_string(i) + " of the chapter, with a few words to wrap it.\n\n";
        }
        folder.write("ch.md", text);
        workspace->openFolder(folder.path());
        workspace->select(folder / "ch.md");
        if (mode == ViewMode::split) {
            waitForThePage();
        }
    }
    void waitForThePage() {
        ASSERT_TRUE(spinUntil([&] { return window->detail().preview() && preview().coordinator().pageReady(); }));
        ASSERT_TRUE(spinUntil([&] { return eval("document.querySelectorAll('[data-line]').length") == "401"; }));
    }
    void TearDown() override {
        window->close();
        window.reset();
    }
    PreviewPane& preview() { return *window->detail().preview(); }
    // Waits until the editor has stopped moving (GTK refines its layout after a jump, and each
    // move is reported to the page) for longer than the page's echo pause.
    void settle() {
        auto adjustment = editor().textView().get_vadjustment();
        double last = -1;
        while (adjustment->get_value() != last) {
            last = adjustment->get_value();
            spinUntil([] { return false; }, 0.4);
        }
    }
    EditorPane& editor() { return *window->detail().editor(); }
    std::string eval(const std::string& script) {
        return test::evaluate(WEBKIT_WEB_VIEW(preview().engineView().widget()), script);
    }
    // The line the page shows at its top, by the anchors laid out: the last one at or above it.
    int pageTopLine() {
        return std::stoi(eval("(function () { var top = window.scrollY + 1, line = 0;"
                              " document.querySelectorAll('[data-line]').forEach(function (e) {"
                              "   if (e.getClientRects().length && e.getBoundingClientRect().top + window.scrollY <= top)"
                              "     line = +e.dataset.line; });"
                              " return line; })()"));
    }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ScrollSync, editorAndPreviewFollowEachOther) {
    // The writer scrolls the editor to paragraph 200 (line 401): the page follows.
    editor().textSystem().scrollToLine(400, 0);
    ASSERT_TRUE(spinUntil([&] { return pageTopLine() == 401; }, 10)) << "page at line " << pageTopLine();

    // The reader scrolls the page (once the editor has settled and the page's echo pause is over)
    // to paragraph 300: the editor follows.
    settle();
    // The page lays out only what is near the screen: the reader scrolls down a screen at a time
    // until paragraph 300 is laid out, and then to it.
    ASSERT_TRUE(spinUntil(
        [&] {
            return eval("(function () { if (document.querySelector('[data-line=\"601\"]').getClientRects().length)"
                        " return true; window.scrollBy(0, window.innerHeight); return false; })()") == "true";
        },
        10));
    eval("(function () { var e = document.querySelector('[data-line=\"601\"]');"
         " window.scrollTo(0, Math.ceil(e.getBoundingClientRect().top + window.scrollY)); return 0; })()");
    // The page scrolls by whole pixels: its report may fall a hair before line 601.
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto top = editor().scrollSync().topVisibleLine();
            return top && *top >= 600.9 && *top < 602;
        },
        10))
        << "editor at line " << editor().scrollSync().topVisibleLine().value_or(-1);

    // To the very end and back to the top, once the editor's own echo pause is over.
    settle();
    editor().textSystem().scrollToEnd();
    ASSERT_TRUE(spinUntil(
        [&] { return eval("window.scrollY >= document.documentElement.scrollHeight - window.innerHeight - 1") == "true"; },
        10));
    editor().textSystem().scrollToTop();
    ASSERT_TRUE(spinUntil([&] { return eval("window.scrollY") == "0"; }, 10));
}

// The chapter opened in the Write mode; the page is made when the Split mode first shows it.
class ScrollSyncFromWrite : public ScrollSync {
protected:
    void SetUp() override {
        start(ViewMode::write);
        ASSERT_TRUE(spinUntil(
            [&] {
                auto adjustment = window->detail().editor() ? editor().textView().get_vadjustment() : nullptr;
                return adjustment && adjustment->get_upper() > 10 * adjustment->get_page_size();
            },
            10))
            << "the chapter laid out in the editor";
    }
    // How far below the view's top the text's first line starts (its space above included).
    int roomAboveTheText() {
        auto& view = editor().textView();
        int top = 0;
        int height = 0;
        view.get_line_yrange(view.get_buffer()->begin(), top, height);
        int x = 0;
        int y = 0;
        view.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, 0, top, x, y);
        return y;
    }
};

TEST_F(ScrollSyncFromWrite, split_opensThePageWhereTheEditorIs) {
    ASSERT_TRUE(spinUntil([&] { return roomAboveTheText() == 60; }, 10)) << roomAboveTheText();
    // Asked again until the editor's layout is worked out far enough to land there.
    ASSERT_TRUE(spinUntil(
        [&] {
            editor().textSystem().scrollToLine(400, 0);
            const auto top = editor().scrollSync().topVisibleLine();
            return top && *top >= 400.9 && *top < 401.1;
        },
        10));
    settle();
    settings->setViewMode(ViewMode::split);
    waitForThePage();
    EXPECT_TRUE(spinUntil([&] { return pageTopLine() == 401; }, 10)) << "page at line " << pageTopLine();
    settle();
    const auto top = editor().scrollSync().topVisibleLine();
    EXPECT_TRUE(top && *top >= 400.9 && *top < 402) << "editor at line " << top.value_or(-1);

    // Back at the top, the text keeps its room above it.
    editor().textSystem().scrollToTop();
    EXPECT_TRUE(spinUntil([&] { return eval("window.scrollY") == "0"; }, 10));
    settle();
    EXPECT_EQ(roomAboveTheText(), 60);
}

// A chapter many screens long: the page lays out only its runs of blocks near the screen, and
// still lands on the editor's line anywhere, at the end, and on a footnote's note.
class LongChapter : public ScrollSync {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setViewMode(ViewMode::split);
        workspace = Workspace::create(*settings, scheduler);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        window->set_default_size(1200, 800);
        window->present();
        // Line 1 is the title; section s (from 0) starts at line 3 + s * 82 with its heading,
        // then forty paragraphs, every tenth a list item or longer.
        std::string text = "# A long chapter\n\n";
        for (int s = 0; s < 60; ++s) {
            text += "## Section " + std::to_string(s + 1) + "\n\n";
            for (int i = 1; i <= 40; ++i) {
                if (i == 1 && s == 0) {
                    text += "The first paragraph has a note.[^first]\n\n";
                } else if (i % 10 == 0) {
                    text += "- An item of section " + std::to_string(s + 1) +
                            ", long enough to wrap in the column of the " +
                            "page and then some more words to make it three lines or so in all.\n\n";
                } else {
                    text += "Paragraph " + std::to_string(i) + " of section " + std::to_string(s + 1) +
                            ", with a few words to wrap it.\n\n";
                }
            }
        }
        text += "[^first]: The note, at the very end of the page.\n";
        folder.write("ch.md", text);
        workspace->openFolder(folder.path());
        workspace->select(folder / "ch.md");
        ASSERT_TRUE(spinUntil([&] { return window->detail().preview() && preview().coordinator().pageReady(); }));
        ASSERT_TRUE(spinUntil([&] { return eval("document.querySelectorAll('h2[data-line]').length") == "60"; }));
    }
    static int sectionLine(int section) { return 3 + (section - 1) * 82; }
    // Where an element is on the screen, in pixels from its top; "null" when it is not laid out.
    std::string screenTop(const std::string& selector) {
        return eval("(function () { var e = document.querySelector('" + selector +
                    "');"
                    " return e.getClientRects().length ? Math.round(e.getBoundingClientRect().top) : null; })()");
    }
    // Whether it is at the top of the screen, to the pixel the page scrolls by.
    bool atTheTop(const std::string& selector) {
        const std::string top = screenTop(selector);
        return top != "null" && std::abs(std::stoi(top)) <= 1;
    }
    int runsLaidOut() { return std::stoi(eval("document.querySelectorAll('#content > .run:not(.far)').length")); }
    int runs() { return std::stoi(eval("document.querySelectorAll('#content > .run').length")); }
};

TEST_F(LongChapter, thePageLaysOutOnlyNearTheScreenAndLandsOnTheEditorsLine) {
    ASSERT_GT(runs(), 20);
    EXPECT_LE(runsLaidOut(), 4) << "of " << runs();
    EXPECT_EQ(screenTop("h2[data-line=\"" + std::to_string(sectionLine(50)) + "\"]"), "null");

    // A heading far down: the page brings it to its top once the runs around it are laid out.
    for (int section : {50, 20, 59}) {
        settle();
        const std::string heading = "h2[data-line=\"" + std::to_string(sectionLine(section)) + "\"]";
        editor().textSystem().scrollToLine(sectionLine(section) - 1, 0);
        EXPECT_TRUE(spinUntil([&] { return atTheTop(heading); }, 10))
            << "section " << section << " at " << screenTop(heading) << ", page at line " << pageTopLine();
        EXPECT_LE(runsLaidOut(), 6) << "of " << runs();
    }

    // The end of the editor is the end of the page, with its last line shown.
    settle();
    editor().textSystem().scrollToEnd();
    ASSERT_TRUE(spinUntil(
        [&] { return eval("window.scrollY >= document.documentElement.scrollHeight - window.innerHeight - 1") == "true"; },
        10));
    EXPECT_TRUE(spinUntil([&] { return screenTop(".footnotes li") != "null"; }, 10));
    EXPECT_LE(runsLaidOut(), 6) << "of " << runs();
}

TEST_F(LongChapter, aFootnoteLinkJumpsToItsNoteAndBack) {
    settle();
    EXPECT_EQ(screenTop(".footnotes li"), "null") << "the note is far below, not laid out";
    eval("(function () { document.querySelector('sup.fn a').click(); return 0; })()");
    const std::string noteInView = "(function () { var e = document.querySelector('.footnotes li');"
                                   " if (!e.getClientRects().length) return false; var r = e.getBoundingClientRect();"
                                   " return r.top >= 0 && r.bottom <= window.innerHeight; })()";
    ASSERT_TRUE(spinUntil([&] { return eval(noteInView) == "true"; }, 10));
    // Once the page has settled, the note is still in view.
    spinUntil([] { return false; }, 0.5);
    EXPECT_EQ(eval(noteInView), "true");

    eval("(function () { document.querySelector('.footnotes a.back').click(); return 0; })()");
    const std::string referenceInView = "(function () { var r = document.querySelector('sup.fn a').getBoundingClientRect();"
                                        " return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight; })()";
    ASSERT_TRUE(spinUntil([&] { return eval(referenceInView) == "true"; }, 10));
}

} // namespace
} // namespace scrivlet
