/*
 * Installs a GLib log writer that copies warning messages into a mutex-guarded list, which callers
 * read as a snapshot.
 */
#include "Warnings.h"

#include <cstring>
#include <mutex>

#include <glib.h>

namespace scrivlet::test {

namespace {

std::mutex lock;
std::vector<std::string> warnings;

GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    // The level is a bit mask, so this tests one bit; criticals carry a different one and are not
    // recorded.
    if (level & G_LOG_LEVEL_WARNING) {
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].value) {
                const auto* text = static_cast<const char*>(fields[i].value);
                std::lock_guard guard(lock);
                // A negative length marks a NUL-terminated value; otherwise exactly that many
                // bytes count.
                warnings.emplace_back(fields[i].length < 0 ? std::string(text)
                                                           : std::string(text, static_cast<size_t>(fields[i].length)));
            }
        }
    }
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

void recordWarnings() { g_log_set_writer_func(write, nullptr, nullptr); }

std::vector<std::string> recordedWarnings() {
    std::lock_guard guard(lock);
    return warnings;
}

} // namespace scrivlet::test
