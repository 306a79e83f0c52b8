#pragma once

#include <map>
#include <utility>

#include "util/Scheduler.h"

namespace scrivlet::test {

// A scheduler whose clock moves only when a test moves it.
class ManualScheduler final : public Scheduler {
public:
    TaskId schedule(double seconds, std::function<void()> task) override {
        const TaskId id = next_++;
        tasks_.emplace(std::make_pair(now_ + seconds, id), std::move(task));
        return id;
    }
    void cancel(TaskId id) override {
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->first.second == id) {
                tasks_.erase(it);
                return;
            }
        }
    }
    double now() const override { return now_; }

    // Moves the clock forward, running every task that falls due, in time order.
    void advance(double seconds) {
        const double until = now_ + seconds;
        while (!tasks_.empty() && tasks_.begin()->first.first <= until + 1e-9) {
            auto node = tasks_.extract(tasks_.begin());
            now_ = std::max(now_, node.key().first);
            node.mapped()();
        }
        now_ = until;
    }
    size_t pendingCount() const { return tasks_.size(); }

private:
    double now_ = 0;
    TaskId next_ = 1;
    std::map<std::pair<double, TaskId>, std::function<void()>> tasks_;
};

} // namespace scrivlet::test
