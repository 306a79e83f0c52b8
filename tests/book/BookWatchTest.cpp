/*
 * Follows the book of a workspace's open folder through disk changes, reordering, undo and
 * stepping between chapters. A watch built with false has its result ready when the triggering
 * call returns; one built with true reads in the background and needs the main loop to run before
 * its book arrives. The tests open the folder only after building the watch, so they see the first
 * read too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "book/BookWatch.h"
#include "settings/Settings.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

class BookWatchTest : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        folder.write("Book.txt", "one.md\ntwo.md\n");
        one = folder.write("one.md", "# One\n\nFirst words.\n");
        two = folder.write("two.md", "# Two\n");
        workspace = Workspace::create(*settings, scheduler);
    }
    // Dereferences the book unchecked, so a test must first make sure that one is loaded.
    std::vector<std::string> titles(const BookWatch& watch) {
        std::vector<std::string> out;
        for (const auto& summary : watch.book()->summaries) {
            out.push_back(summary.title);
        }
        return out;
    }

    test::TempFolder folder;
    test::ManualScheduler scheduler;
    std::shared_ptr<Settings> settings;
    // Declared after the settings and the scheduler it is created with, so the fixture lets go of
    // it before them.
    std::shared_ptr<Workspace> workspace;
    std::string one;
    std::string two;
};

TEST_F(BookWatchTest, readsTheBookOfTheOpenFolderAgainAfterChangesOnDisk) {
    BookWatch watch(workspace, false);
    int changes = 0;
    watch.signalChanged().connect([&] { ++changes; });
    EXPECT_FALSE(watch.book());
    workspace->openFolder(folder.path());
    ASSERT_TRUE(watch.book());
    EXPECT_EQ(titles(watch), (std::vector<std::string>{"One", "Two"}));
    // Read once: the folder's first tree is no change on disk.
    EXPECT_EQ(changes, 1);

    folder.write("two.md", "# Second\n");
    // Writing the file does not notify the workspace here; this call stands in for the notice of a
    // disk change.
    workspace->fileSystemChanged();
    EXPECT_EQ(titles(watch), (std::vector<std::string>{"One", "Second"}));
    // A lower bound, because one disk change may be signalled more than once.
    EXPECT_GE(changes, 2);

    const auto moved = watch.move(1, 0);
    ASSERT_TRUE(moved.change);
    EXPECT_EQ(titles(watch), (std::vector<std::string>{"Second", "One"}));
    EXPECT_EQ(watch.undo(*moved.change), std::nullopt);
    EXPECT_EQ(titles(watch), (std::vector<std::string>{"One", "Second"}));
}

// A folder just opened shows its book's titles while its words are counted, then its word
// counts; a book with titles only never replaces a counted one.
TEST_F(BookWatchTest, inTheBackground_theTitlesArriveOnTheMainLoopAndThenTheWordCounts) {
    BookWatch watch(workspace, true);
    std::vector<bool> counted;
    // Notes at each signal whether the book had its word counts; no book yet counts as false.
    watch.signalChanged().connect([&] { counted.push_back(watch.book() && watch.book()->counted); });
    workspace->openFolder(folder.path());
    EXPECT_TRUE(watch.isReading());
    ASSERT_TRUE(test::spinMainLoopUntil([&] { return !watch.isReading(); }));
    ASSERT_TRUE(watch.book());
    EXPECT_TRUE(watch.book()->counted);
    // The heading's word counts but its # does not: One, First, words.
    EXPECT_EQ(watch.book()->summaries[0].words, 3);
    ASSERT_FALSE(counted.empty());
    // False sorts before true, so {false, true} passes and {true, false} fails.
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end())) << "titles only after the counts";
    EXPECT_TRUE(counted.back());
}

TEST_F(BookWatchTest, openNeighbour_followsTheBooksOrder) {
    BookWatch watch(workspace, false);
    workspace->openFolder(folder.path());
    workspace->select(one);
    EXPECT_TRUE(watch.openNeighbour(true));
    EXPECT_EQ(workspace->selection(), two);
    // There is no chapter after the last: the call reports false and leaves the selection alone.
    EXPECT_FALSE(watch.openNeighbour(true));
    EXPECT_EQ(workspace->selection(), two);
    EXPECT_TRUE(watch.openNeighbour(false));
    EXPECT_EQ(workspace->selection(), one);
}

} // namespace
} // namespace scrivlet
