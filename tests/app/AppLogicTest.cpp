/*
 * Checks the decisions the app makes without showing a window: what the command line asks for,
 * what the title, subtitle and other window texts say, which files a sidebar search finds, and
 * which folder and file a chosen path opens. The workspace tests write real files into a temporary
 * folder, open or select them in a Workspace, and compare the text or state that follows. Settings
 * must exist before the workspace, which restores its last folder and file from them. Time passes
 * only when a test advances the manual scheduler, so a delayed save happens at a known point.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "app/AppArguments.h"
#include "app/OpenChoice.h"
#include "settings/Settings.h"
#include "sidebar/SidebarRows.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Paths.h"
#include "window/WindowText.h"
#include "workspace/Workspace.h"

namespace scrivlet {
namespace {

TEST(AppArguments, parsesPathsHelpVersionAndRejectsTheRest) {
    // A lone "-" is an ordinary path. The first "--" is dropped and ends the options, which is why
    // "--b.md" after it is a path while "--frob" below is an error. std::get throws if the parser
    // returned the other alternative, so a wrong kind of result fails the test.
    auto run = std::get<AppArguments>(parseAppArguments({"a.md", "-", "--", "--b.md"}));
    EXPECT_EQ(run.action, AppArguments::Action::run);
    EXPECT_EQ(run.paths, (std::vector<std::string>{"a.md", "-", "--b.md"}));
    EXPECT_EQ(std::get<AppArguments>(parseAppArguments({"--version"})).action, AppArguments::Action::version);
    EXPECT_EQ(std::get<AppArguments>(parseAppArguments({"-v", "--help"})).action, AppArguments::Action::help);
    EXPECT_EQ(std::get<AppArgumentError>(parseAppArguments({"--frob"})).message,
              "unknown option --frob (see scrivlet --help)");
}

class WindowTextTest : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        workspace = Workspace::create(*settings, scheduler);
    }
    // The workspace is declared last and so destroyed first, while the settings and scheduler it
    // was created with still exist.
    test::TempFolder folder;
    test::ManualScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
};

TEST_F(WindowTextTest, titleAndSubtitleFollowTheWorkspace) {
    EXPECT_EQ(WindowText::title(*workspace), "scrivlet");
    EXPECT_EQ(WindowText::subtitle(*workspace), "");
    folder.write("book/part1/drafts/chapter.md", "x");
    folder.write("book/notes.txt", "y");
    folder.write("book/main.py", "z");
    folder.write("book/cover.png", "png");
    workspace->openFolder(folder / "book");
    EXPECT_EQ(WindowText::title(*workspace), "book");

    workspace->select(folder / "book/part1/drafts/chapter.md");
    // The subtitle is the file's folder relative to the root, here "part1/drafts". For a file
    // directly in the root that path would be empty, so the root's own name "book" stands in, as
    // with notes.txt below.
    EXPECT_EQ(WindowText::title(*workspace), "chapter");
    EXPECT_EQ(WindowText::subtitle(*workspace), "part1/drafts");
    // The bullet marks unsaved text. Advancing the scheduler by 1.5 lets the delayed save run, and
    // the bullet goes away.
    workspace->document()->editorDidChange("edited");
    EXPECT_EQ(WindowText::title(*workspace), "chapter \u2022");
    scheduler.advance(1.5);
    EXPECT_EQ(WindowText::title(*workspace), "chapter");

    workspace->select(folder / "book/notes.txt");
    EXPECT_EQ(WindowText::title(*workspace), "notes");
    EXPECT_EQ(WindowText::subtitle(*workspace), "book");
    // The extension is dropped for the writer's own texts, .md and .txt, but kept for other files
    // such as main.py and cover.png.
    workspace->select(folder / "book/main.py");
    EXPECT_EQ(WindowText::title(*workspace), "main.py");
    workspace->select(folder / "book/cover.png");
    EXPECT_EQ(WindowText::title(*workspace), "cover.png");
}

TEST_F(WindowTextTest, recoveryOffer_namesTheNewestCopyAndItsDay) {
    EXPECT_FALSE(WindowText::recoveryOffer(*workspace));
    RecoveryStore store(folder / "recovery");
    // write() returns something that tests true on failure, so a false result means the copy was
    // stored. The offer comes from a second workspace, which is given this store when it is
    // created.
    ASSERT_FALSE(store.write(RecoveryStore::newId(), "/book/Chapter One.md", std::nullopt, "words"));
    auto withCopy = Workspace::create(*settings, scheduler, std::make_shared<InlineTreeWorker>(), store);
    const auto offer = WindowText::recoveryOffer(*withCopy);
    ASSERT_TRUE(offer);
    GDateTime* now = g_date_time_new_now_local();
    // The copy is made now, so its date changes with each run. Only the year is checked, with the
    // space before it and the comma after it: in 2030 the offer has to contain " 2030, ".
    const std::string year = std::to_string(g_date_time_get_year(now));
    g_date_time_unref(now);
    EXPECT_TRUE(offer->starts_with("Recovered text of \u201cChapter One.md\u201d from ")) << *offer;
    EXPECT_NE(offer->find(" " + year + ", "), std::string::npos) << *offer;
    EXPECT_TRUE(offer->ends_with(". It could not be saved before scrivlet ended.")) << *offer;
}

TEST_F(WindowTextTest, imageInfo) {
    // Sizes count in thousands, so 245000 bytes read 245.0 kB, where units of 1024 would give
    // about 239.3. A file that is gone counts as 0 bytes, and a size of 0 by 0 leaves the pixel
    // part out.
    const std::string path = folder.write("cover.png", std::string(245000, 'x'));
    EXPECT_EQ(WindowText::imageInfo(path, 1200, 800), "cover.png  \u00b7  1200 \u00d7 800 px  \u00b7  245.0\u00a0kB");
    EXPECT_EQ(WindowText::imageInfo(folder / "gone.png", 0, 0), "gone.png  \u00b7  0 bytes");
}

TEST_F(WindowTextTest, sidebarSearchAndTitles) {
    folder.write("book/part1/ch1.md", "");
    folder.write("book/part1/ch2.md", "");
    folder.write("book/mdfiles/a.txt", "");
    folder.write("book/Chapter One.MD", "");
    folder.write("book/b.markdown", "");
    workspace->openFolder(folder / "book");
    // The query is matched without regard to case against the path below the root, not just the
    // file name. So "/" finds the files in subfolders, and "md" finds a.txt through its folder
    // mdfiles. Folders themselves are not listed.
    auto names = [&](const std::string& query) {
        std::vector<std::string> out;
        for (const auto& node : SidebarRows::searchResults(*workspace, query)) {
            out.push_back(workspace->relativePath(node.path));
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("Ch1"), V{"part1/ch1.md"});
    EXPECT_EQ(names("part1/"), (V{"part1/ch1.md", "part1/ch2.md"}));
    EXPECT_EQ(names("/"), (V{"mdfiles/a.txt", "part1/ch1.md", "part1/ch2.md"}));
    EXPECT_EQ(names("md").size(), 4u); // "b.markdown" holds no "md"
    // Only the ending .md is hidden, in capitals too. The longer .markdown stays, and a folder
    // keeps its full name even if that ends in .md.
    EXPECT_EQ(SidebarRows::rowTitle({folder / "book/Chapter One.MD", FileKind::markdown, std::nullopt}), "Chapter One");
    EXPECT_EQ(SidebarRows::rowTitle({folder / "book/b.markdown", FileKind::markdown, std::nullopt}), "b.markdown");
    EXPECT_EQ(SidebarRows::rowTitle({folder / "draft.md", FileKind::folder, std::vector<FileNode>{}}), "draft.md");
}

// Names whose bytes are not UTF-8 are shown in the platform's display form (U+FFFD for each such
// byte) and still opened, remembered and restored by their bytes.
TEST_F(WindowTextTest, namesThatAreNotUtf8_showInDisplayFormAndOpenByTheirBytes) {
    // The bytes 0xfc to 0xff never occur in valid UTF-8, so each of these names needs the display
    // form.
    const std::string book = folder / "b\xfeok";
    const std::string odd = folder.write("b\xfeok/\xff.md", "odd words");
    const std::string inner = folder.write("b\xfeok/part\xfd/ch.md", "inner");
    const std::string picture = folder.write("b\xfeok/cover\xfc.png", "png");
    workspace->openFolder(book);
    EXPECT_EQ(WindowText::title(*workspace), "b\ufffdok");
    ASSERT_EQ(workspace->allFiles().size(), 3u);

    workspace->select(odd);
    ASSERT_TRUE(workspace->document());
    EXPECT_EQ(workspace->document()->text(), "odd words");
    EXPECT_EQ(WindowText::title(*workspace), "\ufffd");
    EXPECT_EQ(WindowText::subtitle(*workspace), "b\ufffdok");
    EXPECT_EQ(WindowText::unsavedHeading(*workspace), "Save Changes to \u201c\ufffd.md\u201d?");
    workspace->select(inner);
    EXPECT_EQ(WindowText::subtitle(*workspace), "part\ufffd");
    workspace->select(picture);
    EXPECT_EQ(WindowText::title(*workspace), "cover\ufffd.png");
    EXPECT_EQ(SidebarRows::rowTitle({odd, FileKind::markdown, std::nullopt}), "\ufffd");
    EXPECT_EQ(SidebarRows::rowTitle({inner, FileKind::markdown, std::nullopt}), "ch");

    // The next start opens the same folder and file again, by their bytes.
    workspace->select(odd);
    EXPECT_EQ(settings->lastFolder(), book);
    EXPECT_EQ(settings->lastFile(), odd);
    EXPECT_EQ(settings->recentFolders(), std::vector<std::string>{book});
    // The new workspace shares only the settings with the old one, so the folder and selection it
    // shows must have been stored there byte for byte.
    auto restored = Workspace::create(*settings, scheduler);
    EXPECT_EQ(restored->rootFolder(), book);
    EXPECT_EQ(restored->selection(), odd);
}

TEST(OpenChoice, aFolderBecomesTheRootAndAFileOpensInItsFolder) {
    test::TempFolder folder;
    folder.write("book/part/ch1.md", "# One\n");
    folder.write("book/notes.md", "Notes\n");
    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    test::ManualScheduler scheduler;
    auto workspace = Workspace::create(*settings, scheduler);
    struct Case {
        std::string chosen;
        bool folderOnly;
        std::string root;
        std::optional<std::string> selected;
    };
    // In the third row "part/.." is resolved first, so the root is book and not book/part. In the
    // last row only the folder of the chosen file is opened.
    const Case cases[] = {
        {folder / "book", false, folder / "book", std::nullopt},
        {folder / "book/part/ch1.md", false, folder / "book/part", folder / "book/part/ch1.md"},
        {folder / "book/part/../notes.md", false, folder / "book", folder / "book/notes.md"},
        {folder / "book/part/ch1.md", true, folder / "book/part", std::nullopt},
    };
    // The rows share one workspace. The last one follows a row that selected notes.md, so its
    // empty selection also shows that the earlier one was dropped.
    for (const auto& c : cases) {
        openChosen(*workspace, c.chosen, c.folderOnly);
        EXPECT_EQ(workspace->rootFolder(), c.root) << c.chosen;
        EXPECT_EQ(workspace->selection(), c.selected) << c.chosen;
    }
}

} // namespace
} // namespace scrivlet
