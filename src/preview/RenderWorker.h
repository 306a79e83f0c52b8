#pragma once

#include <functional>
#include <memory>

#include "preview/PageBlocks.h"
#include "util/NewestJobThread.h"

namespace scrivlet {

// Runs the preview's rendering away from the main thread, so a slow render never holds up typing.
class RenderWorker {
public:
    using Job = std::function<RenderedPage()>;
    using Done = std::function<void(RenderedPage page)>;

    virtual ~RenderWorker() = default;
    // Runs `job` off the main thread and hands its result to `done` on the main thread. A job
    // that has not started when a newer one comes is dropped, its `done` never runs: only the
    // newest text is worth rendering. Nothing runs `done` once the worker is gone. Main thread
    // only.
    virtual void submit(Job job, Done done) = 0;
};

// One thread of its own, started with the first job, and results through the GLib main loop.
// The thread is not waited for: a render under way when the worker goes finishes and is dropped.
class ThreadRenderWorker final : public RenderWorker {
public:
    void submit(Job job, Done done) override { thread_.submit(std::move(job), std::move(done)); }

private:
    util::NewestJobThread<RenderedPage> thread_;
};

} // namespace scrivlet
