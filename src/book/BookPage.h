#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/Book.h"
#include "rendering/MarkdownRenderer.h"

// The whole book as one page fragment, chapter after chapter in reading order.
namespace scrivlet::BookPage {

// One rendered chapter, as the render core made it.
struct ChapterFragment {
    // As listed in Book.txt: what links between chapters name.
    std::string entry;
    std::string html;
    Matter matter = Matter::main;
    bool startsPart = false;
};

// The ids a rendered fragment gives its elements, in order.
std::vector<std::string> idsIn(const std::string& html);

// The chapter a link in chapter `fromEntry` names by its path ("two.md", "../one.md"), among
// `entries`.
std::optional<size_t> linkedChapter(std::string_view path, const std::string& fromEntry,
                                    const std::vector<std::string>& entries);

// Whether a link or picture address names a scheme ("https:", "mailto:"), rather than a path.
bool hasScheme(std::string_view address);

// Joins chapters into one fragment: each chapter a section ("chapter-1", "chapter-2" …), ids
// unique across the book (an id first used in an earlier chapter gets the chapter's number added,
// footnotes are numbered per chapter), and links to other chapters ("two.md", "two.md#scene")
// turned into links within the page. A link to an id of another chapter ("#scene") finds it too,
// as ids are the book's, not the chapter's.
std::string join(const std::vector<ChapterFragment>& chapters);

// What `join` joins: each chapter's section, in order. The section of chapter `open` is marked
// `data-open`: the page's scroll position follows the editor within it.
std::vector<std::string> sections(const std::vector<ChapterFragment>& chapters, std::optional<size_t> open = std::nullopt);

struct RenderedBook {
    std::string html;
    // A line for each chapter left out: its entry and why.
    std::vector<std::string> warnings;
};

// Reads and renders every chapter of `book` that can be read; the others are named in
// `warnings`.
RenderedBook render(const Book& book, bool keepLineBreaks, MarkdownRenderer::LocalAddresses addresses);

} // namespace scrivlet::BookPage
