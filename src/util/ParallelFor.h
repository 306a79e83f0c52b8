#pragma once

#include <cstddef>
#include <functional>

namespace scrivlet::util {

// Calls `work(i)` for every i below `count`, shared among the processors (up to `maxThreads`
// threads, the calling one included), and returns when all are done. The items are taken one at
// a time, so a long one does not leave the other threads idle. When no thread is to be had, the
// calling thread does the share it would have done.
void parallelFor(size_t count, const std::function<void(size_t)>& work, size_t maxThreads = 4);

} // namespace scrivlet::util
