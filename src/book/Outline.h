#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/Book.h"
#include "book/ChapterCache.h"

namespace scrivlet {

// A heading the outline lists, and where it is.
struct OutlineEntry {
    std::string title;
    // 1 to 3.
    int level = 1;
    // 1-based, the heading's line in its file.
    int64_t line = 1;
    // The chapter's file.
    std::string path;
    bool operator==(const OutlineEntry&) const = default;
};

struct Outline {
    std::vector<OutlineEntry> entries;
    // The heading the caret is under: the last one above it in the open chapter.
    std::optional<size_t> current;
};

// The open chapter's headings of levels 1 to 3, from the editor's text; the caret is on 1-based
// line `caretLine`.
Outline chapterOutline(const OpenChapter& open, int64_t caretLine);

// Every chapter of `book` with its headings, in reading order: the open chapter's from the
// editor's text, the others' from their files. A chapter without a heading is listed by its
// entry; one that cannot be read is left out.
Outline bookOutline(const Book& book, const OpenChapter& open, int64_t caretLine);

} // namespace scrivlet
