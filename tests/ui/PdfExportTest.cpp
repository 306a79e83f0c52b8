// The app's PDF export, as the Export Book… dialog runs it: off the main thread, printed by the
// web engine, its pages numbered on a thread of their own; the window's main loop turns all along.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include <gtk/gtk.h>
#include <poppler.h>

#include "WebPage.h"
#include "book/Book.h"
#include "exporting/ExportJob.h"
#include "exporting/PdfFormat.h"
#include "exporting/PdfPrint.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::spinUntil;
using test::TempFolder;

// Each page's last line: its number.
std::vector<std::string> pageNumbers(const std::string& pdf) {
    // Reads the finished PDF back with Poppler, which takes a URI and not a path. A file that
    // cannot be opened gives a null document and so an empty list, which the callers' minimum page
    // counts turn into a failure.
    std::vector<std::string> numbers;
    gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    for (int i = 0; document && i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        gchar* text = poppler_page_get_text(page);
        std::string all = text ? text : "";
        g_free(text);
        while (!all.empty() && all.back() == '\n') {
            all.pop_back();
        }
        // With the trailing line ends gone, what follows the last one left is the final line. On a
        // page of one line rfind finds nothing, npos + 1 wraps to 0 and the whole text is taken.
        numbers.push_back(all.substr(all.rfind('\n') + 1));
        g_object_unref(page);
    }
    if (document) {
        g_object_unref(document);
    }
    return numbers;
}

TEST(PdfExport, theAppsExportNumbersThePagesWhileTheMainLoopTurns) {
    TempFolder folder;
    folder.write("Book.txt", "frontmatter.txt\npreface.md\nmainmatter.txt\none.md\ntwo.md\n");
    folder.write("preface.md", "# Preface\n\nWhy this book.\n");
    std::string one = "# One\n\n";
    // Enough text for the main matter to run over several pages, so that the numbering is seen to
    // count on after its restart.
    for (int i = 0; i < 120; ++i) {
        one += "A paragraph of the first chapter, long enough to take a line of its own.\n\n";
    }
    folder.write("one.md", one);
    folder.write("two.md", "# Two\n\nThe end.\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    const std::string pdf = folder / "out/the book.pdf";
    folder.makeFolder("out");

    // Set by the callback that receives the outcome, and polled below. Declared before the job, it
    // outlives the callback that refers to it.
    std::optional<ExportJob::Outcome> outcome;
    // The longest the main loop went without a turn while the book was exported.
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    std::chrono::steady_clock::duration longest{};
    std::chrono::steady_clock::duration longestAt{};
    ExportJob job(
        pdfExportFormat(), *book, {"The Book", "", "en"}, pdf, false, [](const ExportJob::Progress&) {},
        [&](const ExportJob::Outcome& done) { outcome = done; }, FontFamily::duo);
    ASSERT_TRUE(spinUntil(
        [&] {
            // The condition is tested again and again while the loop turns, so the time between
            // two tests shows how long a turn held it up. The largest gap is kept together with
            // the moment it began.
            const auto now = std::chrono::steady_clock::now();
            if (now - last > longest) {
                longest = now - last;
                longestAt = last - start;
            }
            last = now;
            return outcome.has_value();
        },
        120));
    ASSERT_EQ(outcome->kind, ExportJob::Outcome::Kind::written) << outcome->error;

    const std::vector<std::string> numbers = pageNumbers(pdf);
    ASSERT_GE(numbers.size(), 5u);
    // Two roman pages come first, then counting starts afresh at 1: six pages must read i, ii, 1,
    // 2, 3, 4. The list is filled up to the number of pages found, so a mismatch lies in the
    // numbers and not in the length.
    std::vector<std::string> expected = {"i", "ii"};
    for (size_t page = 1; expected.size() < numbers.size(); ++page) {
        expected.push_back(std::to_string(page));
    }
    EXPECT_EQ(numbers, expected);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) {
        files.push_back(entry.path().filename());
    }
    EXPECT_EQ(files, std::vector<std::string>{"the book.pdf"}) << "no temporary file left";
    // Reported, not held to a figure: a loaded machine stretches any turn.
    const auto ms = [](auto duration) { return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(); };
    std::cout << "longest main-loop turn while exporting: " << ms(longest) << " ms, from " << ms(longestAt) << " ms of "
              << ms(last - start) << " ms\n";
}

