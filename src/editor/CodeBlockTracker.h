#pragma once

#include <cstdint>
#include <vector>

#include "text/TextStyle.h"

namespace scrivlet {

// A span of whole lines [first, end).
struct LineSpan {
    int64_t first = 0;
    int64_t end = 0;
    bool operator==(const LineSpan&) const = default;
};

// The lines a view shows, `shown`, and as many again above and below them, within a text of
// `lineCount` lines: what is styled whole and checked for spelling as it comes near the screen.
LineSpan aroundView(LineSpan shown, int64_t lineCount);

// The fenced code blocks of a text, as spans of lines. A block opens at a line whose trimmed text
// begins with three backticks or "~~~" and closes at the next line that consists of that fence's
// character alone (at least three of them); an unclosed block runs to the end of the text.
//
// Keeps the fence lines of the text it last read, so that after an edit only the edited lines
// need reading: a keystroke costs the edited lines plus a walk over the fence lines, never a
// reading of the whole text.
class CodeBlockTracker final {
public:
    // Ascending and disjoint.
    const std::vector<LineSpan>& blocks() const { return blocks_; }
    bool contains(int64_t line) const;

    // Reads every line. True when the blocks changed.
    bool rebuild(const StyledTextStorage& storage);
    // Forgets the text: no blocks, nothing cached. True when there were blocks.
    bool clear();
    // After lines [first, first + removed) of the old text became lines [first, first + added) of
    // the new one: reads only those lines and returns the lines outside them whose membership in a
    // block changed, numbered in the new text, merged and ascending. An edit that does not fit the
    // text last read (other line counts) reads the whole text again, and then names every line when
    // the blocks changed.
    std::vector<LineSpan> update(const StyledTextStorage& storage, int64_t first, int64_t removed, int64_t added);

private:
    struct FenceLine {
        int64_t line = 0;
        uint8_t mark = 0;
    };

    static uint8_t fenceMark(const StyledTextStorage& storage, int64_t line);
    // Pairs the fence lines into blocks.
    std::vector<LineSpan> pairFences(const StyledTextStorage& storage) const;

    std::vector<FenceLine> fences_;
    // The line count of the text the fences were read from; -1 when nothing was read.
    int64_t lineCount_ = -1;
    std::vector<LineSpan> blocks_;
};

} // namespace scrivlet
