#pragma once

#include <functional>

#include <glib.h>

namespace scrivlet::test {

// Runs the GLib main loop until `done` holds; false when `seconds` pass first.
inline bool spinMainLoopUntil(const std::function<bool()>& done, double seconds = 20) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!done()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        if (!g_main_context_pending(nullptr)) {
            g_usleep(1000);
        }
    }
    return true;
}

} // namespace scrivlet::test
