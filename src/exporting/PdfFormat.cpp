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
    std::optional<std::string> page = HtmlBook::page(book, metadata, htmlOptions(options), result);
    if (!page) {
        return result;
    }
    struct Printing {
        std::string page;
        std::string destination;
        std::promise<std::optional<std::string>> done;
    };
    auto* printing = new Printing{std::move(*page), destination, {}};
    auto printed = printing->done.get_future();
    g_idle_add_once(
        +[](gpointer data) {
            auto* printing = static_cast<Printing*>(data);
            PdfPrint::print(std::move(printing->page), printing->destination,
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
