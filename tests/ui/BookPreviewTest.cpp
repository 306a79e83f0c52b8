// The book in the preview and the outline, in the real window.

#include <gtest/gtest.h>

#include "WebPage.h"
#include "support/TempFolder.h"
#include "window/MainWindow.h"

namespace scrivlet {
namespace {

using test::spinUntil;

class BookPreview : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        settings->setFlag(Settings::Key::previewBook, true);
        settings->setViewMode(ViewMode::split);
        workspace = Workspace::create(*settings, scheduler);
        window = std::make_unique<MainWindow>(workspace, *settings, scheduler);
        window->set_default_size(1200, 800);
        window->present();
        std::string filler;
        for (int i = 1; i <= 60; ++i) {
            filler += "Paragraph " + std::to_string(i) + " with a few words to fill the page.\n\n";
        }
        folder.write("Book.txt", "one.md\ntwo.md\n");
        folder.write("one.md", "# One\n\nOn to [the scene](two.md#scene).\n\n" + filler + filler + filler +
                                   "## Aside\n\nBy the way.\n");
        folder.write("two.md", "# Two\n\n" + filler + filler +
                                   "## Scene\n\nThe scene at last.\n\n"
                                   "Back to [the aside](one.md#aside).\n");
        workspace->openFolder(folder.path());
        workspace->select(folder / "two.md");
        ASSERT_TRUE(spinUntil([&] { return preview().coordinator().pageReady(); }));
        ASSERT_TRUE(spinUntil([&] { return eval("document.querySelectorAll('section.chapter').length") == "2"; }));
    }
    void TearDown() override {
        window->close();
        window.reset();
    }
    PreviewPane& preview() { return *window->detail().preview(); }
    EditorPane& editor() { return *window->detail().editor(); }
    std::string eval(const std::string& script) {
        return test::evaluate(WEBKIT_WEB_VIEW(preview().engineView().widget()), script);
    }

    test::TempFolder folder;
    GLibScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<MainWindow> window;
};

TEST_F(BookPreview, showsTheChaptersInOrderAndALinkToAnotherChapterMovesWithinThePage) {
    EXPECT_EQ(eval("Array.from(document.querySelectorAll('section.chapter')).map(s => s.dataset.entry).join()"),
              "\"one.md,two.md\"");
    EXPECT_EQ(eval("document.querySelector('section[data-open]').id"), "\"chapter-2\"");
    EXPECT_TRUE(spinUntil([&] {
        return eval("Math.abs(window.scrollY - (document.getElementById('chapter-2').getBoundingClientRect().top"
                    " + window.scrollY)) < 2") == "true";
    })) << "the page opens at the chapter being written";
    eval("(function () { window.scrollTo(0, 0); window.__samePage = true; return 0; })()");
    eval("(function () { document.querySelector('a[href=\"#scene\"]').click(); return 0; })()");
    // The scene comes into view on the same page: nothing was loaded.
    ASSERT_TRUE(spinUntil([&] {
        return eval("(function () { var r = document.getElementById('scene').getBoundingClientRect();"
                    " return r.top >= 0 && r.bottom <= window.innerHeight && window.scrollY > 0; })()") == "true";
    }));
    EXPECT_EQ(eval("window.__samePage === true"), "true");
    EXPECT_EQ(workspace->document()->path(), folder / "two.md") << "no file was opened";
}

TEST_F(BookPreview, aLinkIntoAChapterNotLaidOutLandsOnItsTargetAndStays) {
    // The chapters not open are laid out only near the screen; the page opens far below the
    // first chapter's aside, at the open chapter.
    EXPECT_EQ(eval("getComputedStyle(document.getElementById('chapter-1')).contentVisibility"), "\"auto\"");
    EXPECT_EQ(eval("getComputedStyle(document.getElementById('chapter-2')).contentVisibility"), "\"visible\"");
    eval("(function () { document.querySelector('a[href=\"#aside\"]').scrollIntoView(); window.__samePage = true;"
         " return 0; })()");
    eval("(function () { document.querySelector('a[href=\"#aside\"]').click(); return 0; })()");
    const std::string inView = "(function () { var r = document.getElementById('aside').getBoundingClientRect();"
                               " return r.top >= 0 && r.bottom <= window.innerHeight; })()";
    ASSERT_TRUE(spinUntil([&] { return eval(inView) == "true"; }));
    // Once the chapter is laid out and the page has settled, the aside is still in view.
    ASSERT_TRUE(spinUntil([&] { return eval("document.querySelector('section.shown') === null") == "true"; }));
    EXPECT_EQ(eval(inView), "true") << eval("document.getElementById('aside').getBoundingClientRect().top");
    EXPECT_EQ(eval("window.__samePage === true"), "true");
}

TEST_F(BookPreview, aChangeToBookTxtFromOutsideReachesThePage) {
    // Another program reorders the book and adds a chapter: the folder's watcher tells the book,
    // and the page follows without the writer doing anything.
    folder.write("three.md", "# Three\n\nThe end.\n");
    folder.write("Book.txt", "two.md\none.md\nthree.md\n");
    ASSERT_TRUE(spinUntil(
        [&] {
            return eval("Array.from(document.querySelectorAll('section.chapter')).map(s => s.dataset.entry).join()") ==
                   "\"two.md,one.md,three.md\"";
        },
        10));
    EXPECT_EQ(eval("document.querySelector('section[data-open]').dataset.entry"), "\"two.md\"");
}

