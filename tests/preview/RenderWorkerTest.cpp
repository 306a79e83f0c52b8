// The worker thread under the preview, and the render pipeline used from several threads at once
// (run these under ThreadSanitizer with `make check-tsan`).

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "preview/RenderWorker.h"
#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"
#include "support/MainLoop.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

// Fills in the HTML alone; the other fields keep their defaults.
RenderedPage pageOf(std::string html) {
    RenderedPage page;
    page.html = std::move(html);
    return page;
}

TEST(ThreadRenderWorker, resultsComeOnTheMainLoop_waitingJobsAreReplaced) {
    ThreadRenderWorker worker;
    std::promise<void> release;
    // A shared future can be copied, which lets the closure that holds it be copied too.
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> delivered;
    // The vector has no lock: the test relies on the callbacks running on the main loop, which is
    // this thread.
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::promise<void> started;

    worker.submit(
        [released, &ranOn, &started] {
            // Written before the promise is set and read after the main thread has waited on it,
            // so this plain variable needs no lock.
            ranOn = std::this_thread::get_id();
            started.set_value();
            released.wait();
            return pageOf("first");
        },
        [&](RenderedPage page) { delivered.push_back(page.html); });
    // Without this wait the first job might still be queued when the next two arrive. It would
    // then be replaced itself, and the list would hold just "third".
    started.get_future().wait();
    // While the first job runs, two more come; only the newer one is rendered.
    worker.submit([] { return pageOf("second"); }, [&](RenderedPage page) { delivered.push_back(page.html); });
    worker.submit([] { return pageOf("third"); }, [&](RenderedPage page) { delivered.push_back(page.html); });
    // Released after both submissions, so "second" is still waiting when "third" takes its place.
    release.set_value();

    ASSERT_TRUE(test::spinMainLoopUntil([&] { return delivered.size() == 2; }, 10));
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "third"}));
    EXPECT_NE(ranOn, mainThread);
}

// The job is still blocked when the worker is destroyed, and its release comes after the scope. A
// destructor that waited for the running job would therefore hang here.
TEST(ThreadRenderWorker, nothingIsDeliveredOnceTheWorkerIsGone) {
    std::promise<void> release;
    std::promise<void> started;
    // Declared outside the worker's scope because the job writes it after the worker is gone;
    // atomic because the main thread polls it meanwhile.
    std::atomic<bool> finished = false;
    bool delivered = false;
    {
        ThreadRenderWorker worker;
        worker.submit(
            [future = release.get_future().share(), &finished, &started] {
                started.set_value();
                future.wait();
                finished = true;
                return pageOf("late");
            },
            [&](RenderedPage) { delivered = true; });
        started.get_future().wait();
    }
    release.set_value();
    ASSERT_TRUE(test::spinMainLoopUntil([&] { return finished.load(); }, 10));
    // The job sets its flag before it returns, so a result could still be posted a moment later.
    // This condition is never met, so the loop keeps running for the short limit and gives such a
    // result time to show up.
    test::spinMainLoopUntil([] { return false; }, 0.1);
    EXPECT_FALSE(delivered);
}

// Renders with pictures on two threads while the main thread changes the image lookup.
TEST(RenderPipeline, rendersFromSeveralThreadsWhileTheLookupChanges) {
    test::TempFolder folder;
    folder.write("book/images/cover.png", "not really a picture");
    const std::string text = "# Title\n\n![Cover](cover.png)\n\nText[^1] ==mark== [TODO: x]\n\n[^1]: Note.\n";
    // Taken before any lookup is set here. The folder "elsewhere" is not created, so the cover can
    // be found through the lookup alone.
    const std::string expected = MarkdownRenderer::documentHTML(text, folder / "elsewhere", true);

    std::atomic<bool> stop = false;
    std::vector<std::thread> renderers;
    std::atomic<int> rendered = 0;
    for (int i = 0; i < 2; ++i) {
        renderers.emplace_back([&] {
            while (!stop) {
                const std::string html = MarkdownRenderer::documentHTML(text, folder / "elsewhere", true);
                // The picture's address may differ from one pass to the next as the lookup
                // changes, so the check is on the heading, which does not depend on it.
                EXPECT_NE(html.find("<h1"), std::string::npos);
                ImageCache::shared().size(folder / "book/images/cover.png");
                ++rendered;
            }
        });
    }
    // Each pass sets a lookup, empties the cache and clears the lookup again, so the loop ends in
    // the state the final comparison needs.
    for (int i = 0; i < 200; ++i) {
        ImageCache::setLookup({folder / "book", {{"cover.png", folder / "book/images/cover.png"}}});
        ImageCache::shared().removeAll();
        ImageCache::setLookup({});
    }
    // The 200 passes may be over before the threads have done much; this makes sure at least ten
    // renders have finished before they are stopped.
    while (rendered < 10) {
        std::this_thread::yield();
    }
    stop = true;
    for (auto& thread : renderers) {
        thread.join();
    }
    EXPECT_EQ(MarkdownRenderer::documentHTML(text, folder / "elsewhere", true), expected);
}

} // namespace
} // namespace scrivlet
