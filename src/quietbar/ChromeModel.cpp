/*
 * Holds whether the bar is visible and whether distraction-free mode is on, storing each change
 * before emitting its signal so that handlers read the new value.
 */
#include "quietbar/ChromeModel.h"

namespace scrivlet {

ChromeModel::ChromeModel(const Scheduler& clock) : clock_(clock) {}

void ChromeModel::typed() {
    lastTyped_ = clock_.now();
    if (barVisible_) {
        barVisible_ = false;
        barVisibleChanged_.emit();
    }
}

void ChromeModel::revealBar() {
    // A move exactly 0.6 s after a keystroke still leaves it hidden.
    if (barVisible_ || clock_.now() - lastTyped_ <= typingPause) {
        return;
    }
    barVisible_ = true;
    barVisibleChanged_.emit();
}

void ChromeModel::setDistractionFree(bool on) {
    if (on == distractionFree_) {
        return;
    }
    distractionFree_ = on;
    distractionFreeChanged_.emit();
}

void ChromeModel::fullScreenChanged(bool fullScreen) {
    if (!fullScreen) {
        setDistractionFree(false);
    }
}

} // namespace scrivlet
