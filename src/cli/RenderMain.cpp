// scrivlet-render: renders a manuscript file to the preview's HTML, and exports a book; only the
// PDF of a book needs a display.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include <gtk/gtk.h>
#include <malloc.h>
#include <sys/mman.h>

#include "book/Book.h"
#include "book/BookPage.h"
#include "cli/RenderOptions.h"
#include "export/EpubWriter.h"
#include "export/HtmlBook.h"
#include "exporting/PdfPrint.h"
#include "preview/PreviewTemplate.h"
#include "preview/WebEngine.h"
#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"
#include "util/Allocator.h"
#include "util/FileText.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"
#include "workspace/FileTreeLoader.h"
#include "workspace/ImageIndex.h"

using namespace scrivlet;

namespace {

// A book's export builds and frees the trees of millions of small nodes, and the kernel's work of
// handing the heap its memory 4 KiB at a time was a quarter of the export's time. The heap is grown
// once, as far as a large book needs, and that stretch is backed by huge pages where the system
// offers them on request; untouched, it costs no memory. It stays in the heap: freed memory is kept.
// Small blocks are freed straight back rather than into glibc's fast bins: a freed tree left
// millions of them there, sorted all at once (a sixth of the time) at the next large request.
void prepareHeapForBook() {
    mallopt(M_MXFAST, 0);
    constexpr size_t reserve = 192 << 20;
    constexpr uintptr_t hugePage = 2 << 20;
    void* block = std::malloc(reserve);
    if (!block) {
        return;
    }
    const auto address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t start = (address + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (address + reserve) & ~(hugePage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
}

int fail(const std::string& name, const std::string& reason) {
    std::cerr << "scrivlet-render: " << name << ": " << reason << '\n';
    return 1;
}

void usePicturesBelow(const std::string& folder) {
    const std::string root = util::absolutePath(folder);
    ImageCache::setLookup({root, imageIndexFor(FileTreeLoader::load(root))});
}

EpubWriter::Metadata metadataFor(const Book& book, const RenderOptions& options) {
    EpubWriter::Metadata metadata = EpubWriter::defaultMetadata(book);
    metadata.title = options.title.value_or(metadata.title);
    metadata.author = options.author.value_or(metadata.author);
    metadata.language = options.language.value_or(metadata.language);
    return metadata;
}

int reported(const EpubWriter::Result& result, const std::string& destination) {
    for (const std::string& warning : result.warnings) {
        std::cerr << "scrivlet-render: warning: " << warning << '\n';
    }
    return result.error ? fail(destination, *result.error) : 0;
}

int writeEpub(const Book& book, const RenderOptions& options) {
    EpubWriter::Options how;
    how.keepWritersNotes = options.keepWritersNotes;
    how.family = options.family;
    return reported(EpubWriter::write(book, metadataFor(book, options), *options.epub, how), *options.epub);
}

HtmlBook::Options htmlOptions(const RenderOptions& options) {
    HtmlBook::Options how;
    how.keepWritersNotes = options.keepWritersNotes;
    how.keepLineBreaks = options.keepLineBreaks;
    how.look = {options.theme, options.family, options.fontSize, points(options.width)};
    return how;
}

int writeHtml(const Book& book, const RenderOptions& options) {
    return reported(HtmlBook::write(book, metadataFor(book, options), *options.html, htmlOptions(options)), *options.html);
}

// The book page printed by the web engine, which needs a display.
int printPdf(const Book& book, const RenderOptions& options) {
    WebEngine::prepareLoading();
    // The print job is named after it, and GTK's printing adds the files it writes to the recent
    // files under it (without a program name, GTK's list fails to save).
    g_set_prgname("scrivlet-render");
    g_set_application_name("scrivlet-render");
    if (!gtk_init_check()) {
        return fail(*options.pdf, "printing to PDF needs a display (DISPLAY or WAYLAND_DISPLAY); without a desktop, "
                                  "run scrivlet-render in xvfb-run");
    }
    HtmlBook::Options how = htmlOptions(options);
    // Paper is white whatever the desktop's colours.
    if (how.look.theme == AppTheme::system) {
        how.look.theme = AppTheme::light;
    }
    HtmlBook::Result result;
    auto pages = HtmlBook::printParts(book, metadataFor(book, options), how, result);
    if (!pages) {
        return reported(result, *options.pdf);
    }
    std::vector<PdfPrint::Part> parts;
    for (HtmlBook::PrintPart& page : *pages) {
        parts.push_back({std::move(page.page), page.frontMatter});
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    PdfPrint::print(std::move(parts), how.look.family, *options.pdf, [&](std::optional<std::string> error) {
        result.error = std::move(error);
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return reported(result, *options.pdf);
}

// The book of a folder as one page; chapters that cannot be read are named and left out.
int renderBook(const RenderOptions& options) {
    if (!util::isFolder(*options.book)) {
        return fail(*options.book, "not a folder");
    }
    const auto book = loadBook(util::absolutePath(*options.book));
    if (!book) {
        return fail(*options.book, "no book here: neither a Book.txt nor Markdown files");
    }
    if (options.epub) {
        return writeEpub(*book, options);
    }
    if (options.html) {
        return writeHtml(*book, options);
    }
    if (options.pdf) {
        return printPdf(*book, options);
    }
    usePicturesBelow(options.root.value_or(book->folder));
    const BookPage::RenderedBook rendered =
        BookPage::render(*book, options.keepLineBreaks, MarkdownRenderer::LocalAddresses::embedded);
    for (const std::string& warning : rendered.warnings) {
        std::cerr << "scrivlet-render: warning: " << warning << '\n';
    }
    std::cout << PreviewTemplate::standalonePage(options.theme, options.family, options.fontSize, points(options.width),
                                                 rendered.html);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    const auto parsed = parseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "scrivlet-render: " << error->message << " (see --help)\n";
        return 2;
    }
    const auto& options = std::get<RenderOptions>(parsed);
    if (options.help) {
        std::cout << renderUsage;
        return 0;
    }
    if (options.book) {
        if (options.epub || options.html || options.pdf) {
            prepareHeapForBook();
        }
        return renderBook(options);
    }

    std::string text;
    std::optional<std::string> directory;
    if (options.input == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (!util::isValidUtf8(text)) {
            return fail("standard input", "not valid UTF-8 text");
        }
    } else {
        auto read = util::readTextFile(options.input);
        if (const auto* error = std::get_if<util::ReadError>(&read)) {
            return fail(options.input, error->reason);
        }
        text = std::move(std::get<std::string>(read));
        directory = util::parentPath(util::absolutePath(options.input));
    }

    if (options.root) {
        if (!util::isFolder(*options.root)) {
            return fail(*options.root, "not a folder");
        }
        usePicturesBelow(*options.root);
    }

    const auto addresses = options.embedImages ? MarkdownRenderer::LocalAddresses::embedded
                           : options.page      ? MarkdownRenderer::LocalAddresses::file
                                               : MarkdownRenderer::LocalAddresses::mdlocal;
    std::string html = options.source ? MarkdownRenderer::sourceHTML(text)
                                      : MarkdownRenderer::documentHTML(text, directory, options.keepLineBreaks, addresses);
    if (options.page) {
        // A file that is not Markdown is shown at the wide column, as in the app.
        const LineWidth width = options.source ? LineWidth::wide : options.width;
        html = PreviewTemplate::standalonePage(options.theme, options.family, options.fontSize, points(width), html);
    }
    std::cout << html;
    std::cout.flush();
    return std::cout ? 0 : 1;
}
