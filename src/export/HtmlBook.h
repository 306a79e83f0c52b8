#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "book/Book.h"
#include "export/EpubWriter.h"
#include "preview/PreviewTemplate.h"

// The book as one self-contained HTML page: every chapter in reading order, a table of contents
// at the top, pictures and fonts inside the file, and no script.
namespace scrivlet::HtmlBook {

using Metadata = EpubWriter::Metadata;
using Result = EpubWriter::Result;

struct Options {
    bool keepWritersNotes = false;
    bool keepLineBreaks = false;
    PreviewTemplate::BookLook look;
    // Told before each chapter is rendered: its number (from 1), the count, its entry.
    std::function<void(size_t chapter, size_t chapters, const std::string& entry)> progress;
    // Asked before each chapter; true stops the export, leaving no file behind.
    std::function<bool()> cancelled;
};

// The page's text; none with `result.error` set when no chapter could be read or the export was
// cancelled. Chapters and pictures left out are named in `result.warnings`.
std::optional<std::string> page(const Book& book, const Metadata& metadata, const Options& options, Result& result);

// The page for print, in two when the book has front matter: the contents and the front matter,
// then the rest, so that each is numbered on its own. The same chapters and warnings as `page`.
struct PrintPart {
    std::string page;
    // The front matter, numbered i, ii, iii….
    bool frontMatter = false;
};
std::optional<std::vector<PrintPart>> printParts(const Book& book, const Metadata& metadata, const Options& options,
                                                 Result& result);

// Writes the page to `destination` through a temporary file beside it, renamed at the end: a
// failed or cancelled export never leaves a broken file or replaces a good one.
Result write(const Book& book, const Metadata& metadata, const std::string& destination, const Options& options = {});

} // namespace scrivlet::HtmlBook
