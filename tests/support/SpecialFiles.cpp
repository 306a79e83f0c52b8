/*
 * Makes the unusual files that reading code has to cope with, a named pipe and a sparse file, and
 * tells whether a read of the pipe blocks. The check runs the read on another thread and frees it
 * before returning, since the future's destructor would otherwise wait for a read that never ends.
 */
#include "support/SpecialFiles.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet::test {

std::string makeFifo(const TempFolder& folder, const std::string& relative) {
    const std::string path = folder / relative;
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed for " + path);
    }
    return path;
}

std::string makeSparseFile(const TempFolder& folder, const std::string& relative, size_t size, const std::string& head) {
    const std::string path = folder.write(relative, head);
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
        throw std::runtime_error("truncate failed for " + path);
    }
    return path;
}

bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        // get() throws again whatever the read threw, so a failure in it reaches the test.
        done.get();
        return true;
    }
    // A reader waits in open(): a writer lets it through, and closing at once gives it the end.
    while (true) {
        // While no reader has the pipe open, O_NONBLOCK makes this fail at once instead of
        // hanging, and the loop tries again.
        if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
            ::close(fd);
        }
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) {
            break;
        }
    }
    done.get();
    return false;
}

} // namespace scrivlet::test
