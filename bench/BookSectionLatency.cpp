// Opening a generated book in the real main window with the sidebar shown, until the Book section
// is drawn with every chapter's title and word count. Run under Xvfb:
//   scripts/run-gui-test build/bin/book_section_latency [CHAPTERS] [KB] [ROUNDS]
// The book is written as bench/GenerateBook writes it (60 chapters, 3072 KB unless given). Each
// round opens an empty folder and then the book's folder, and times until a frame was painted
// with the section's rows and titles, and from there until one was painted with the word counts;
// apart from that, reading the book with its titles and word counts (what the background thread
// does) is timed on its own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gdkmm/frameclock.h>
#include <gtkmm/application.h>
#include <gtkmm/listbox.h>

#include "AppStart.h"
#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "app/ThemeStyle.h"
#include "book/BookOutline.h"
#include "window/MainWindow.h"
#include "workspace/TreeWorker.h"

using namespace scrivlet;
using bench::Clock;
using bench::ms;

namespace {

// Takes its own copy because it sorts, so the caller's vector keeps its round order. With an even
// number of values the upper of the two middle ones is returned: {1, 2, 3, 4} gives 3. No values
// give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Searches depth first in sibling order and returns the first descendant of type T, or null if
// there is none. The root itself is not tested.
template <typename T> T* findChild(Gtk::Widget& root) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* match = dynamic_cast<T*>(child)) {
            return match;
        }
        if (auto* inner = findChild<T>(*child)) {
            return inner;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const size_t chapters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
    const size_t kilobytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 3072;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    auto app = bench::startAsTheApp("org.scrivlet.BookSectionLatency");

    const std::filesystem::path root = bench::scratchFolder("book-section");
    const auto folder = root / "book" / "manuscript";
    std::filesystem::create_directories(root / "empty");
    bench::writeBook(folder, chapters, kilobytes);

    std::vector<double> readings;
    std::vector<double> listings;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        if (!loadBook((root / "book").string())) {
            return 1;
        }
        listings.push_back(ms(Clock::now() - start));
        start = Clock::now();
        const auto outline = outlineBook((root / "book").string());
        readings.push_back(ms(Clock::now() - start));
        if (!outline || outline->summaries.size() != chapters) {
            std::fprintf(stderr, "book_section_latency: the book was not read whole\n");
            return 1;
        }
    }

    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    ThemeStyle style(*settings);
    GLibScheduler scheduler;
    auto workspace = Workspace::create(*settings, scheduler, std::make_shared<ThreadTreeWorker>());
    MainWindow window(workspace, *settings, scheduler);
    window.present();
    auto* list = findChild<Gtk::ListBox>(window.sidebar());
    auto shown = [&] { return list->get_row_at_index(static_cast<int>(chapters) - 1) != nullptr; };
    auto counted = [&] { return shown() && window.book().book() && window.book().book()->counted; };
    std::vector<double> opens;
    std::vector<double> counts;
    std::vector<double> totals;
    for (int round = 0; round < rounds; ++round) {
        workspace->openFolder((root / "empty").string());
        while (shown() || window.book().isReading()) {
            g_main_context_iteration(nullptr, TRUE);
        }
        const auto start = Clock::now();
        workspace->openFolder((root / "book").string());
        bool painted = false;
        std::function<void()> afterPaint = [&] { painted = shown(); };
        const gulong paints =
            g_signal_connect_swapped(window.get_frame_clock()->gobj(), "after-paint",
                                     G_CALLBACK(+[](std::function<void()>* call) { (*call)(); }), &afterPaint);
        while (!painted) {
            g_main_context_iteration(nullptr, TRUE);
        }
        opens.push_back(ms(Clock::now() - start));
        const auto titled = Clock::now();
        afterPaint = [&] { painted = counted(); };
        painted = false;
        while (!painted) {
            g_main_context_iteration(nullptr, TRUE);
        }
        g_signal_handler_disconnect(window.get_frame_clock()->gobj(), paints);
        counts.push_back(ms(Clock::now() - titled));
        totals.push_back(ms(Clock::now() - start));
    }
    std::printf(
        "%zu chapters, %zu KB: reading Book.txt and finding the chapters median %.1f ms; with the titles "
        "and word counts median %.1f ms (worst %.1f)\n"
        "opening until the section is drawn with the titles: median %.1f ms (worst %.1f); then until the "
        "word counts are drawn: median %.1f ms (worst %.1f); opening until the word counts are drawn: "
        "median %.1f ms (worst %.1f)\n",
        chapters, kilobytes, median(listings), median(readings), *std::max_element(readings.begin(), readings.end()),
        median(opens), *std::max_element(opens.begin(), opens.end()), median(counts),
        *std::max_element(counts.begin(), counts.end()), median(totals), *std::max_element(totals.begin(), totals.end()));
    window.close();
    std::filesystem::remove_all(root);
    return 0;
}
