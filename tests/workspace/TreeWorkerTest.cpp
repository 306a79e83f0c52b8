// Changes on disk read away from the main thread: what a batch brings, in which order, and what is
// dropped.

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "rendering/ImageCache.h"
#include "settings/Settings.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Paths.h"
#include "workspace/Workspace.h"

namespace scrivlet {
namespace {

// A tree worker the test drives, keeping what a worker thread keeps: one job under way and the
// newest one waiting. A job reads the disk when `load` says, and its result arrives on `deliver`.
class HeldTreeWorker final : public TreeWorker {
public:
    // Each job goes through `waiting` first. With one under way, a third submit replaces the
    // second, whose `done` is then never called.
    void submit(Job job, Done done) override {
        waiting = Work{std::move(job), std::move(done)};
        if (!running) {
            running = std::move(waiting);
            waiting.reset();
        }
    }
    // Needs a job under way. Reading early lets a test change the disk between the read and the
    // delivery.
    void load() { loaded = running->job(); }
    // Hands the job under way its result (read now unless `load` read it before) and starts the
    // waiting one.
    void deliver() {
        // Both slots are settled before `done` is called, so a callback that submits again finds
        // the worker in a consistent state. Needs a job under way.
        Work work = std::move(*running);
        running = std::move(waiting);
        waiting.reset();
        LoadedTree result = loaded ? std::move(*loaded) : work.job();
        // Cleared so that an early read is not handed to the next job as well.
        loaded.reset();
        work.done(std::move(result));
    }

    struct Work {
        Job job;
        Done done;
    };
    std::optional<Work> running;
    // Filled only while `running` is, as submit and deliver both move a waiting job up as soon as
    // that slot is free.
    std::optional<Work> waiting;
    std::optional<LoadedTree> loaded;
};

class TreeWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        workspace = Workspace::create(*settings, scheduler, worker);
    }
    // The lookup is shared by the whole process and opening a folder sets it, so it is emptied
    // before the next test runs.
    void TearDown() override { ImageCache::setLookup({}); }
    size_t files() const { return workspace->allFiles().size(); }

    test::TempFolder folder;
    test::ManualScheduler scheduler;
    // The fixture keeps its own reference, so a test can still deliver after the workspace is
    // gone.
    std::shared_ptr<HeldTreeWorker> worker = std::make_shared<HeldTreeWorker>();
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
};

TEST_F(TreeWorkerTest, batchesWhileATreeIsRead_areAnsweredByOneReadOfTheNewestState) {
    const std::string chapter = folder.write("ch.md", "v0");
    workspace->openFolder(folder.path());
    workspace->select(chapter);
    const uint64_t before = workspace->treeGeneration();

    folder.write("one.md", "");
    // This batch becomes the job under way. The next one waits, and the third takes its place.
    workspace->fileSystemChanged();
    // Nothing was read on the main thread.
    EXPECT_EQ(files(), 1u);
    EXPECT_EQ(workspace->treeGeneration(), before);
    folder.write("two.md", "");
    workspace->fileSystemChanged();
    folder.write("three.md", "");
    ::truncate(chapter.c_str(), 0);
    workspace->fileSystemChanged();

    worker->deliver();
    worker->deliver();
    EXPECT_FALSE(worker->running);
    EXPECT_EQ(files(), 4u);
    // Three batches gave two reads: the first job and the newest. Both ran after the last change,
    // yet each delivery raises the generation by one.
    EXPECT_EQ(workspace->treeGeneration(), before + 2);
    EXPECT_EQ(workspace->document()->text(), "");
}

TEST_F(TreeWorkerTest, treeReadBeforeAFileWasMadeHere_keepsTheNewerTree) {
    const std::string gone = folder.write("gone.md", "");
    workspace->openFolder(folder.path());
    ::unlink(gone.c_str());
    workspace->fileSystemChanged();
    // Takes a snapshot with "gone.md" already deleted and "Untitled.md" not yet made, so it lists
    // no files. Applied after the creation below, it would drop the new file from the tree.
    worker->load();
    const auto made = workspace->createMarkdownFile(folder.path());
    ASSERT_TRUE(std::holds_alternative<Workspace::NewFile>(made));
    worker->deliver();
    ASSERT_EQ(files(), 1u);
    EXPECT_EQ(workspace->allFiles().front().path, folder / "Untitled.md");
    EXPECT_EQ(workspace->selection(), folder / "Untitled.md");
}

TEST_F(TreeWorkerTest, treeOfAFolderNoLongerOpen_orOfAWorkspaceGone_isDropped) {
    folder.write("a/one.md", "");
    folder.write("b/two.md", "");
    workspace->openFolder(folder / "a");
    workspace->fileSystemChanged();
    workspace->openFolder(folder / "b");
    // The job was submitted for folder "a", so its result must not replace the tree of "b".
    worker->deliver();
    ASSERT_EQ(files(), 1u);
    EXPECT_EQ(workspace->allFiles().front().path, folder / "b/two.md");
    EXPECT_EQ(ImageCache::lookup()->root, folder / "b");

    workspace->fileSystemChanged();
    workspace.reset();
    // Nothing is asserted afterwards: the test is that `done` can still run without touching the
    // destroyed workspace.
    worker->deliver();
}

TEST(ThreadTreeWorker, readsOffTheMainThreadAndDeliversOnIt) {
    test::TempFolder folder;
    folder.write("one.md", "");
    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    test::ManualScheduler scheduler;
    auto worker = std::make_shared<ThreadTreeWorker>();
    auto workspace = Workspace::create(*settings, scheduler, worker);
    workspace->openFolder(folder.path());
    folder.write("two.md", "");
    workspace->fileSystemChanged();
    // The main loop has not run since the change, so even a finished read cannot have been
    // delivered yet.
    EXPECT_EQ(workspace->allFiles().size(), 1u);
    EXPECT_TRUE(test::spinMainLoopUntil([&] { return workspace->allFiles().size() == 2; }));

    const auto main = std::this_thread::get_id();
    std::thread::id readOn;
    // A default id stands for no thread, so the wait below ends once the callback has stored a
    // real one.
    std::thread::id deliveredOn;
    worker->submit(
        [&] {
            readOn = std::this_thread::get_id();
            return LoadedTree{};
        },
        [&](LoadedTree) { deliveredOn = std::this_thread::get_id(); });
    ASSERT_TRUE(test::spinMainLoopUntil([&] { return deliveredOn != std::thread::id(); }));
    EXPECT_NE(readOn, main);
    EXPECT_EQ(deliveredOn, main);
    // This test has no fixture whose TearDown would empty the shared lookup.
    ImageCache::setLookup({});
}

} // namespace
} // namespace scrivlet
