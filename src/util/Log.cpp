/*
 * Passes a warning to GLib's structured log as ready-made fields; the -1 lengths mark each value
 * as NUL-terminated.
 */
#include "util/Log.h"

#include <glib.h>

namespace scrivlet::util {

void logWarning(const std::string& message) {
    const GLogField fields[] = {
        {"GLIB_DOMAIN", "scrivlet", -1},
        {"PRIORITY", "4", -1},
        {"MESSAGE", message.c_str(), -1},
    };
    g_log_structured_array(G_LOG_LEVEL_WARNING, fields, G_N_ELEMENTS(fields));
}

} // namespace scrivlet::util
