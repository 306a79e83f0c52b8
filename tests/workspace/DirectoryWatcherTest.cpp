// The watcher on real inotify. Events arrive through the GLib main loop; the grouping window
// runs on the manual scheduler, so no test waits for time to pass.

#include <gtest/gtest.h>

#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "workspace/DirectoryWatcher.h"

namespace scrivlet {
namespace {

using test::spinMainLoopUntil;

class WatcherTest : public testing::Test {
protected:
    std::unique_ptr<DirectoryWatcher> watch(const std::string& path) {
        return std::make_unique<DirectoryWatcher>(path, scheduler, [this] { ++calls; });
    }
    // Waits until the watcher has seen a change, then lets the window run out.
    void expectOneCallbackFor(DirectoryWatcher& watcher, const std::function<void()>& change) {
        const int before = calls;
        change();
        ASSERT_TRUE(spinMainLoopUntil([&] { return watcher.hasPendingWindow(); }));
        scheduler.advance(DirectoryWatcher::window - 0.01);
        EXPECT_EQ(calls, before);
        scheduler.advance(0.02);
        EXPECT_EQ(calls, before + 1);
    }

    test::TempFolder folder;
    test::ManualScheduler scheduler;
    int calls = 0;
};

TEST_F(WatcherTest, burstOfChanges_givesOneCallbackAtTheEndOfTheWindow) {
    auto watcher = watch(folder.path());
    ASSERT_TRUE(watcher->isWatching());
    expectOneCallbackFor(*watcher, [&] {
        for (int i = 0; i < 10; ++i) {
            folder.write("file" + std::to_string(i) + ".md", "x");
        }
    });
    // Everything was read in that window: nothing is left over.
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(watcher->hasPendingWindow());
}

TEST_F(WatcherTest, watchesEveryDepthAndFoldersTheTreeLeavesOut) {
    folder.write("a/b/c/deep.md", "x");
    folder.write(".git/objects/x", "x");
    folder.write("node_modules/pkg/index.js", "x");
    auto watcher = watch(folder.path());
    for (const char* path : {"a/b/c/deep.md", ".git/objects/x", "node_modules/pkg/index.js"}) {
        expectOneCallbackFor(*watcher, [&] { folder.write(path, "changed"); });
    }
}

TEST_F(WatcherTest, foldersCreatedLaterAreWatchedToo) {
    auto watcher = watch(folder.path());
    expectOneCallbackFor(*watcher, [&] { folder.makeFolder("new/inner"); });
    expectOneCallbackFor(*watcher, [&] { folder.write("new/inner/ch.md", "x"); });
    expectOneCallbackFor(*watcher, [&] { ::rename((folder / "new").c_str(), (folder / "moved").c_str()); });
    expectOneCallbackFor(*watcher, [&] { folder.makeFolder("moved/inner/later"); });
    expectOneCallbackFor(*watcher, [&] { folder.write("moved/inner/later/x.md", "x"); });
}

TEST_F(WatcherTest, destroyedWatcher_neverCallsBack) {
    auto watcher = watch(folder.path());
    folder.write("x.md", "x");
    ASSERT_TRUE(spinMainLoopUntil([&] { return watcher->hasPendingWindow(); }));
    watcher.reset();
    scheduler.advance(1);
    folder.write("y.md", "y");
    for (int i = 0; i < 10; ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(WatcherTest, missingFolder_staysSilent) {
    auto watcher = watch(folder / "no-such-folder");
    EXPECT_FALSE(watcher->isWatching());
    scheduler.advance(1);
    EXPECT_EQ(calls, 0);
}

// The real main-loop timer delivers the callback too.
TEST(WatcherOnMainLoop, callbackArrivesThroughGLibTimers) {
    test::TempFolder folder;
    GLibScheduler scheduler;
    int calls = 0;
    DirectoryWatcher watcher(folder.path(), scheduler, [&] { ++calls; });
    folder.write("ch.md", "x");
    EXPECT_TRUE(spinMainLoopUntil([&] { return calls == 1; }, 30));
}

} // namespace
} // namespace scrivlet
