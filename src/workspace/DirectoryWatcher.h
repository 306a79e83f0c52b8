#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <sys/types.h>

#include "util/Scheduler.h"

namespace scrivlet {

// Tells its owner that something changed somewhere below a folder: at every depth, hidden and
// skipped folders included, new folders as they appear. The first change after a quiet period
// opens a window of 0.4 s; one callback on the main loop ends each window. Nothing from before
// construction is reported, and nothing after destruction. A watcher that cannot start stays
// silent; one that runs out of inotify watches keeps what it has and logs that once.
class DirectoryWatcher final {
public:
    static constexpr double window = 0.4;

    DirectoryWatcher(const std::string& folder, Scheduler& scheduler, std::function<void()> callback);
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    bool isWatching() const { return fd_ >= 0; }
    // Whether a window is open (changes seen, callback not made yet).
    bool hasPendingWindow() const { return pending_ != Scheduler::noTask; }

private:
    void watchTree(const std::string& folder);
    void readEvents();
    void followMove(const std::string& path);
    void changed();

    Scheduler& scheduler_;
    std::function<void()> callback_;
    int fd_ = -1;
    unsigned source_ = 0;
    Scheduler::TaskId pending_ = Scheduler::noTask;
    struct Folder {
        std::string path;
        std::pair<dev_t, ino_t> id;
    };
    std::unordered_map<int, Folder> folders_;
    std::set<std::pair<dev_t, ino_t>> watched_;
    bool outOfWatches_ = false;
};

} // namespace scrivlet
