#pragma once

// What the benchmarks that drive the real widgets share.

#include <chrono>
#include <functional>

#include <glib.h>

#include "util/Scheduler.h"

namespace scrivlet::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Never runs anything: the document's autosave (a pull of the whole text and a write of 1 MB)
// and other delayed work stay out of the measurements.
class HeldScheduler final : public Scheduler {
public:
    TaskId schedule(double, std::function<void()>) override { return ++next_; }
    void cancel(TaskId) override {}
    double now() const override { return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC; }

private:
    TaskId next_ = 0;
};

} // namespace scrivlet::bench
