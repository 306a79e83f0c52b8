// The slash menu's speed in the real editor, on the generated manuscript (1 MB unless a size in KB
// is given): from the "/" keystroke until the menu's popover has painted its first frame, and for
// each further key of a query, from the keystroke (the catalogue re-ranked, the list rebuilt) until
// the popover has painted again. Run under Xvfb:
//   scripts/run-gui-test build/bin/slash_latency [KB] [ROUNDS]
// The editor is set up as the app sets it up: packaged fonts, the theme's style sheet, settings
// at their defaults (in memory), the Write mode's configuration, a 1200 × 800 window.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <adwaita.h>
#include <gdkmm/frameclock.h>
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

// When the popover's next frame began and when it finished painting, once armed. The popover's
// surface is made when it is first shown; its frame clock is its window's.
class PopoverFrames {
public:
    explicit PopoverFrames(Gtk::Popover& popover) : popover_(popover) {
        popover_.signal_map().connect([this] { watch(); });
    }
    void arm() {
        began_.reset();
        painted_.reset();
    }
    std::optional<Clock::time_point> began() const { return began_; }
    std::optional<Clock::time_point> painted() const { return painted_; }

private:
    void watch() {
        GdkFrameClock* clock = popover_.get_frame_clock() ? popover_.get_frame_clock()->gobj() : nullptr;
        if (!clock || clock == watched_) {
            return;
        }
        watched_ = clock;
        g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                             auto* frames = static_cast<PopoverFrames*>(self);
                             if (!frames->began_) {
                                 frames->began_ = Clock::now();
                             }
                         }),
                         this);
        g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                             auto* frames = static_cast<PopoverFrames*>(self);
                             if (frames->began_ && !frames->painted_) {
                                 frames->painted_ = Clock::now();
                             }
                         }),
                         this);
    }

    Gtk::Popover& popover_;
    GdkFrameClock* watched_ = nullptr;
    std::optional<Clock::time_point> began_;
    std::optional<Clock::time_point> painted_;
};

// Runs the main loop until `done` holds and nothing was dispatched for `quietMs`.
void settle(int quietMs, const std::function<bool()>& done = {}) {
    auto lastWork = Clock::now();
    const auto deadline = lastWork + std::chrono::seconds(60);
    while ((done && !done()) || ms(Clock::now() - lastWork) < quietMs) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "slash_latency: the main loop never came to rest\n");
            std::exit(1);
        }
        if (g_main_context_iteration(nullptr, FALSE)) {
            lastWork = Clock::now();
        } else {
            g_usleep(200);
        }
    }
}

