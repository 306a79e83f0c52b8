// The longest the main loop is held up while the app exports a book to PDF, as the Export Book…
// dialog runs it (the export job on its thread, the web engine printing on the main thread, the
// page numbers on a thread of their own), with a window drawn all along. Run under Xvfb:
//   scripts/run-gui-test build/bin/pdf_export_block [CHAPTERS KB NOVEL_KB] [--cold|--warm] [--stacks]
// Two books: CHAPTERS chapters of KB kilobytes in all (60 and 3072 unless given, as
// bench/GenerateBook writes them) and one NOVEL_KB file (3277 unless given; 0 leaves it out).
// The web engine is started ahead, as the export dialog starts it when the PDF is chosen (that
// start is timed on its own); --cold leaves it to the export, --warm shows a page in a web view
// first, as the preview does. --stacks prints the main thread's
// stack each time it has been held for 40 ms, to find what holds it.
//
// A turn of the main loop is timed from the moment it stops waiting for events to the moment it
// waits again: the time spent in the handlers of that turn, which no event can interrupt.

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/application.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <poppler.h>

#include "AppStart.h"
#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "TurnWatch.h"
#include "book/Book.h"
#include "exporting/ExportJob.h"
#include "exporting/PdfFormat.h"
#include "exporting/PdfPrint.h"
#include "preview/WebEngine.h"

using namespace scrivlet;
using bench::Clock;
using bench::ms;
using bench::startWatch;
using bench::stopWatch;
using bench::TurnWatch;

namespace {

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line + "\n";
}

int pageCount(const std::string& pdf) {
    gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    const int pages = document ? poppler_document_get_n_pages(document) : 0;
    if (document) {
        g_object_unref(document);
    }
    return pages;
}

// As the export dialog starts them when the PDF is chosen: the web engine, a view and its process.
void prepare() {
    TurnWatch* watch = startWatch();
    const auto start = Clock::now();
    PdfPrint::prepare();
    while (!PdfPrint::prepared()) {
        g_main_context_iteration(nullptr, TRUE);
    }
    std::printf("%-28s started ahead in %.1f ms, its longest main-loop turn %.1f ms\n", "the print's view",
                ms(Clock::now() - start), static_cast<double>(watch->longest) / 1000);
    stopWatch(watch);
}

void exportBook(const std::string& label, const std::filesystem::path& folder, const std::filesystem::path& pdf,
                bool prepared) {
    if (prepared) {
        prepare();
    }
    const auto book = loadBook(folder);
    if (!book) {
        std::fprintf(stderr, "pdf_export_block: no book in %s\n", folder.c_str());
        std::exit(1);
    }
    std::optional<ExportJob::Outcome> outcome;
    TurnWatch* watch = startWatch();
    const auto start = Clock::now();
    ExportJob job(
        pdfExportFormat(), *book, {"The Book", "", "en"}, pdf, false, [](const ExportJob::Progress&) {},
        [&](const ExportJob::Outcome& done) { outcome = done; }, FontFamily::quattro);
    while (!outcome) {
        g_main_context_iteration(nullptr, TRUE);
    }
    const double total = ms(Clock::now() - start);
    g_source_destroy(&watch->source);
    if (outcome->kind != ExportJob::Outcome::Kind::written) {
        std::fprintf(stderr, "pdf_export_block: %s: %s\n", label.c_str(), outcome->error.c_str());
        std::exit(1);
    }
    std::printf("%-28s longest main-loop turn %7.1f ms (at %.0f ms, %.1f ms of it working), %d over 50 ms; "
                "most work in a turn %.1f ms, %d over 50 ms; in %.1f s; %d pages, %.1f MB\n",
                label.c_str(), static_cast<double>(watch->longest) / 1000, static_cast<double>(watch->longestAt) / 1000,
                static_cast<double>(watch->longestWork) / 1000, watch->over50, static_cast<double>(watch->mostWork) / 1000,
                watch->workOver50, total / 1000, pageCount(pdf),
                static_cast<double>(std::filesystem::file_size(pdf)) / (1 << 20));
    std::fflush(stdout);
    g_source_unref(&watch->source);
}

// A page shown in a web view, as the preview shows one, so that the export finds the web engine
// started.
std::unique_ptr<EngineView> warmEngine() {
    bool loaded = false;
    EngineView::Events events;
    events.loadStarted = [] {};
    events.loadFinished = [&loaded] { loaded = true; };
    events.processTerminated = [] {};
    events.scrollReported = [](double) {};
    events.allowNavigation = [](bool, const std::string&) { return true; };
    auto view = WebEngine::shared()->makeView(std::move(events));
    view->loadHTML("<p>The preview.</p>", "about:blank");
    while (!loaded) {
        g_main_context_iteration(nullptr, TRUE);
    }
    return view;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> numbers;
    bool warm = false;
    bool cold = false;
    bool stacks = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--warm") {
            warm = true;
        } else if (argument == "--cold") {
            cold = true;
        } else if (argument == "--stacks") {
            stacks = true;
        } else {
            numbers.push_back(argument);
        }
    }
    const size_t chapters = numbers.size() > 0 ? std::strtoul(numbers[0].c_str(), nullptr, 10) : 60;
    const size_t kilobytes = numbers.size() > 1 ? std::strtoul(numbers[1].c_str(), nullptr, 10) : 3072;
    const size_t novelKilobytes = numbers.size() > 2 ? std::strtoul(numbers[2].c_str(), nullptr, 10) : 3277;
    auto app = bench::startAsTheApp("org.scrivlet.PdfExportBlock");

    const std::filesystem::path root = bench::scratchFolder("pdf-export-block");
    const auto bookFolder = root / "book";
    const auto novelFolder = root / "novel";
    std::filesystem::create_directories(bookFolder);
    std::filesystem::create_directories(novelFolder);
    if (chapters > 0) {
        bench::writeBook(bookFolder, chapters, kilobytes);
    }
    if (novelKilobytes > 0) {
        std::ofstream(novelFolder / "novel.md") << bench::generateManuscript(novelKilobytes << 10);
    }

    // The app's window, drawn as events need it.
    Gtk::Window window;
    Gtk::Label label("Exporting the book");
    window.set_child(label);
    window.set_default_size(800, 600);
    window.present();
    std::unique_ptr<EngineView> preview = warm ? warmEngine() : nullptr;
    if (stacks) {
        bench::sampleStacks(pthread_self());
    }
    std::printf("web engine %s, GSK_RENDERER=%s, load %s",
                warm   ? "started by a page shown"
                : cold ? "first used by the export"
                       : "started ahead",
                std::getenv("GSK_RENDERER") ? std::getenv("GSK_RENDERER") : "(GTK's choice)", loadAverage().c_str());
    if (chapters > 0) {
        exportBook(std::to_string(chapters) + " chapters, " + std::to_string(kilobytes) + " KB", bookFolder,
                   root / "book.pdf", !warm && !cold);
    }
    if (novelKilobytes > 0) {
        exportBook("one file of " + std::to_string(novelKilobytes) + " KB", novelFolder, root / "novel.pdf",
                   !warm && !cold);
    }
    std::filesystem::remove_all(root);
    return 0;
}
