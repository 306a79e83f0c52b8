#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "book/BookManifest.h"

namespace scrivlet {

// One chapter of a book, in reading order.
struct BookChapter {
    enum class Status { present, missing, refused };

    // As listed in Book.txt, or the file's name when the book is the folder's natural order.
    std::string entry;
    // The file, inside the book's folder; empty when the entry was refused.
    std::string path;
    Matter matter = Matter::main;
    Status status = Status::present;
    // Why a chapter is missing or refused, in words for the writer.
    std::string problem;
    // Listed in Sample.txt.
    bool inSample = false;
    // Which of Book.txt's entries it is, counted from 0 (its place in the natural order without
    // one): what the reorder, add and remove commands name.
    size_t entryIndex = 0;
    bool operator==(const BookChapter&) const = default;
};

// The book of an open folder: the chapters its Book.txt lists, or else its Markdown files.
struct Book {
    // The folder the entries are relative to: the open folder, or its "manuscript" folder.
    std::string folder;
    // The Book.txt the order comes from; none when the book is the folder's Markdown files in
    // natural name order.
    std::optional<std::string> manifestPath;
    std::vector<BookChapter> chapters;
    bool operator==(const Book&) const = default;
};

// Book.txt (or book.txt) in `folder`, else in its "manuscript" folder; none when neither has one.
std::optional<std::string> findManifest(const std::string& folder);

// The book of `folder`: its Book.txt's entries, resolved against the Book.txt's folder (entries
// that leave the folder are refused, missing files are kept as missing, matter files that do not
// exist mark matter), with Sample.txt's chapters marked. Without a Book.txt, the folder's
// Markdown files in natural name order. None when the folder has neither.
std::optional<Book> loadBook(const std::string& folder);

// The nearest folder holding `file` (its own, then up to `levels` above it) whose Book.txt lists
// it as a chapter; none when no Book.txt on the way does.
std::optional<std::string> bookFolderListing(const std::string& file, int levels = 3);

// The chapters `manifest` lists, resolved against `bookFolder`.
std::vector<BookChapter> resolveChapters(const BookManifest& manifest, const std::string& bookFolder);

// The text of a Book.txt listing `book`'s chapters in their order, for turning a folder's natural
// order into a Book.txt.
std::string manifestText(const Book& book);

// What a change of the Book.txt at `path` left behind: the text it had before (to undo the
// change by writing it back), or why it failed.
struct ManifestChange {
    std::optional<std::string> previousText;
    std::optional<std::string> error;
};

// Reads the Book.txt at `path`, lets `edit` change it (false: nothing to do) and writes it back
// atomically, so a crash leaves the old or the new file, never a part of one.
ManifestChange editManifest(const std::string& path, const std::function<bool(BookManifest&)>& edit);

// Writes `book`'s order as "Book.txt" in its folder; refused when the folder has one already.
// Why it could not be written; none once it was.
std::optional<std::string> createManifest(const Book& book);

} // namespace scrivlet
