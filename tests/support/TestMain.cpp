// The core tests' main: everything runs with HOME and the XDG folders in a fresh temporary
// folder, settings in memory, and the log captured.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <glib.h>

#include "support/LogCapture.h"

namespace {

// Sorts log messages by their domain: those of scrivlet are kept in capturedLog() and reported as
// handled, so they are not printed, and the rest go on to GLib's default writer.
GLogWriterOutput captureWriter(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    std::string domain;
    std::string message;
    for (gsize i = 0; i < count; ++i) {
        const std::string key = fields[i].key;
        const auto* value = static_cast<const char*>(fields[i].value);
        // A negative length marks a NUL-terminated string; otherwise the value is exactly that
        // many bytes and need not end in NUL.
        const std::string text = fields[i].length < 0 ? std::string(value) : std::string(value, fields[i].length);
        if (key == "GLIB_DOMAIN") {
            domain = text;
        } else if (key == "MESSAGE") {
            message = text;
        }
    }
    if (domain == "scrivlet") {
        scrivlet::test::capturedLog().push_back(message);
        return G_LOG_WRITER_HANDLED;
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

} // namespace

namespace scrivlet::test {
std::vector<std::string>& capturedLog() {
    // Made on first use, so it is ready however early the first message comes.
    static std::vector<std::string> lines;
    return lines;
}
} // namespace scrivlet::test

int main(int argc, char** argv) {
    // An array and not a literal, because mkdtemp writes the name it chose over the X's.
    char folder[] = "/tmp/scrivlet-home-XXXXXX";
    if (!::mkdtemp(folder)) {
        return 2;
    }
    const std::string home = folder;
    ::setenv("HOME", home.c_str(), 1);
    // GLib reads these folders once and remembers them, so they have to be set before a test first
    // asks for them.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const std::string path = home + "/" + name;
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    }
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    g_log_set_writer_func(captureWriter, nullptr, nullptr);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
