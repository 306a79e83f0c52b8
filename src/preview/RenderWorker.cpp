/*
 * Runs render jobs on one detached thread and brings their results back to the main thread through
 * the GLib main loop. Submitting replaces whatever job still waits in a single slot, and the
 * thread empties that slot before rendering. The worker, the thread and the results under way
 * share one state block, which lives until the last of them lets go, so the worker can be
 * destroyed in the middle of a render.
 */
#include "preview/RenderWorker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <glib.h>

namespace scrivlet {

struct ThreadRenderWorker::Shared {
    struct Pending {
        Job job;
        Done done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Pending> next; // guarded by mutex
    bool closed = false;         // guarded by mutex
    bool started = false;        // main thread only
    // Set on the main thread when the worker goes; results arriving after that are dropped.
    bool gone = false;

    // A result on its way to the main thread.
    struct Delivery {
        std::shared_ptr<Shared> shared;
        Done done;
        RenderedPage page;
    };
};

ThreadRenderWorker::ThreadRenderWorker() : shared_(std::make_shared<Shared>()) {}

ThreadRenderWorker::~ThreadRenderWorker() {
    shared_->gone = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->next.reset();
    }
    shared_->wake.notify_all();
}

void ThreadRenderWorker::submit(Job job, Done done) {
    {
        std::lock_guard lock(shared_->mutex);
        // Submitting A, B and C while A renders overwrites B here; A and then C are delivered.
        shared_->next = Shared::Pending{std::move(job), std::move(done)};
    }
    shared_->wake.notify_all();
    if (shared_->started) {
        return;
    }
    shared_->started = true;
    std::thread([shared = shared_] {
        while (true) {
            Shared::Pending pending;
            {
                std::unique_lock lock(shared->mutex);
                // Testing the state under the lock means a job submitted before the wait begins is
                // still seen.
                shared->wake.wait(lock, [&] { return shared->closed || shared->next; });
                if (shared->closed) {
                    return;
                }
                pending = std::move(*shared->next);
                shared->next.reset();
            }
            // The job runs with the mutex released, so submitting does not wait for a render.
            auto* delivery = new Shared::Delivery{shared, std::move(pending.done), pending.job()};
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                +[](gpointer data) -> gboolean {
                    auto* delivery = static_cast<Shared::Delivery*>(data);
                    if (!delivery->shared->gone) {
                        delivery->done(std::move(delivery->page));
                    }
                    return G_SOURCE_REMOVE;
                },
                delivery, +[](gpointer data) { delete static_cast<Shared::Delivery*>(data); });
        }
    }).detach();
}

} // namespace scrivlet
