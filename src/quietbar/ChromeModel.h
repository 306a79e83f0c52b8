#pragma once

#include <sigc++/signal.h>

#include "util/Scheduler.h"

namespace scrivlet {

// What the window shows around the text: whether the status bar is visible (it fades while the
// writer types and returns when the pointer moves) and whether distraction-free mode is on. One
// per application; the editor reports typing, the window reports pointer movement.
class ChromeModel final {
public:
    // The bar stays away while the pointer moves within this time of the last keystroke.
    static constexpr double typingPause = 0.6;
    // How long the bar takes to fade out and back in.
    static constexpr double fadeOutSeconds = 0.6;
    static constexpr double fadeInSeconds = 0.25;

    explicit ChromeModel(const Scheduler& clock);
    ChromeModel(const ChromeModel&) = delete;
    ChromeModel& operator=(const ChromeModel&) = delete;

    bool barVisible() const { return barVisible_; }
    bool distractionFree() const { return distractionFree_; }

    // Emitted on every change of `barVisible` and of `distractionFree`.
    sigc::signal<void()>& signalBarVisibleChanged() { return barVisibleChanged_; }
    sigc::signal<void()>& signalDistractionFreeChanged() { return distractionFreeChanged_; }

    // The writer changed the text: the bar goes.
    void typed();
    // The pointer moved or scrolled: the bar comes back, unless the last keystroke is too recent.
    void revealBar();
    void toggleDistractionFree() { setDistractionFree(!distractionFree_); }
    void setDistractionFree(bool on);
    // The window entered or left full screen, perhaps by other means (the window manager's key
    // or button): leaving it ends distraction-free mode.
    void fullScreenChanged(bool fullScreen);

private:
    const Scheduler& clock_;
    bool barVisible_ = true;
    bool distractionFree_ = false;
    // The distant past until the first keystroke.
    double lastTyped_ = -1e300;
    sigc::signal<void()> barVisibleChanged_;
    sigc::signal<void()> distractionFreeChanged_;
};

} // namespace scrivlet
