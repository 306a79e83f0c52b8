#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace scrivlet {

// Runs work after a delay on the main loop. Everything time-based (autosave, debounces, the
// watcher's grouping window, fades) goes through here, so tests can move time by hand.
class Scheduler {
public:
    using TaskId = uint64_t;
    // Never returned by `schedule`.
    static constexpr TaskId noTask = 0;

    virtual ~Scheduler() = default;
    // Runs `task` once, `seconds` from now.
    virtual TaskId schedule(double seconds, std::function<void()> task) = 0;
    // A cancelled task never runs; cancelling a task that ran or `noTask` does nothing.
    virtual void cancel(TaskId id) = 0;
    // Monotonic time in seconds.
    virtual double now() const = 0;
};

// The GLib main loop's timers.
class GLibScheduler final : public Scheduler {
public:
    GLibScheduler() = default;
    ~GLibScheduler() override;
    GLibScheduler(const GLibScheduler&) = delete;
    GLibScheduler& operator=(const GLibScheduler&) = delete;

    TaskId schedule(double seconds, std::function<void()> task) override;
    void cancel(TaskId id) override;
    double now() const override;

private:
    struct Pending;
    std::unordered_map<TaskId, unsigned> sources_;
    TaskId next_ = 1;
};

} // namespace scrivlet
