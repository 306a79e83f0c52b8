#include "exporting/PdfFormat.h"

#include <future>

#include <glib.h>

#include "exporting/PdfPrint.h"

namespace scrivlet {

namespace {

// The book's page is made here, off the main thread; the web engine prints it on the main
// thread, which this thread waits for without holding it up.
ExportResult writePdf(const Book& book, const ExportMetadata& metadata, const std::string& destination,
                      const ExportOptions& options) {
    ExportResult result;
    const HtmlBook::Options how = htmlOptions(options);
    auto pages = HtmlBook::printParts(book, metadata, how, result);
    if (!pages) {
        return result;
    }
    struct Printing {
        std::vector<PdfPrint::Part> parts;
        FontFamily family;
        std::string destination;
        std::promise<std::optional<std::string>> done;
    };
    auto* printing = new Printing{{}, how.look.family, destination, {}};
    for (HtmlBook::PrintPart& page : *pages) {
        printing->parts.push_back({std::move(page.page), page.frontMatter});
    }
    auto printed = printing->done.get_future();
    g_idle_add_once(
        +[](gpointer data) {
            auto* printing = static_cast<Printing*>(data);
            PdfPrint::print(std::move(printing->parts), printing->family, printing->destination,
                            [printing](std::optional<std::string> error) {
                                printing->done.set_value(std::move(error));
                                delete printing;
                            });
        },
        printing);
    result.error = printed.get();
    return result;
}

} // namespace

ExportFormat pdfExportFormat() { return {"pdf", "PDF (print)", "pdf", writePdf}; }

} // namespace scrivlet
