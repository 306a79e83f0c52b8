// The shell's share of a keystroke and how fast the settings window opens, in the real main window
// with a generated manuscript (1 MB unless a size in KB is given). Run under Xvfb:
//   scripts/run-gui-test build/bin/shell_latency [KB] [ROUNDS]
// A keystroke is timed from the buffer edit until the main loop is idle again, once with the
// quiet bar shown and once with it turned off; the difference is what the bar costs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include <adwaita.h>
#include <gtkmm/application.h>

#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "app/ThemeStyle.h"
#include "appearance/FontRegistration.h"
#include "preferences/SettingsWindow.h"
#include "text/TextStats.h"
#include "window/MainWindow.h"

using namespace scrivlet;
using bench::Clock;
using bench::HeldScheduler;
using bench::ms;

namespace {

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void settle(int milliseconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const size_t kilobytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    auto app = Gtk::Application::create("org.scrivlet.ShellLatency", Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    registerPackagedFonts();

    const std::string folder = g_get_tmp_dir() + std::string("/scrivlet-shell-latency");
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string path = folder + "/book.md";
    std::ofstream(path) << bench::generateManuscript(kilobytes << 10);

    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    ThemeStyle style(*settings);
    HeldScheduler held;
    auto workspace = Workspace::create(*settings, held);
    MainWindow window(workspace, *settings, held);
    window.present();
    workspace->openFolder(folder);
    workspace->select(path);
    settle(1500);
    auto buffer = window.detail().editor()->textView().get_buffer();
    std::printf("manuscript: %zu bytes; %d keystrokes per case\n", workspace->document()->text().size(), rounds);

    std::mt19937 random(20261216);
    auto keystrokes = [&](bool barShown) {
        settings->setFlag(Settings::Key::showStatusBar, barShown);
        window.chrome().revealBar();
        settle(300);
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            const int at = std::uniform_int_distribution<int>(0, buffer->get_char_count())(random);
            buffer->place_cursor(buffer->get_iter_at_offset(at));
            drain();
            const auto start = Clock::now();
            buffer->insert_interactive_at_cursor("x", true);
            drain();
            times.push_back(ms(Clock::now() - start));
        }
        return times;
    };
    keystrokes(true); // warm-up
    const auto shown = keystrokes(true);
    const auto hidden = keystrokes(false);
    std::printf("keystroke until the main loop is idle (median, worst):\n");
    std::printf("  quiet bar shown                  %6.2f ms  %6.2f ms\n", median(shown),
                *std::max_element(shown.begin(), shown.end()));
    std::printf("  quiet bar turned off             %6.2f ms  %6.2f ms\n", median(hidden),
                *std::max_element(hidden.begin(), hidden.end()));

    // What the bar does instead, once typing pauses and the pointer moves: count the whole text.
    std::vector<double> counts;
    for (int round = 0; round < 10; ++round) {
        const auto start = Clock::now();
        const TextStats stats = TextStats::of(workspace->document()->text());
        counts.push_back(ms(Clock::now() - start));
        if (stats.words == 0) {
            return 1;
        }
    }
    std::printf("counting words and notes (when the bar returns)  %6.2f ms\n", median(counts));

    // The settings window: from the command until its first frame has painted. The typing above
    // is saved first: the main window losing focus saves the document, which is no part of this.
    workspace->document()->save();
    std::vector<double> opens;
    for (int round = 0; round < 7; ++round) {
        bool painted = false;
        const auto start = Clock::now();
        Gtk::Window& preferences = SettingsWindow::open(*settings, &window);
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(preferences.gobj()));
        const gulong handler =
            clock ? g_signal_connect(clock, "after-paint",
                                     G_CALLBACK(+[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                                     &painted)
                  : 0;
        while (clock && !painted) {
            g_main_context_iteration(nullptr, TRUE);
        }
        opens.push_back(ms(Clock::now() - start));
        if (handler) {
            g_signal_handler_disconnect(clock, handler);
        }
        preferences.close();
        settle(200);
    }
    std::printf("settings window, command to first frame (median of %zu, first)  %6.1f ms  %6.1f ms\n", opens.size(),
                median(opens), opens.front());
    window.close();
    return 0;
}
