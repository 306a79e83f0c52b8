#pragma once

// Times the turns of the default main context. A turn is timed from the moment the loop stops
// waiting for events to the moment it waits again: the time spent in the handlers of that turn,
// which no event can interrupt.

#include <pthread.h>

#include <glib.h>

namespace scrivlet::bench {

struct TurnWatch {
    GSource source;
    gint64 longest;
    gint64 longestAt;
    // The processor time of the longest turn, and the most any turn took.
    gint64 longestWork;
    gint64 mostWork;
    gint64 origin;
    gint64 workStarted;
    int over50;
    // Turns that took more than 50 ms of the main thread's processor time.
    int workOver50;
};

// Attached to the default main context; stop it with stopWatch.
TurnWatch* startWatch();
void stopWatch(TurnWatch* watch);

// Prints the main thread's stack to stderr whenever one turn has taken 40 ms more, to find what
// holds it.
void sampleStacks(pthread_t mainThread);

} // namespace scrivlet::bench
