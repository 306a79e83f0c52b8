/*
 * Helper threads and the caller run the same loop, drawing indices from one atomic counter, so
 * each index is handed out once.
 */
#include "util/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace scrivlet::util {

void parallelFor(size_t count, const std::function<void(size_t)>& work, size_t maxThreads) {
    if (count == 0) {
        return;
    }
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1; 8
    // processors, a limit of 4 and 3 items give 3 threads.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::min(maxThreads, count));
    std::atomic<size_t> next = 0;
    auto share = [&] {
        for (size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(share);
        } catch (const std::system_error&) {
            break;
        }
    }
    share();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace scrivlet::util
