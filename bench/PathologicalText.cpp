// The editor on texts its layout cannot take whole: how long opening one holds the main loop, in
// the real text view. Each case is opened in a 1200 × 800 window in the Write mode (as the app
// sets it up), then scrolled to its end; the longest main-loop iteration of each step is printed.
// Run under Xvfb:
//   scripts/run-gui-test build/bin/pathological_text [CASES]
// CASES picks by letter: m(10,000 marks on one letter), M(100,000), l(a 10 MB line), w(10 MB of
// words on one line), p(1 MB of prose, for comparison). All by default.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <adwaita.h>
#include <gtkmm/application.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "app/ThemeStyle.h"
#include "appearance/EditorConfig.h"
#include "appearance/FontRegistration.h"
#include "editor/EditorPane.h"
#include "settings/Settings.h"
#include "util/Allocator.h"

using namespace scrivlet;
using bench::Clock;
using bench::HeldScheduler;
using bench::ms;

namespace {

// The longest gap between the runs of a high-priority 1 ms timer while `step` runs and for
// `seconds` after it, until half a second passes without a gap over 50 ms (shorter ones come from
// other processes on a busy machine as well).
double longestHold(double seconds, const std::function<void()>& step) {
    struct Probe {
        Clock::time_point last;
        Clock::time_point quietSince;
        double longest = 0;
    } probe;
    probe.last = probe.quietSince = Clock::now();
    const guint source = g_timeout_add_full(
        G_PRIORITY_HIGH, 1,
        +[](gpointer data) -> gboolean {
            auto* p = static_cast<Probe*>(data);
            const auto now = Clock::now();
            const double gap = ms(now - p->last);
            p->longest = std::max(p->longest, gap);
            if (gap > 50) {
                p->quietSince = now;
            }
            p->last = now;
            return G_SOURCE_CONTINUE;
        },
        &probe, nullptr);
    const auto start = Clock::now();
    step();
    // The step itself holds the loop as long as it runs.
    probe.longest = std::max(probe.longest, ms(Clock::now() - probe.last));
    probe.last = Clock::now();
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    const auto deadline = start + std::chrono::seconds(120);
    while (Clock::now() < deadline && (Clock::now() < until || ms(Clock::now() - probe.quietSince) < 500)) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(source);
    return probe.longest;
}

std::string marks(const char* base, int count) {
    std::string text = "# Marks\n\n";
    text += base;
    for (int i = 0; i < count; ++i) {
        text += "\u0301";
    }
    return text + "\n\nThe end.\n";
}

std::string oneLine(size_t bytes, bool words) {
    std::string text = "# One line\n\n";
    while (text.size() < bytes) {
        text += words ? "the keeper climbs the stair " : "x";
    }
    return text + "\n";
}

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    auto app = Gtk::Application::create("org.scrivlet.PathologicalText", Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    registerPackagedFonts();
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    const std::string cases = argc > 1 ? argv[1] : "mMlwp";
    const std::string folder = g_get_tmp_dir() + std::string("/scrivlet-pathological");
    g_mkdir_with_parents(folder.c_str(), 0755);

    auto settings = Settings::open(true);
    ThemeStyle style(*settings);
    GLibScheduler scheduler;
    HeldScheduler held;
    const struct {
        char letter;
        const char* what;
        std::function<std::string()> text;
    } all[] = {
        {'m', "10,000 marks on one letter", [] { return marks("a", 10000); }},
        {'M', "100,000 marks on one letter", [] { return marks("a", 100000); }},
        {'l', "a line of 10 MB", [] { return oneLine(size_t{10} << 20, false); }},
        {'w', "10 MB of words on one line", [] { return oneLine(size_t{10} << 20, true); }},
        {'p', "1 MB of prose", [] { return bench::generateManuscript(size_t{1} << 20); }},
    };
    for (const auto& c : all) {
        if (cases.find(c.letter) == std::string::npos) {
            continue;
        }
        const std::string path = folder + "/" + c.letter + ".md";
        std::ofstream(path) << c.text();
        Gtk::Window window;
        window.set_default_size(1200, 800);
        auto pane = std::make_unique<EditorPane>(scheduler);
        window.set_child(pane->widget());
        window.present();
        const EditorConfig config = editorConfig(*settings, true, false);
        pane->setColumnWidth(static_cast<int>(points(config.lineWidth)));
        longestHold(0.3, [] {});
        auto document = MarkdownDocument::load(path, held);
        const double open = longestHold(1, [&] { pane->coordinator().update(document, config); });
        const double end = longestHold(1, [&] { pane->textSystem().scrollToEnd(); });
        const double top = longestHold(1, [&] { pane->textSystem().scrollToTop(); });
        std::printf("%-30s open %8.1f ms   scroll to the end %8.1f ms   back to the top %8.1f ms   %s\n", c.what, open, end,
                    top, pane->coordinator().hazards().any() ? "shortened" : "whole");
        std::fflush(stdout);
        window.unset_child();
        pane.reset();
        longestHold(0.2, [] {});
    }
    return 0;
}
