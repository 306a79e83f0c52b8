// The split view's editor and preview follow each other's scrolling, in the real window.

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
    // The line the page shows at its top, by the anchors: the last one at or above it.
    int pageTopLine() {
        return std::stoi(eval("(function () { var top = window.scrollY + 1, line = 0;"
                              " document.querySelectorAll('[data-line]').forEach(function (e) {"
                              "   if (e.getBoundingClientRect().top + window.scrollY <= top) line = +e.dataset.line; });"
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

} // namespace
} // namespace scrivlet
