#pragma once

#include <optional>
#include <utility>

#include "preview/RenderWorker.h"

namespace scrivlet::test {

// A render worker driven by the test. Renders at once unless `held`; held, it keeps what a
// worker thread would: one job under way and the newest one waiting.
class ManualRenderWorker final : public RenderWorker {
public:
    void submit(Job job, Done done) override {
        if (!held) {
            done(job());
            return;
        }
        waiting = Work{std::move(job), std::move(done)};
        if (!running) {
            running = std::move(waiting);
            waiting.reset();
        }
    }
    // Finishes the job under way and starts the waiting one; false when nothing ran.
    bool finishOne() {
        if (!running) {
            return false;
        }
        Work work = std::move(*running);
        running = std::move(waiting);
        waiting.reset();
        work.done(work.job());
        return true;
    }

    bool held = false;
    struct Work {
        Job job;
        Done done;
    };
    std::optional<Work> running;
    std::optional<Work> waiting;
};

} // namespace scrivlet::test
