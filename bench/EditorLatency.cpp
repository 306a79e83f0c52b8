// The editor's speed in the real text view, on the generated manuscript (1 MB unless a size in KB
// is given): opening it until the first frame, a keystroke anywhere, typing that opens or breaks
// a code fence, a caret move with hidden syntax, and the longest time the main loop is held after
// a font-size change. Run under Xvfb:
//   scripts/run-gui-test build/bin/editor_latency [KB] [ROUNDS] [PARTS]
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
#include <gdkmm/pixbuf.h>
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

// The window's next frame once armed: when its paint cycle began and when it ended.
class FrameWatch {
public:
    explicit FrameWatch(Gtk::Window& window) {
        // gtkmm 4.8 wraps only the paint phase; the cycle's first and last phases come from GDK.
        GdkFrameClock* clock = window.get_frame_clock()->gobj();
        g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                             auto* watch = static_cast<FrameWatch*>(self);
                             if (watch->armed_ && !watch->began_) {
                                 watch->began_ = Clock::now();
                             }
                         }),
                         this);
        g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                             auto* watch = static_cast<FrameWatch*>(self);
                             if (watch->armed_ && watch->began_) {
                                 watch->ended_ = Clock::now();
                                 watch->armed_ = false;
                             }
                         }),
                         this);
    }
    void arm() {
        armed_ = true;
        began_.reset();
        ended_.reset();
    }
    bool painted() const { return ended_.has_value(); }
    // The paint cycle's own work: layout, snapshot and drawing.
    std::optional<double> work() const { return ended_ ? std::optional(ms(*ended_ - *began_)) : std::nullopt; }
    std::optional<Clock::time_point> ended() const { return ended_; }

private:
    bool armed_ = false;
    std::optional<Clock::time_point> began_;
    std::optional<Clock::time_point> ended_;
};

// What the main loop did until it had nothing to do for a while.
struct Settled {
    double busy = 0;    // the iterations that dispatched something, summed
    double longest = 0; // the longest of them
};

// Runs the main loop until `done` holds and nothing was dispatched for `quietMs`.
Settled settle(int quietMs, const std::function<bool()>& done = {}) {
    Settled settled;
    auto lastWork = Clock::now();
    const auto deadline = lastWork + std::chrono::seconds(120);
    while ((done && !done()) || ms(Clock::now() - lastWork) < quietMs) {
        const auto start = Clock::now();
        if (start > deadline) {
            std::fprintf(stderr, "editor_latency: the main loop never came to rest\n");
            std::exit(1);
        }
        if (g_main_context_iteration(nullptr, FALSE)) {
            const double took = ms(Clock::now() - start);
            settled.busy += took;
            settled.longest = std::max(settled.longest, took);
            lastWork = Clock::now();
        } else {
            g_usleep(200);
        }
    }
    return settled;
}

struct Stats {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Stats stats(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const size_t p99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(values.size()))) - 1;
    return {values[values.size() / 2], values[p99], values.back()};
}

void print(const char* what, const std::vector<double>& values) {
    const Stats s = stats(values);
    std::printf("  %-44s n=%-4zu median %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what, values.size(), s.median, s.p99,
                s.max);
}

// The longest time the main loop is held after `change`, watched for at least `seconds` and
// until a second passes without a gap over 4 ms: a high-priority 1 ms timer notes the gaps
// between its runs. Also when the last gap over 4 ms ended.
struct Held {
    double longest = 0;
    double quietAfter = 0;
};

Held longestHold(double seconds, const std::function<void()>& change) {
    struct Probe {
        Clock::time_point last;
        Clock::time_point start;
        Held held;
    } probe;
    probe.start = probe.last = Clock::now();
    const guint source = g_timeout_add_full(
        G_PRIORITY_HIGH, 1,
        +[](gpointer data) -> gboolean {
            auto* p = static_cast<Probe*>(data);
            const auto now = Clock::now();
            const double gap = ms(now - p->last);
            p->held.longest = std::max(p->held.longest, gap);
            if (gap > 4) {
                p->held.quietAfter = ms(now - p->start);
            }
            p->last = now;
            return G_SOURCE_CONTINUE;
        },
        &probe, nullptr);
    change();
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline &&
           (Clock::now() < until || ms(Clock::now() - probe.start) - probe.held.quietAfter < 1000)) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(source);
    return probe.held;
}