TEST_F(BookPreview, theSplitViewScrollsTheOpenChapterWithTheEditor) {
    // The open chapter is the second: its lines are found in its own section, below the first.
    const auto topLine = [&] {
        return std::stoi(eval("(function () { var top = window.scrollY + 1, line = 0;"
                              " document.querySelectorAll('section[data-open] [data-line]').forEach(function (e) {"
                              "   if (e.getBoundingClientRect().top + window.scrollY <= top) line = +e.dataset.line; });"
                              " return line; })()"));
    };
    editor().textSystem().scrollToLine(60, 0);
    ASSERT_TRUE(spinUntil([&] { return topLine() == 61; }, 10)) << "page at line " << topLine();
    // Once the editor has stopped moving (the page's answer may move it a little) and the echo
    // pause is over, the writer goes back to the top.
    auto adjustment = editor().textView().get_vadjustment();
    for (double last = -1; adjustment->get_value() != last;) {
        last = adjustment->get_value();
        spinUntil([] { return false; }, 0.4);
    }
    editor().textSystem().scrollToTop();
    ASSERT_TRUE(spinUntil(
        [&] {
            return eval("Math.abs(window.scrollY - (document.getElementById('chapter-2').getBoundingClientRect().top"
                        " + window.scrollY)) < 2") == "true";
        },
        10))
        << "the top of the text is the top of its chapter; page at "
        << eval("window.scrollY + ' chapter at ' + (document.getElementById('chapter-2').getBoundingClientRect().top"
                " + window.scrollY) + ' editor at ' + " +
                std::to_string(adjustment->get_value()));
}

TEST_F(BookPreview, anEditRendersItsChapterAloneAndTheChapterSwitchShowsItAlone) {
    eval("(function () { document.getElementById('chapter-1').__kept = true; return 0; })()");
    auto buffer = editor().textView().get_buffer();
    buffer->insert(buffer->end(), "A sentence just typed.\n");
    ASSERT_TRUE(spinUntil(
        [&] { return eval("document.getElementById('chapter-2').textContent.includes('just typed')") == "true"; }));
    EXPECT_EQ(eval("document.getElementById('chapter-1').__kept === true"), "true")
        << "the other chapter's section stayed as it was";

    settings->setFlag(Settings::Key::previewBook, false);
    ASSERT_TRUE(spinUntil([&] { return eval("document.querySelectorAll('section.chapter').length") == "0"; }));
    EXPECT_EQ(eval("document.body.textContent.includes('just typed')"), "true");
}

TEST_F(BookPreview, theOutlineMarksTheCaretsHeadingAndJumpsWithinAndAcrossChapters) {
    OutlinePopover& outline = window->outline();
    window->activate_action("win.outline");
    ASSERT_TRUE(spinUntil([&] { return outline.get_visible(); }));
    std::vector<std::string> titles;
    for (const OutlineEntry& entry : outline.entries()) {
        titles.push_back(entry.title);
    }
    ASSERT_EQ(titles, (std::vector<std::string>{"One", "Aside", "Two", "Scene"}));
    ASSERT_NE(outline.list().get_selected_row(), nullptr);
    EXPECT_EQ(outline.list().get_selected_row()->get_index(), 2) << "the caret is under the chapter's title";

    // Within the chapter: the caret goes to the heading, and the mark with it.
    const int64_t sceneLine = outline.entries()[3].line;
    outline.list().get_row_at_index(3)->activate();
    EXPECT_FALSE(outline.get_visible());
    EXPECT_EQ(editor().coordinator().caretLine(), sceneLine);
    window->activate_action("win.outline");
    ASSERT_TRUE(spinUntil([&] { return outline.get_visible(); }));
    EXPECT_EQ(outline.list().get_selected_row()->get_index(), 3);

    // Across chapters: the other file opens with the caret on its heading.
    const int64_t asideLine = outline.entries()[1].line;
    outline.list().get_row_at_index(1)->activate();
    EXPECT_EQ(workspace->document()->path(), folder / "one.md");
    EXPECT_EQ(editor().coordinator().caretLine(), asideLine);
}

TEST_F(BookPreview, nextNoteGoesOnIntoTheNextChapterThatHasOne) {
    folder.write("one.md", "# One\n\nStill to do: [TODO: the opening].\n");
    window->detail().quietBarModel().setBook(window->detail().book());
    // The open chapter is the last and holds no note: the book goes round to the first chapter.
    window->activate_action("win.next-note");
    ASSERT_EQ(workspace->document()->path(), folder / "one.md");
    const auto buffer = editor().textView().get_buffer();
    Gtk::TextIter start, end;
    ASSERT_TRUE(buffer->get_selection_bounds(start, end));
    EXPECT_EQ(buffer->get_text(start, end).raw(), "[TODO: the opening]");
}

} // namespace
} // namespace scrivlet