void print(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("  %-44s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const size_t p99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(values.size()))) - 1;
    std::printf("  %-44s n=%-4zu median %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what, values.size(),
                values[values.size() / 2], values[p99], values.back());
}

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    auto app = Gtk::Application::create("org.scrivlet.SlashLatency", Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    registerPackagedFonts();
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    const size_t kilobytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 100;
    const std::string folder = g_get_tmp_dir() + std::string("/scrivlet-slash-latency");
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string path = folder + "/book.md";
    std::ofstream(path) << bench::generateManuscript(kilobytes << 10);

    auto settings = Settings::open(true);
    ThemeStyle style(*settings);
    GLibScheduler scheduler;
    HeldScheduler held;
    Gtk::Window window;
    window.set_default_size(1200, 800);
    EditorPane pane(scheduler);
    window.set_child(pane.widget());
    window.present();
    const EditorConfig config = editorConfig(*settings, true, false);
    pane.setColumnWidth(static_cast<int>(points(config.lineWidth)));
    auto document = MarkdownDocument::load(path, held);
    EditorModel& coordinator = pane.coordinator();
    coordinator.update(document, config);
    settle(300, [&] { return !coordinator.restylePending(); });
    auto buffer = pane.textView().get_buffer();
    Gtk::Popover& popover = pane.slashPanel().popover();
    PopoverFrames frames(popover);

    // Empty lines outside code, where a "/" opens the menu; the same ones in every run.
    std::vector<int> emptyLines;
    for (int line = 0; line < buffer->get_line_count(); ++line) {
        const auto& blocks = coordinator.styler().codeBlocks();
        const bool inCode = std::any_of(blocks.begin(), blocks.end(),
                                        [&](const auto& block) { return line >= block.first && line < block.end; });
        if (buffer->get_iter_at_line(line).ends_line() && !inCode) {
            emptyLines.push_back(line);
        }
    }
    std::mt19937 random(20261216);
    auto type = [&](const char* key) {
        const auto start = Clock::now();
        buffer->begin_user_action();
        buffer->insert_interactive_at_cursor(key, true);
        buffer->end_user_action();
        return start;
    };
    // Until the popover has painted after `start`; none when it never showed. Notes the frame's
    // paint cycle (layout, snapshot, drawing) in `cycles`.
    std::vector<double> cycles;
    auto untilPainted = [&](Clock::time_point start) -> std::optional<double> {
        settle(40, [&] { return frames.painted().has_value(); });
        if (!frames.painted()) {
            return std::nullopt;
        }
        cycles.push_back(ms(*frames.painted() - *frames.began()));
        return ms(*frames.painted() - start);
    };

    std::vector<double> firstShow;
    std::vector<double> slashFrames;
    std::vector<double> slashCalls;
    std::vector<double> queryFrames;
    std::vector<double> queryCalls;
    std::vector<double> firstCycle;
    std::vector<double> slashCycles;
    std::vector<double> queryCycles;
    const std::vector<std::string> queries = {"heading 1", "h", "to do", "figure", "w>", "page", "quote", "foot"};
    for (int round = 0; round < rounds; ++round) {
        const int line = emptyLines[std::uniform_int_distribution<size_t>(0, emptyLines.size() - 1)(random)];
        buffer->place_cursor(buffer->get_iter_at_line(line));
        pane.textView().scroll_to(buffer->get_insert(), 0.1);
        settle(60);
        frames.arm();
        const auto start = type("/");
        slashCalls.push_back(ms(Clock::now() - start));
        if (const auto painted = untilPainted(start)) {
            (round == 0 ? firstShow : slashFrames).push_back(*painted);
            (round == 0 ? firstCycle : slashCycles).push_back(cycles.back());
        }
        const std::string& query = queries[static_cast<size_t>(round) % queries.size()];
        for (const char c : query) {
            frames.arm();
            const auto keyStart = type(std::string(1, c).c_str());
            queryCalls.push_back(ms(Clock::now() - keyStart));
            if (const auto painted = untilPainted(keyStart)) {
                queryFrames.push_back(*painted);
                queryCycles.push_back(cycles.back());
            }
        }
        // Escape, and the typed slash and query taken away again.
        coordinator.doCommand(EditorCommand::cancel);
        auto from = buffer->get_iter_at_line(line);
        auto to = from;
        to.forward_to_line_end();
        buffer->erase_interactive(from, to, true);
        settle(60);
    }
    std::printf("manuscript: %zu bytes, %d lines; %d rounds at random empty lines\n", document->text().size(),
                buffer->get_line_count(), rounds);
    std::printf("\"/\" typed, until the menu's popover has painted:\n");
    print("the first time (the popover's surface is made)", firstShow);
    print("  its paint cycle", firstCycle);
    print("every later time", slashFrames);
    print("  its paint cycle", slashCycles);
    print("the keystroke itself (insert, rank, list)", slashCalls);
    std::printf("each key of a query (%zu queries in turn), until the popover has painted again:\n", queries.size());
    print("keystroke until painted", queryFrames);
    print("  its paint cycle", queryCycles);
    print("the keystroke itself (insert, rank, list)", queryCalls);
    return 0;
}
