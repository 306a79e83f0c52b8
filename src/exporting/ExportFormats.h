#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "book/Book.h"
#include "export/EpubWriter.h"
#include "export/HtmlBook.h"

namespace scrivlet {

// What every format's writer takes and gives: the EPUB writer's terms, which are the general
// ones (the book's title, author and language; the writer's notes kept or not, progress per
// chapter, a way to stop; an error or the file, and what was left out).
using ExportMetadata = EpubWriter::Metadata;
using ExportOptions = EpubWriter::Options;
using ExportResult = EpubWriter::Result;

// A format the book can be exported to. Its writer must leave no file behind when it fails or
// is cancelled, and must not touch an existing file at the destination then.
struct ExportFormat {
    // Kept in the app's memory of a book's last choices: never changes.
    std::string id;
    // As the writer reads it in the dialog.
    std::string name;
    // Without the dot.
    std::string extension;
    std::function<ExportResult(const Book&, const ExportMetadata&, const std::string& destination, const ExportOptions&)>
        write;
};

// The formats offered, in the order shown; the first is the default.
const std::vector<ExportFormat>& exportFormats();
// Offers one more format, after the others; once for each id. Formats that need the display
// are added by the app at start-up.
void addExportFormat(ExportFormat format);

// The HTML book's terms for the exports' options.
HtmlBook::Options htmlOptions(const ExportOptions& options);

// The format with `id`, else the default one.
const ExportFormat& exportFormat(std::string_view id);

// A file name for a book called `title` in `format`: the title with the characters no file name
// may hold (and leading dots, which would hide it) replaced, cut to fit a file name, "Book" when
// nothing is left.
std::string suggestedFileName(const std::string& title, const ExportFormat& format);

} // namespace scrivlet
