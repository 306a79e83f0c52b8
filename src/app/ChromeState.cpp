/*
 * Keeps the state of the window's chrome, bar visibility and distraction-free mode, and emits a
 * signal just when a value really changes, after storing it, so that handlers read the new one.
 */
#include "app/ChromeState.h"

namespace scrivlet {

ChromeState::ChromeState(const Scheduler& clock) : clock_(clock) {}

void ChromeState::typed() {
    lastTyped_ = clock_.now();
    if (barVisible_) {
        barVisible_ = false;
        barVisibleChanged_.emit();
    }
}

void ChromeState::revealBar() {
    // Pointer movement during typing, or exactly `typingPause` after the last key, does not bring
    // the bar back.
    if (barVisible_ || clock_.now() - lastTyped_ <= typingPause) {
        return;
    }
    barVisible_ = true;
    barVisibleChanged_.emit();
}

void ChromeState::setDistractionFree(bool on) {
    if (on == distractionFree_) {
        return;
    }
    distractionFree_ = on;
    distractionFreeChanged_.emit();
}

void ChromeState::fullScreenChanged(bool fullScreen) {
    // Entering full screen changes nothing; leaving it ends distraction-free mode.
    if (!fullScreen) {
        setDistractionFree(false);
    }
}

} // namespace scrivlet
