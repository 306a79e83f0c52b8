#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <glib.h>

#include "util/Threads.h"

namespace scrivlet::util {

// One thread of its own, started with the first job, at a lower priority than the main thread
// (`runInBackground`) unless made with `Priority::normal`. It runs the newest job handed to it:
// a job that has not started when a newer one comes is dropped, its `done` never runs. Results
// come to `done` on the GLib main loop. The thread is not waited for: a job under way when the owner goes finishes and is
// dropped. Made, used and destroyed on the main thread.
template <typename Result> class NewestJobThread final {
public:
    using Job = std::function<Result()>;
    using Done = std::function<void(Result)>;

    enum class Priority { lowered, normal };

    explicit NewestJobThread(Priority priority = Priority::lowered) : shared_(std::make_shared<Shared>()) {
        shared_->lowered = priority == Priority::lowered;
        static GSourceFuncs funcs = {
            nullptr, nullptr, +[](GSource*, GSourceFunc callback, gpointer data) { return callback(data); },
            nullptr, nullptr, nullptr};
        shared_->arrivals = g_source_new(&funcs, sizeof(GSource));
        g_source_set_callback(shared_->arrivals, Shared::deliver, shared_.get(), nullptr);
        g_source_set_ready_time(shared_->arrivals, -1);
        g_source_attach(shared_->arrivals, nullptr);
    }

    ~NewestJobThread() {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->closed = true;
            shared_->next.reset();
            shared_->results.clear();
        }
        shared_->wake.notify_all();
        g_source_destroy(shared_->arrivals);
        g_source_unref(shared_->arrivals);
    }

    NewestJobThread(const NewestJobThread&) = delete;
    NewestJobThread& operator=(const NewestJobThread&) = delete;

    void submit(Job job, Done done) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->next = Pending{std::move(job), std::move(done)};
        }
        shared_->wake.notify_all();
        if (shared_->started) {
            return;
        }
        shared_->started = true;
        std::thread([shared = shared_] {
            if (shared->lowered) {
                runInBackground();
            }
            while (true) {
                Pending pending;
                {
                    std::unique_lock lock(shared->mutex);
                    shared->wake.wait(lock, [&] { return shared->closed || shared->next; });
                    if (shared->closed) {
                        return;
                    }
                    pending = std::move(*shared->next);
                    shared->next.reset();
                }
                Result result = pending.job();
                std::lock_guard lock(shared->mutex);
                if (shared->closed) {
                    return;
                }
                shared->results.emplace_back(std::move(pending.done), std::move(result));
                g_source_set_ready_time(shared->arrivals, 0);
            }
        }).detach();
    }

private:
    struct Pending {
        Job job;
        Done done;
    };

    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<Pending> next; // guarded by mutex
        bool closed = false;         // guarded by mutex
        // Results on their way to the main thread. They pass through the mutex rather than only
        // through the main loop's queue, so the hand-over is plain to a race detector too.
        std::vector<std::pair<Done, Result>> results; // guarded by mutex
        bool started = false;                         // main thread only
        bool lowered = true;                          // set before the thread starts
        // Made and destroyed on the main thread, woken by the worker while `closed` is false: it
        // hands the results over on the main loop.
        GSource* arrivals = nullptr;

        static gboolean deliver(gpointer data) {
            auto* shared = static_cast<Shared*>(data);
            g_source_set_ready_time(shared->arrivals, -1);
            std::vector<std::pair<Done, Result>> results;
            {
                std::lock_guard lock(shared->mutex);
                results.swap(shared->results);
            }
            for (auto& [done, result] : results) {
                done(std::move(result));
            }
            return G_SOURCE_CONTINUE;
        }
    };

    std::shared_ptr<Shared> shared_;
};

} // namespace scrivlet::util
