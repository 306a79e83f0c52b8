#pragma once

#include <gdk/gdk.h>
#include <glib.h>

namespace scrivlet::test {

// Lets the app handle what another client (xdotool) sent the X server before it returned: a round
// trip to the server queues every event made before it for this client, and the loop then runs
// until nothing is left to handle.
inline void handleSentInput() {
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace scrivlet::test
