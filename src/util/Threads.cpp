#include "util/Threads.h"

#include <sys/resource.h>
#include <unistd.h>

namespace scrivlet::util {

void runInBackground() {
    // On Linux a thread's nice value is its own; it matters only when the processors are busy.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

} // namespace scrivlet::util
