#pragma once

#include <functional>

#include "util/Scheduler.h"

namespace scrivlet {

// The caret's blinking, switched on and off on a timer. GTK's own caret fades in and out,
// drawing the whole text view every frame while it blinks, which kept the app busy for seconds
// after the writer stopped; this one draws twice a cycle. Like GTK's, it stays on while the
// writer types and stops blinking, on, some seconds after the last key.
class CaretBlink {
public:
    struct Timing {
        bool blinks = true;
        // A whole on-and-off cycle, and how long after the last activity blinking goes on.
        double cycle = 1.2;
        double timeout = 10.0;
    };
    // The caret is on for this part of a cycle.
    static constexpr double onShare = 2.0 / 3.0;

    CaretBlink(Scheduler& scheduler, Timing timing, std::function<void(bool on)> show);
    ~CaretBlink();
    CaretBlink(const CaretBlink&) = delete;
    CaretBlink& operator=(const CaretBlink&) = delete;

    // A key, a click, a moved caret or the focus coming back: the caret is on, and blinks again
    // a while later.
    void activity();
    // The focus left: the caret is off until it comes back.
    void focusLost();

private:
    void set(bool on);
    void stop();
    void next(bool on);

    Scheduler& scheduler_;
    Timing timing_;
    std::function<void(bool)> show_;
    Scheduler::TaskId tick_ = Scheduler::noTask;
    double lastActivity_ = 0;
    bool on_ = true;
};

} // namespace scrivlet
