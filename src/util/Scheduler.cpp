/*
 * Turns each task into a one-shot GLib timer and keeps the timer's source id under the task's own
 * id until it fires, is cancelled or the scheduler goes. The `Pending` record belongs to the
 * timer: GLib frees it through the destroy callback however the source ends.
 */
#include "util/Scheduler.h"

#include <cmath>

#include <glib.h>

namespace scrivlet {

struct GLibScheduler::Pending {
    GLibScheduler* owner;
    TaskId id;
    std::function<void()> task;
};

GLibScheduler::~GLibScheduler() {
    for (const auto& [id, source] : sources_) {
        g_source_remove(source);
    }
}

Scheduler::TaskId GLibScheduler::schedule(double seconds, std::function<void()> task) {
    const TaskId id = next_++;
    auto* pending = new Pending{this, id, std::move(task)};
    // A negative delay becomes 0; 0.25 seconds gives 250.
    const auto milliseconds = static_cast<guint>(std::max(0.0, std::round(seconds * 1000)));
    sources_[id] = g_timeout_add_full(
        G_PRIORITY_DEFAULT, milliseconds,
        +[](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            // Forgotten before the task runs, so a cancel from inside it or later finds nothing
            // and leaves the finishing source alone.
            p->owner->sources_.erase(p->id);
            // The task may schedule or cancel others; it runs after the bookkeeping.
            auto task = std::move(p->task);
            task();
            return G_SOURCE_REMOVE;
        },
        pending, +[](gpointer data) { delete static_cast<Pending*>(data); });
    return id;
}

void GLibScheduler::cancel(TaskId id) {
    if (auto it = sources_.find(id); it != sources_.end()) {
        g_source_remove(it->second);
        sources_.erase(it);
    }
}

double GLibScheduler::now() const { return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC; }

} // namespace scrivlet
