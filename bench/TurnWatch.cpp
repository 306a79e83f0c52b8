#include "TurnWatch.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <thread>

namespace scrivlet::bench {

namespace {

// When the current turn's handlers started (0 while the loop waits), in microseconds of the
// monotonic clock; written by the main thread, read by the stack sampler.
std::atomic<gint64> turnStarted{0};

// The main thread's processor time, in microseconds. A turn that took long on the clock but
// little of this waited for a processor (the machine is shared) rather than held the loop with work.
gint64 threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<gint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The watch's check runs first after the wait, its prepare first before the next one (its
// priority is above every other source's).
gboolean watchPrepare(GSource* source, gint* timeout) {
    auto* watch = reinterpret_cast<TurnWatch*>(source);
    const gint64 now = g_get_monotonic_time();
    const gint64 started = turnStarted.exchange(0);
    if (started) {
        const gint64 work = threadTime() - watch->workStarted;
        if (now - started > watch->longest) {
            watch->longest = now - started;
            watch->longestAt = started - watch->origin;
            watch->longestWork = work;
        }
        watch->mostWork = std::max(watch->mostWork, work);
        watch->over50 += now - started > 50000 ? 1 : 0;
        watch->workOver50 += work > 50000 ? 1 : 0;
    }
    *timeout = -1;
    return FALSE;
}

gboolean watchCheck(GSource* source) {
    reinterpret_cast<TurnWatch*>(source)->workStarted = threadTime();
    turnStarted = g_get_monotonic_time();
    return FALSE;
}

GSourceFuncs watchFuncs = {watchPrepare, watchCheck, nullptr, nullptr, nullptr, nullptr};

void printStack(int) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    constexpr const char line[] = "--- main thread held 40 ms:\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line, sizeof line - 1);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

} // namespace

TurnWatch* startWatch() {
    auto* watch = reinterpret_cast<TurnWatch*>(g_source_new(&watchFuncs, sizeof(TurnWatch)));
    watch->longest = 0;
    watch->longestAt = 0;
    watch->longestWork = 0;
    watch->mostWork = 0;
    watch->workStarted = 0;
    watch->over50 = 0;
    watch->workOver50 = 0;
    watch->origin = g_get_monotonic_time();
    // A turn begun before the watch is not its to time.
    turnStarted = 0;
    g_source_set_priority(&watch->source, G_PRIORITY_HIGH - 100);
    g_source_attach(&watch->source, nullptr);
    return watch;
}

void stopWatch(TurnWatch* watch) {
    g_source_destroy(&watch->source);
    g_source_unref(&watch->source);
}

void sampleStacks(pthread_t mainThread) {
    void* warm[1];
    backtrace(warm, 1); // loads what backtrace needs before any signal
    std::signal(SIGPROF, printStack);
    std::thread([mainThread] {
        gint64 sampled = 0;
        for (;;) {
            g_usleep(5000);
            const gint64 started = turnStarted;
            const gint64 now = g_get_monotonic_time();
            if (started && now - std::max(started, sampled) > 40000) {
                sampled = now;
                pthread_kill(mainThread, SIGPROF);
            }
        }
    }).detach();
}

} // namespace scrivlet::bench
