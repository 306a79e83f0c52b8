#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextEdit.h"

namespace scrivlet {

// The find bar's logic: the matches of a query in the whole text (syntax that the editor hides is
// text like any other), stepping through them, and replacing one or all. Positions are UTF-16
// units of the text searched; after any edit the caller searches again.
class FindEngine final {
public:
    struct Options {
        // Otherwise letters match regardless of case (simple case folding, one character for one,
        // so a match covers the same characters in the text as in its folded form: "σ", "ς" and
        // "Σ" match each other, "ß" matches "ẞ" but not "SS").
        bool matchCase = false;
        // A match must begin and end at word boundaries (Unicode word segmentation).
        bool wholeWords = false;
    };

    // Finds every occurrence of `query` (UTF-8, taken literally) in `text`, left to right and not
    // overlapping. An empty query finds nothing.
    void search(std::u16string_view text, std::string_view query, Options options);

    // Ascending, disjoint.
    const std::vector<TextRange>& matches() const { return matches_; }

    // The first match starting at or after `position`, else the first match; none without matches.
    std::optional<size_t> next(int64_t position) const;
    // The last match starting before `position`, else the last match; none without matches.
    std::optional<size_t> previous(int64_t position) const;

    // The find bar's count: "3 of 41" for the match at `current`, "41 matches" when no match is
    // current, "No matches".
    std::string countText(std::optional<size_t> current) const;

    // Replaces the match at `index` (which must exist) by `replacement` (UTF-8).
    TextEdit replace(size_t index, std::string_view replacement) const;
    // Replaces every match of `text` (the text searched) by `replacement`, as one edit of the span
    // from the first match's start to the last one's end, so that it is a single undo step. None
    // without matches.
    std::optional<TextEdit> replaceAll(std::u16string_view text, std::string_view replacement) const;

private:
    std::vector<TextRange> matches_;
};

} // namespace scrivlet
