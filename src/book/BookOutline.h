#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/Book.h"

namespace scrivlet {

// What a list of the book's chapters shows of one chapter.
struct ChapterSummary {
    // The chapter's first heading; the first one after its part heading when it opens a part;
    // else the file's name.
    std::string title;
    int64_t words = 0;
    // The part this chapter opens (its first heading, when that starts a part), as the group
    // label above it.
    std::optional<std::string> part;
    bool operator==(const ChapterSummary&) const = default;
};

// `countWords` false leaves `words` 0: finding the title reads only up to it.
ChapterSummary summarizeChapter(std::string_view markdown, std::string_view fileName, bool countWords = true);

// A book and what its chapters are called and how long they are: one summary per chapter, in
// the same order. A chapter that cannot be read is named by its entry, with no words.
struct BookOutline {
    Book book;
    std::vector<ChapterSummary> summaries;
    // Whether the words were counted; without, the summaries have their titles only.
    bool counted = false;
};

BookOutline outline(Book book, bool countWords = true);

// The book of `folder` with its summaries: reads every chapter, so it runs off the main thread.
std::optional<BookOutline> outlineBook(const std::string& folder, bool countWords = true);

// The chapter whose file is `path`; none when the book does not hold it.
std::optional<size_t> chapterOf(const Book& book, const std::string& path);

// The file of the next (or previous) chapter after the one at `path`, skipping those that cannot
// be opened; none past either end. From a file outside the book, forward leads to the first
// chapter and backward to the last.
std::optional<std::string> neighbourChapter(const Book& book, const std::optional<std::string>& path, bool forward);

} // namespace scrivlet
