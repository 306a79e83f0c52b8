#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "book/Book.h"
#include "settings/FontFamily.h"

// The book as an EPUB 3 file.
namespace scrivlet::EpubWriter {

struct Metadata {
    std::string title;
    std::string author;
    // A BCP 47 tag: "en", "de-CH".
    std::string language = "en";
};

// The title (the first chapter's first heading, else the folder's name), the user's real name and
// the locale's language.
Metadata defaultMetadata(const Book& book);

// "urn:uuid:…", the same for the same book folder from export to export.
std::string identifierFor(const Book& book);

struct Options {
    bool keepWritersNotes = false;
    // The family the text is set in, its faces carried in the book where their licences allow;
    // none leaves the font to the reader.
    std::optional<FontFamily> family;
    // Told before each chapter is written: its number (from 1), the count, its entry.
    std::function<void(size_t chapter, size_t chapters, const std::string& entry)> progress;
    // Asked before each chapter; true stops the export, leaving no file behind.
    std::function<bool()> cancelled;
};

struct Result {
    // Why no book was written; none when `destination` holds the complete book.
    std::optional<std::string> error;
    // What was left out (missing chapters, pictures outside the folder), a line each.
    std::vector<std::string> warnings;
};

// Writes `book` to `destination` through a temporary file beside it, renamed at the end: a
// failed or cancelled export never leaves a broken file or replaces a good one.
Result write(const Book& book, const Metadata& metadata, const std::string& destination, const Options& options = {});

} // namespace scrivlet::EpubWriter
