/*
 * Runs tree loads on one detached background thread and hands each finished tree back through a
 * GLib source on the default main context. `submit` leaves the job in a slot, the thread takes it
 * from there, and `deliver` runs the callback with the result. They meet in `Shared`, which the
 * thread co-owns, so it outlives the worker object while a load is still running.
 */
#include "workspace/TreeWorker.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <glib.h>

#include "util/Threads.h"

namespace scrivlet {

struct ThreadTreeWorker::Shared {
    struct Pending {
        Job job;
        Done done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    // One slot, not a queue: when B and then C arrive while A is loading, C overwrites B and runs
    // next.
    std::optional<Pending> next;                      // guarded by mutex
    bool closed = false;                              // guarded by mutex
    std::vector<std::pair<Done, LoadedTree>> results; // guarded by mutex
    bool started = false;                             // main thread only
    // Made and destroyed on the main thread, woken by the worker while `closed` is false: it
    // hands the results over on the main loop.
    GSource* arrivals = nullptr;

    static gboolean deliver(gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        // Disarmed before the results are taken: a result added later arms the source again. The
        // other way round, that wake-up could be lost.
        g_source_set_ready_time(shared->arrivals, -1);
        std::vector<std::pair<Done, LoadedTree>> results;
        {
            std::lock_guard lock(shared->mutex);
            // Swapped out so that the callbacks run without the lock; one that calls `submit`
            // would otherwise deadlock on it.
            results.swap(shared->results);
        }
        for (auto& [done, loaded] : results) {
            done(std::move(loaded));
        }
        return G_SOURCE_CONTINUE;
    }
};

ThreadTreeWorker::ThreadTreeWorker() : shared_(std::make_shared<Shared>()) {
    // With no prepare or check function, the ready time alone decides when the source fires: -1 is
    // never, 0 is at once.
    static GSourceFuncs funcs = {
        nullptr, nullptr, +[](GSource*, GSourceFunc callback, gpointer data) { return callback(data); },
        nullptr, nullptr, nullptr};
    shared_->arrivals = g_source_new(&funcs, sizeof(GSource));
    g_source_set_callback(shared_->arrivals, Shared::deliver, shared_.get(), nullptr);
    g_source_set_ready_time(shared_->arrivals, -1);
    g_source_attach(shared_->arrivals, nullptr);
}

ThreadTreeWorker::~ThreadTreeWorker() {
    {
        std::lock_guard lock(shared_->mutex);
        // Set under the lock before the source is destroyed, because the thread touches `arrivals`
        // only under this lock and while `closed` is false.
        shared_->closed = true;
        shared_->next.reset();
        shared_->results.clear();
    }
    shared_->wake.notify_all();
    g_source_destroy(shared_->arrivals);
    g_source_unref(shared_->arrivals);
}

void ThreadTreeWorker::submit(Job job, Done done) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->next = Shared::Pending{std::move(job), std::move(done)};
    }
    shared_->wake.notify_all();
    if (shared_->started) {
        return;
    }
    shared_->started = true;
    std::thread([shared = shared_] {
        util::runInBackground();
        while (true) {
            Shared::Pending pending;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->closed || shared->next; });
                if (shared->closed) {
                    return;
                }
                pending = std::move(*shared->next);
                shared->next.reset();
            }
            // Runs without the lock, so neither `submit` nor the destructor waits for the disk.
            LoadedTree loaded = pending.job();
            std::lock_guard lock(shared->mutex);
            if (shared->closed) {
                return;
            }
            shared->results.emplace_back(std::move(pending.done), std::move(loaded));
            g_source_set_ready_time(shared->arrivals, 0);
        }
    }).detach();
}

} // namespace scrivlet
