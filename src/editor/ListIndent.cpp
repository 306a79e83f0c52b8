/*
 * Works out the edit and new selection for indenting or outdenting a list line, without changing
 * the text itself. Offsets in the result count from the start of the text, while the marker test
 * and the count of spaces work on the line alone.
 */
#include "editor/ListIndent.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace scrivlet::ListIndent {
namespace {

constexpr int64_t indentWidth = 4;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Blanks, then a bullet or ASCII digits with "." or ")", then a blank.
bool startsWithListMarker(std::u16string_view line) {
    size_t at = 0;
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
    if (at < line.size() && (line[at] == u'-' || line[at] == u'*' || line[at] == u'+')) {
        ++at;
    } else {
        const size_t digits = at;
        while (at < line.size() && line[at] >= u'0' && line[at] <= u'9') {
            ++at;
        }
        // The end of the line is checked before the character is read, so a line of digits alone
        // is refused.
        if (at == digits || at == line.size() || (line[at] != u'.' && line[at] != u')')) {
            return false;
        }
        ++at;
    }
    return at < line.size() && isBlank(line[at]);
}

} // namespace

std::optional<Result> indentList(const LineTable& text, TextRange selection, int delta, bool inCodeBlock) {
    const int64_t line = text.lineAt(selection.location);
    const int64_t start = text.lineStart(line);
    const std::u16string_view units =
        text.units().substr(static_cast<size_t>(start), static_cast<size_t>(text.lineLength(line)));
    if (inCodeBlock || !startsWithListMarker(units)) {
        return std::nullopt;
    }
    if (delta >= 1) {
        // One step is added however large delta is.
        return Result{TextEdit{{start, 0}, std::string(indentWidth, ' ')},
                      {selection.location + indentWidth, selection.length}};
    }
    const auto spaces = static_cast<int64_t>(std::min(units.find_first_not_of(u' '), units.size()));
    const int64_t removed = std::min(spaces, indentWidth);
    if (removed == 0) {
        return Result{std::nullopt, selection};
    }
    // A selection 2 units into the line with 4 spaces removed would land before the line, so it
    // stops at the line's start.
    return Result{TextEdit{{start, removed}, ""}, {std::max(start, selection.location - removed), selection.length}};
}

} // namespace scrivlet::ListIndent
