#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/NewestJobThread.h"
#include "workspace/FileNode.h"

namespace scrivlet {

// What the workspace reads from disk after a batch of changes: the tree, its image index and
// where the open document's file went, when it was looked for.
struct LoadedTree {
    std::vector<FileNode> tree;
    std::unordered_map<std::string, std::string> images;
    std::optional<std::string> movedDocument;
};

// Where the workspace loads its tree after changes on disk. Main thread only.
class TreeWorker {
public:
    using Job = std::function<LoadedTree()>;
    using Done = std::function<void(LoadedTree loaded)>;

    virtual ~TreeWorker() = default;
    // Runs `job` and hands its result to `done` on the main thread. A job that has not started
    // when a newer one comes is dropped, its `done` never runs: only the newest state of the disk
    // is worth reading. Nothing runs `done` once the worker is gone.
    virtual void submit(Job job, Done done) = 0;
};

// Runs each job at once, on the calling thread, before `submit` returns.
class InlineTreeWorker final : public TreeWorker {
public:
    void submit(Job job, Done done) override { done(job()); }
};

// One thread of its own, started with the first job, at a lower priority than the main thread;
// results come through the GLib main loop. The thread is not waited for: a load under way when the
// worker goes finishes and is dropped.
class ThreadTreeWorker final : public TreeWorker {
public:
    void submit(Job job, Done done) override { thread_.submit(std::move(job), std::move(done)); }

private:
    util::NewestJobThread<LoadedTree> thread_;
};

} // namespace scrivlet
