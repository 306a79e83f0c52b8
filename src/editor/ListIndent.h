#pragma once

#include <optional>

#include "text/LineTable.h"
#include "text/TextEdit.h"

namespace scrivlet::ListIndent {

// Tab and Shift+Tab on a list item.
struct Result {
    // None when Shift+Tab finds no spaces to remove: the key is still taken.
    std::optional<TextEdit> edit;
    TextRange selection;
    bool operator==(const Result&) const = default;
};

// Indents (`delta` ≥ 1) or outdents (`delta` ≤ 0) the list item the selection starts on: four
// spaces go in at the start of its line, or up to four leading spaces come out (tabs stay), and
// the selection moves with the text, never before the line's start, keeping its length. Only that
// first line changes, however many lines the selection touches. None (the key inserts a tab as
// usual) when the line is no list item ("- ", "* ", "+ ", "1. ", "1) " after optional blanks) or
// lies inside a fenced code block.
std::optional<Result> indentList(const LineTable& text, TextRange selection, int delta, bool inCodeBlock);

} // namespace scrivlet::ListIndent
