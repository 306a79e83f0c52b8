#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// A heading of a chapter, outside fenced code; the first one is what the book calls the chapter.
struct ChapterHeading {
    std::string title;
    int level = 1;
    // 1-based, the line of the heading's text.
    int64_t line = 1;
    // A part of the book starts here: a level-1 heading written with closing hashes
    // ("# Part One #"), or one with "{class: part}" on the line above it.
    bool startsPart = false;
};

std::optional<ChapterHeading> firstHeading(std::string_view markdown);

// The chapter's headings of levels 1 to `deepest`, in order: its outline.
std::vector<ChapterHeading> headingsOf(std::string_view markdown, int deepest = 3);

} // namespace scrivlet
