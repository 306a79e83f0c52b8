#include "editor/CaretBlink.h"

namespace scrivlet {

CaretBlink::CaretBlink(Scheduler& scheduler, Timing timing, std::function<void(bool on)> show)
    : scheduler_(scheduler), timing_(timing), show_(std::move(show)) {}

CaretBlink::~CaretBlink() { scheduler_.cancel(tick_); }

void CaretBlink::set(bool on) {
    if (on != on_) {
        on_ = on;
        show_(on);
    }
}

void CaretBlink::stop() {
    scheduler_.cancel(tick_);
    tick_ = Scheduler::noTask;
}

void CaretBlink::activity() {
    stop();
    lastActivity_ = scheduler_.now();
    set(true);
    if (timing_.blinks && timing_.cycle > 0) {
        next(true);
    }
}

void CaretBlink::focusLost() {
    stop();
    set(false);
}

// Schedules the end of the phase that has just begun (`on` or off). Past the timeout the caret
// stays on.
void CaretBlink::next(bool on) {
    const double phase = timing_.cycle * (on ? onShare : 1 - onShare);
    tick_ = scheduler_.schedule(phase, [this, on] {
        tick_ = Scheduler::noTask;
        const bool blinking = scheduler_.now() - lastActivity_ < timing_.timeout;
        set(!(on && blinking));
        if (blinking) {
            next(!on);
        }
    });
}

} // namespace scrivlet