// The export dialog starts the web engine and a view for the print ahead; the print takes that view.
TEST(PdfExport, thePrintTakesTheViewMadeAhead) {
    TempFolder folder;
    folder.write("one.md", "# One\n\nThe first chapter.\n");
    folder.write("two.md", "# Two\n\nThe end.\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // The view is not taken to be ready when this call returns, so the test waits for it; a job
    // started sooner would not show that a waiting view is used.
    PdfPrint::prepare();
    ASSERT_TRUE(spinUntil([] { return PdfPrint::prepared(); }, 60));
    const std::string pdf = folder / "book.pdf";
    std::optional<ExportJob::Outcome> outcome;
    ExportJob job(
        pdfExportFormat(), *book, {"The Book", "", "en"}, pdf, false, [](const ExportJob::Progress&) {},
        [&](const ExportJob::Outcome& done) { outcome = done; }, FontFamily::duo);
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, 120));
    ASSERT_EQ(outcome->kind, ExportJob::Outcome::Kind::written) << outcome->error;
    EXPECT_FALSE(PdfPrint::prepared()) << "taken by the print";
    const std::vector<std::string> numbers = pageNumbers(pdf);
    ASSERT_GE(numbers.size(), 2u);
    for (size_t page = 0; page < numbers.size(); ++page) {
        // This book has no front matter, so the arabic numbers run from the first page on: index 0
        // must show 1.
        EXPECT_EQ(numbers[page], std::to_string(page + 1));
    }
}

// GTK's file printer adds the file it printed, a temporary one, to the recently used files: it is
// taken out again, and the writer's recent files stay on.
TEST(PdfExport, theTemporaryFilesStayOutOfTheRecentFiles) {
    // GTK adds a file to the recent files only for a program with a name, as the app has.
    if (!g_get_prgname()) {
        g_set_prgname("ui_tests");
    }
    GtkSettings* settings = gtk_settings_get_default();
    const auto printBackends = [settings] {
        gchar* backends = nullptr;
        g_object_get(settings, "gtk-print-backends", &backends, nullptr);
        std::string value = backends ? backends : "";
        g_free(backends);
        return value;
    };
    TempFolder folder;
    // This export's: another program's recent files may hold anything.
    const auto temporaryFiles = [&folder] {
        gchar* folderURI = g_filename_to_uri(folder.path().c_str(), nullptr, nullptr);
        const std::string here = folderURI;
        g_free(folderURI);
        std::vector<std::string> temporary;
        GList* items = gtk_recent_manager_get_items(gtk_recent_manager_get_default());
        for (GList* item = items; item; item = item->next) {
            const std::string uri = gtk_recent_info_get_uri(static_cast<GtkRecentInfo*>(item->data));
            if (uri.starts_with(here)) {
                temporary.push_back(uri);
            }
        }
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
        return temporary;
    };
    gboolean recentFiles = FALSE;
    g_object_get(settings, "gtk-recent-files-enabled", &recentFiles, nullptr);
    ASSERT_TRUE(recentFiles);
    const std::string backendsBefore = printBackends();
    folder.write("one.md", "# One\n\nThe first chapter.\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    const std::string pdf = folder / "book.pdf";
    std::optional<ExportJob::Outcome> outcome;
    bool fileBackendOnly = false;
    ExportJob job(
        pdfExportFormat(), *book, {"The Book", "", "en"}, pdf, false, [](const ExportJob::Progress&) {},
        [&](const ExportJob::Outcome& done) { outcome = done; }, FontFamily::duo);
    ASSERT_TRUE(spinUntil(
        [&] {
            fileBackendOnly = fileBackendOnly || printBackends() == "file";
            return outcome.has_value();
        },
        120));
    ASSERT_EQ(outcome->kind, ExportJob::Outcome::Kind::written) << outcome->error;
    EXPECT_TRUE(fileBackendOnly);
    EXPECT_EQ(printBackends(), backendsBefore);

    // GTK adds the file it printed once GIO has looked the file's type up on a thread: a look-up
    // asked for after that one is waited for.
    bool lookedUp = false;
    GFile* file = g_file_new_for_path(pdf.c_str());
    g_file_query_info_async(
        file, G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer done) {
            GFileInfo* info = g_file_query_info_finish(G_FILE(source), result, nullptr);
            if (info) {
                g_object_unref(info);
            }
            *static_cast<bool*>(done) = true;
        },
        &lookedUp);
    g_object_unref(file);
    ASSERT_TRUE(spinUntil([&] { return lookedUp; }));
    // Taken out once GTK has saved the list with it, a quarter of a second after it was added.
    EXPECT_TRUE(spinUntil([&] { return temporaryFiles().empty(); }, 10)) << temporaryFiles().front();
    g_object_get(settings, "gtk-recent-files-enabled", &recentFiles, nullptr);
    EXPECT_TRUE(recentFiles);
}

} // namespace
} // namespace scrivlet
