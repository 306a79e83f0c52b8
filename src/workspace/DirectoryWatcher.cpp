/*
 * Watches a folder tree through inotify on the GLib main loop and merges bursts of changes into
 * single callbacks. The constructor lets watchTree register a watch per folder, then attaches the
 * descriptor to the loop. From there readEvents drains the descriptor, updates the tables as
 * folders appear, move or vanish, and hands over to changed, which schedules the callback.
 * folders_ leads from a watch descriptor to a path and identity; watched_ holds the device and
 * inode pairs already taken up, so that no folder is entered twice.
 */
#include "workspace/DirectoryWatcher.h"

#include <cerrno>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <glib-unix.h>
#include <glib.h>

#include "util/Log.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

// The last two flags are conditions, not events: a path that turned into a file or a link after
// the lstat check is refused.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

DirectoryWatcher::DirectoryWatcher(const std::string& folder, Scheduler& scheduler, std::function<void()> callback)
    : scheduler_(scheduler), callback_(std::move(callback)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    watchTree(folder);
    if (folders_.empty()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    source_ = g_unix_fd_add(
        fd_, G_IO_IN,
        +[](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<DirectoryWatcher*>(self)->readEvents();
            return G_SOURCE_CONTINUE;
        },
        this);
}

DirectoryWatcher::~DirectoryWatcher() {
    // The source goes before the descriptor is closed, so the loop never polls a closed one; the
    // pending task captures this and must not outlive it.
    if (source_ != 0) {
        g_source_remove(source_);
    }
    scheduler_.cancel(pending_);
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DirectoryWatcher::watchTree(const std::string& root) {
    // Breadth-first without recursion: trees can be deep.
    std::vector<std::string> queue{root};
    while (!queue.empty() && !outOfWatches_) {
        const std::string folder = std::move(queue.back());
        queue.pop_back();
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            !watched_.insert({info.st_dev, info.st_ino}).second) {
            continue;
        }
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), folderEvents);
        if (wd < 0) {
            if (errno == ENOSPC) {
                outOfWatches_ = true;
                util::logWarning("scrivlet: out of inotify watches below " + root +
                                 "; changes in some folders will not be noticed "
                                 "(raise fs.inotify.max_user_watches)");
            }
            continue;
        }
        folders_[wd] = {folder, {info.st_dev, info.st_ino}};
        // Listing comes after the watch is set: a subfolder made in between shows up in the
        // listing, as an event, or both, and watched_ drops the repeat.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..") {
                    continue;
                }
                // Some file systems don't report types; the lstat above sorts out those entries
                // when their turn comes.
                if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                    queue.push_back(util::appendPath(folder, name));
                }
            }
            ::closedir(dir);
        }
    }
}

void DirectoryWatcher::readEvents() {
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    while (true) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The name's padded length is part of the record: a 16-byte header with len 16 moves
            // on by 32. Advancing here also covers the continue below.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_IGNORED) {
                // The folder is gone; a new folder may get its inode number.
                if (auto folder = folders_.find(event->wd); folder != folders_.end()) {
                    watched_.erase(folder->second.id);
                    folders_.erase(folder);
                }
                continue;
            }
            any = true;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                if (auto folder = folders_.find(event->wd); folder != folders_.end()) {
                    const std::string path = util::appendPath(folder->second.path, event->name);
                    // A folder already watched only gets its paths corrected, and watchTree then
                    // stops at its known identity; an unknown one is taken up with everything
                    // already inside it.
                    followMove(path);
                    watchTree(path);
                }
            }
        }
    }
    if (any) {
        changed();
    }
}

void DirectoryWatcher::followMove(const std::string& path) {
    // A folder moved within the tree keeps its watches; only the paths they know change.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !watched_.contains({info.st_dev, info.st_ino})) {
        return;
    }
    std::string oldPath;
    for (const auto& [wd, folder] : folders_) {
        if (folder.id == std::make_pair(info.st_dev, info.st_ino)) {
            oldPath = folder.path;
        }
    }
    if (oldPath.empty() || oldPath == path) {
        return;
    }
    for (auto& [wd, folder] : folders_) {
        // With "/a/b" moved to "/a/c", "/a/b/x" becomes "/a/c/x"; the added slash keeps a sibling
        // such as "/a/bc" untouched.
        if (folder.path == oldPath || folder.path.starts_with(oldPath + "/")) {
            folder.path = path + folder.path.substr(oldPath.size());
        }
    }
}

void DirectoryWatcher::changed() {
    if (pending_ != Scheduler::noTask) {
        return;
    }
    pending_ = scheduler_.schedule(window, [this] {
        // Cleared before the callback, so that a later change can open a new window.
        pending_ = Scheduler::noTask;
        callback_();
    });
}

} // namespace scrivlet
