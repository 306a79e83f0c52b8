#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet {

// The first heading of a chapter, outside fenced code: what the book calls the chapter.
struct ChapterHeading {
    std::string title;
    int level = 1;
    // A part of the book starts here: a level-1 heading written with closing hashes
    // ("# Part One #"), or one with "{class: part}" on the line above it.
    bool startsPart = false;
};

std::optional<ChapterHeading> firstHeading(std::string_view markdown);

} // namespace scrivlet
