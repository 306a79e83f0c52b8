// The longest the main loop is held up while the preview shows a generated book whole, in the
// real main window (1200 × 800, the split view, a chapter in the middle open): once as the book's
// folder opens with the Book scope chosen, once as the writer switches Chapter → Book with the
// chapter shown. Watched until the page holds every chapter and then for a second more, while it
// lays them out. Run under Xvfb:
//   scripts/run-gui-test build/bin/book_scope_block [CHAPTERS] [KB] [ROUNDS]
// The book is written as bench/GenerateBook writes it (60 chapters, 3072 KB, 3 rounds unless given).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtkmm/application.h>
#include <webkit/webkit.h>

#include "AppStart.h"
#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "TurnWatch.h"
#include "app/ThemeStyle.h"
#include "window/MainWindow.h"
#include "workspace/TreeWorker.h"

using namespace scrivlet;
using bench::Clock;
using bench::ms;

namespace {

// How many chapters the page holds, asked of the page and waited for.
int chaptersShown(PreviewPane& preview) {
    struct Answer {
        bool done = false;
        int chapters = -1;
    } answer;
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(preview.engineView().widget()), "document.querySelectorAll('section.chapter').length", -1, nullptr,
        nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            auto* answer = static_cast<Answer*>(data);
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
                answer->chapters = jsc_value_to_int32(value);
                g_object_unref(value);
            }
            answer->done = true;
        },
        &answer);
    while (!answer.done) {
        g_main_context_iteration(nullptr, TRUE);
    }
    return answer.chapters;
}

void runFor(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

// Spins until the page holds `chapters` chapters, asking every 50 ms, then a second more.
double waitForChapters(MainWindow& window, int chapters) {
    const auto start = Clock::now();
    while (!window.detail().preview() || !window.detail().preview()->coordinator().pageReady() ||
           chaptersShown(*window.detail().preview()) != chapters) {
        runFor(0.05);
        if (ms(Clock::now() - start) > 120000) {
            std::fprintf(stderr, "book_scope_block: the page never showed the book\n");
            std::exit(1);
        }
    }
    const double shown = ms(Clock::now() - start);
    runFor(1.0);
    return shown;
}

void report(const char* what, double shown, bench::TurnWatch* watch) {
    std::printf("%-34s shown in %7.1f ms; longest main-loop turn %6.1f ms (at %.0f ms, %.1f ms of it working), "
                "%d over 50 ms; most work in a turn %.1f ms, %d over 50 ms\n",
                what, shown, static_cast<double>(watch->longest) / 1000, static_cast<double>(watch->longestAt) / 1000,
                static_cast<double>(watch->longestWork) / 1000, watch->over50, static_cast<double>(watch->mostWork) / 1000,
                watch->workOver50);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const size_t chapters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
    const size_t kilobytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 3072;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    auto app = bench::startAsTheApp("org.scrivlet.BookScopeBlock");

    const std::filesystem::path root = bench::scratchFolder("book-scope-block");
    const auto folder = root / "book" / "manuscript";
    std::filesystem::create_directories(root / "empty");
    bench::writeBook(folder, chapters, kilobytes);
    const auto open = folder / ("chapter-" + std::to_string((chapters + 1) / 2) + ".md");

    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    settings->setViewMode(ViewMode::split);
    ThemeStyle style(*settings);
    GLibScheduler scheduler;
    auto workspace = Workspace::create(*settings, scheduler, std::make_shared<ThreadTreeWorker>());
    MainWindow window(workspace, *settings, scheduler);
    window.set_default_size(1200, 800);
    window.present();
    std::printf("%zu chapters, %zu KB, %s open; GSK_RENDERER=%s\n", chapters, kilobytes, open.filename().c_str(),
                std::getenv("GSK_RENDERER") ? std::getenv("GSK_RENDERER") : "(GTK's choice)");
    for (int round = 0; round < rounds; ++round) {
        // The book's folder opened with the Book scope chosen, from an empty folder.
        settings->setFlag(Settings::Key::previewBook, true);
        workspace->openFolder((root / "empty").string());
        runFor(1.0);
        bench::TurnWatch* watch = bench::startWatch();
        workspace->openFolder((root / "book").string());
        workspace->select(open.string());
        report("the folder opened, Book scope", waitForChapters(window, static_cast<int>(chapters)), watch);
        bench::stopWatch(watch);

        // The chapter alone, then the switch to the whole book.
        settings->setFlag(Settings::Key::previewBook, false);
        waitForChapters(window, 0);
        watch = bench::startWatch();
        settings->setFlag(Settings::Key::previewBook, true);
        report("Chapter → Book", waitForChapters(window, static_cast<int>(chapters)), watch);
        bench::stopWatch(watch);
    }
    window.close();
    std::filesystem::remove_all(root);
    return 0;
}