// `count` photographs' worth of JPEG files (smooth gradients, each a little different) in `folder`.
std::string writePictures(const std::string& folder, int count) {
    g_mkdir_with_parents(folder.c_str(), 0755);
    constexpr int width = 2400;
    constexpr int height = 1600;
    for (int i = 0; i < count; ++i) {
        auto pixbuf = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, width, height);
        guint8* pixels = pixbuf->get_pixels();
        const int stride = pixbuf->get_rowstride();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                guint8* p = pixels + y * stride + x * 3;
                p[0] = static_cast<guint8>((x + i * 40) % 256);
                p[1] = static_cast<guint8>((y / 7 + i * 13) % 256);
                p[2] = static_cast<guint8>(((x ^ y) + i) % 256);
            }
        }
        pixbuf->save(folder + "/figure-" + std::to_string(i) + ".jpg", "jpeg", {"quality"}, {"85"});
    }
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    auto app = Gtk::Application::create("org.scrivlet.EditorLatency", Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    registerPackagedFonts();
    // A blinking caret would redraw between the measured frames.
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    const size_t kilobytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 400;
    // Which measurements after the opening: b(ackground styling), k(eystrokes), f(ences), c(aret
    // moves), s(ize), r(eturn in a list), p(ictures: a second manuscript with 50 of them); "-" for
    // the opening alone.
    const std::string parts = argc > 3 ? argv[3] : "bkfcsrp";
    auto want = [&](char part) { return parts.find(part) != std::string::npos; };
    const std::string folder = g_get_tmp_dir() + std::string("/scrivlet-editor-latency");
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
    EditorConfig config = editorConfig(*settings, true, false);
    pane.setColumnWidth(static_cast<int>(points(config.lineWidth)));
    settle(300);
    FrameWatch frames(window);
    auto buffer = pane.textView().get_buffer();
    EditorModel& coordinator = pane.coordinator();
    auto idle = [&] { return settle(60, [&] { return !coordinator.restylePending(); }); };

    // Opening: the document is read, handed to the editor, and the window paints it.
    const auto readStart = Clock::now();
    auto document = MarkdownDocument::load(path, held);
    const auto readEnd = Clock::now();
    frames.arm();
    coordinator.update(document, config);
    const auto updated = Clock::now();
    settle(0, [&] { return frames.painted(); });
    const auto firstFrame = *frames.ended();
    const Settled background = want('b') ? idle() : Settled{};
    const auto allStyled = Clock::now();
    std::printf("manuscript: %zu bytes, %d lines\n", document->text().size(), buffer->get_line_count());
    std::printf("open:\n");
    std::printf("  MarkdownDocument::load                       %7.1f ms\n", ms(readEnd - readStart));
    std::printf("  coordinator().update                         %7.1f ms\n", ms(updated - readEnd));
    std::printf("  update until the first frame has painted     %7.1f ms\n", ms(firstFrame - readEnd));
    if (want('b')) {
        std::printf("  update until the background styling is done  %7.1f ms\n", ms(allStyled - readEnd));
        std::printf("  longest main-loop iteration meanwhile        %7.1f ms\n", background.longest);
    }

    // The same positions in every run.
    std::mt19937 random(20261216);
    auto uniform = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // Puts the caret there and shows it, untimed, and waits until the view is at rest.
    auto showCaretAt = [&](const Gtk::TextIter& at) {
        buffer->place_cursor(at);
        pane.textView().scroll_to(buffer->get_insert(), 0.1);
        idle();
    };

    if (want('k')) {
        // A keystroke anywhere: the buffer edit, the line table, the restyle of the edited lines, the
        // tags and the document's notice, all within the one call.
        std::vector<double> edits;
        std::vector<double> editFrames;
        std::vector<double> editBusy;
        const int charsBefore = buffer->get_char_count();
        for (int round = 0; round < rounds; ++round) {
            showCaretAt(buffer->get_iter_at_offset(uniform(0, buffer->get_char_count())));
            frames.arm();
            const auto start = Clock::now();
            buffer->insert_interactive_at_cursor("x", true);
            edits.push_back(ms(Clock::now() - start));
            const Settled after = settle(60);
            editBusy.push_back(after.busy);
            if (auto work = frames.work()) {
                editFrames.push_back(*work);
            }
        }
        const bool allArrived =
            document->isDirty() && static_cast<int>(g_utf8_strlen(document->text().c_str(), -1)) == charsBefore + rounds;
        std::printf("a keystroke at %d random places (the document holds every one: %s):\n", rounds,
                    allArrived ? "yes" : "NO");
        print("insert_interactive_at_cursor(\"x\")", edits);
        print("the next frame's paint cycle", editFrames);
        print("main-loop work after it, until at rest", editBusy);
    }
    if (want('r')) {
        // Return at the end of a list item: the coordinator continues the list with one edit.
        std::vector<int> items;
        for (int line = 0; line < buffer->get_line_count() && static_cast<int>(items.size()) < rounds; ++line) {
            auto from = buffer->get_iter_at_line(line);
            auto to = from;
            to.forward_to_line_end();
            const std::string text = buffer->get_text(from, to, true);
            if (text.starts_with("- ") && text.size() > 4) {
                items.push_back(line);
            }
        }
        std::vector<double> returns;
        int continued = 0;
        // From the last item up, so the lines found stay where they were.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            auto end = buffer->get_iter_at_line(*it);
            end.forward_to_line_end();
            showCaretAt(end);
            const auto start = Clock::now();
            continued += coordinator.doCommand(EditorCommand::newline) ? 1 : 0;
            returns.push_back(ms(Clock::now() - start));
        }
        std::printf("Return at the end of %zu list items (continued: %d):\n", returns.size(), continued);
        print("doCommand(newline)", returns);
    }
    if (want('f')) {
        // Typing that changes which lines are code, near the top, so every line below changes: a
        // letter after a closing fence (it stops closing), and the third backtick of a new fence.
        std::vector<double> fenceEdits;
        std::vector<double> fenceLongest;
        std::vector<double> fenceStyled;
        std::vector<int> closingFences;
        for (int line = 0; line < buffer->get_line_count() && closingFences.size() < 5; ++line) {
            auto from = buffer->get_iter_at_line(line);
            auto to = from;
            to.forward_to_line_end();
            if (buffer->get_text(from, to, true) == "```") {
                closingFences.push_back(line);
            }
        }
        auto timedFenceKey = [&](const Gtk::TextIter& at, const char* key) {
            showCaretAt(at);
            const auto start = Clock::now();
            buffer->insert_interactive_at_cursor(key, true);
            fenceEdits.push_back(ms(Clock::now() - start));
            const Settled after = idle();
            fenceStyled.push_back(ms(Clock::now() - start));
            fenceLongest.push_back(after.longest);
        };
        auto undoKey = [&](int line, int column) {
            auto from = buffer->get_iter_at_line_offset(line, column);
            auto to = from;
            to.forward_char();
            buffer->erase_interactive(from, to, true);
            idle();
        };
        for (int line : closingFences) {
            auto end = buffer->get_iter_at_line(line);
            end.forward_to_line_end();
            timedFenceKey(end, "x");
            undoKey(line, 3);
            auto start = buffer->get_iter_at_line(line - 30);
            buffer->insert_interactive(start, "``\n", true);
            timedFenceKey(buffer->get_iter_at_line_offset(line - 30, 2), "`");
            undoKey(line - 30, 0);
            undoKey(line - 30, 0);
            undoKey(line - 30, 0);
            undoKey(line - 30, 0);
        }
        std::printf("typing that opens or breaks a code fence near the top (%zu keys):\n", fenceEdits.size());
        print("insert_interactive_at_cursor", fenceEdits);
        print("longest main-loop iteration after it", fenceLongest);
        print("until every line is restyled", fenceStyled);
    }
    if (want('c')) {
        // A caret move to a nearby line with the syntax hidden: the old and new lines are restyled.
        config.hideSyntax = true;
        const auto hideStart = Clock::now();
        coordinator.update(document, config);
        const Settled hiding = idle();
        std::printf("hide syntax on: %.1f ms until restyled, longest main-loop iteration %.1f ms\n",
                    ms(Clock::now() - hideStart), hiding.longest);
        std::vector<double> moves;
        std::vector<double> moveFrames;
        std::vector<double> moveBusy;
        const int lines = buffer->get_line_count();
        for (int round = 0; round < rounds; ++round) {
            const int line = uniform(0, lines - 1);
            showCaretAt(buffer->get_iter_at_line(line));
            int target = line;
            while (target == line) {
                target = std::clamp(line + uniform(-15, 15), 0, lines - 1);
            }
            const int column = uniform(0, std::max(0, buffer->get_iter_at_line(target).get_chars_in_line() - 1));
            const auto to = buffer->get_iter_at_line_offset(target, column);
            frames.arm();
            const auto start = Clock::now();
            buffer->place_cursor(to);
            moves.push_back(ms(Clock::now() - start));
            const Settled after = settle(60);
            moveBusy.push_back(after.busy);
            if (auto work = frames.work()) {
                moveFrames.push_back(*work);
            }
        }
        std::printf("a caret move to another line within 15, syntax hidden:\n");
        print("place_cursor", moves);
        print("the next frame's paint cycle", moveFrames);
        print("main-loop work after it, until at rest", moveBusy);
    }
    if (want('s')) {
        // A font-size change, as the app makes it (the style sheet's body size and the editor's
        // configuration), and the configuration alone.
        config.hideSyntax = false;
        coordinator.update(document, config);
        idle();
        std::printf("font-size change: the longest time the main loop is held, over 3 s:\n");
        for (double size : {18.0, 20.0, 16.0}) {
            idle();
            const auto start = Clock::now();
            double call = 0;
            const Held hold = longestHold(3.0, [&] {
                settings->setFontSize(size);
                config = editorConfig(*settings, true, false);
                coordinator.update(document, config);
                call = ms(Clock::now() - start);
            });
            std::printf("  style sheet and configuration, to %2.0f pt:   longest %6.1f ms   (the calls %5.1f "
                        "ms; quiet "
                        "after %6.0f ms)\n",
                        size, hold.longest, call, hold.quietAfter);
        }
        for (double size : {18.0, 16.0}) {
            idle();
            const auto start = Clock::now();
            double call = 0;
            const Held hold = longestHold(3.0, [&] {
                config.fontSize = size;
                coordinator.update(document, config);
                call = ms(Clock::now() - start);
            });
            std::printf("  configuration alone, to %2.0f pt:              longest %6.1f ms   (the call %5.1f "
                        "ms; quiet "
                        "after %6.0f ms)\n",
                        size, hold.longest, call, hold.quietAfter);
        }
    }
    if (want('p')) {
        // A manuscript with 50 photographs of 2400 × 1600 pixels between its paragraphs: opening it
        // and scrolling through it a screen at a time, while the pictures are read, decoded off the
        // main thread and handed to the view.
        const std::string pictures = writePictures(folder + "/pictures", 50);
        const std::string picturesPath = folder + "/pictures.md";
        {
            std::ofstream out(picturesPath);
            const std::string prose = bench::generateManuscript(4 << 10);
            for (int i = 0; i < 50; ++i) {
                out << prose.substr(0, 1500) << "\n\n![Figure " << i << "](pictures/figure-" << i << ".jpg)\n\n";
            }
        }
        // In a pane of its own, as the app opens another file, with the Write mode's settings.
        config = editorConfig(*settings, true, false);
        auto pictureDocument = MarkdownDocument::load(picturesPath, held);
        EditorPane picturePane(scheduler);
        window.set_child(picturePane.widget());
        picturePane.setColumnWidth(static_cast<int>(points(config.lineWidth)));
        settle(300);
        const Held opening = longestHold(2.0, [&] { picturePane.coordinator().update(pictureDocument, config); });
        std::printf("a manuscript with 50 pictures: the longest time the main loop is held\n");
        std::printf("  opening it, over 2 s                         %7.1f ms   (quiet after %.0f ms)\n", opening.longest,
                    opening.quietAfter);
        auto adjustment = picturePane.textView().get_vadjustment();
        const Held scrolling = longestHold(1.0, [&] {
            while (adjustment->get_value() + adjustment->get_page_size() < adjustment->get_upper()) {
                adjustment->set_value(adjustment->get_value() + adjustment->get_page_size());
                for (int i = 0; i < 20; ++i) {
                    g_main_context_iteration(nullptr, FALSE);
                }
                g_usleep(16000);
            }
        });
        std::printf("  scrolling through it a screen at a time      %7.1f ms   (quiet after %.0f ms)\n", scrolling.longest,
                    scrolling.quietAfter);
    }
    window.close();
    return 0;
}
