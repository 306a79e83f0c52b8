#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// The editor's text as UTF-16 with the start of every line, kept up to date edit by edit, so that
// positions convert between UTF-16 units and (line, character) without walking the text from its
// start. Lines end at "\n", "\r", "\r\n" or U+2029, as the text view's paragraphs do; a text that
// ends with a terminator has an empty last line.
class LineTable final {
public:
    // The lines an edit touched: lines [firstLine, firstLine + removedLines) of the old text became
    // lines [firstLine, firstLine + addedLines) of the new one. The span may include a line on
    // either side whose text did not change.
    struct Edit {
        int64_t firstLine = 0;
        int64_t removedLines = 0;
        int64_t addedLines = 0;
        bool operator==(const Edit&) const = default;
    };

    LineTable() = default;
    explicit LineTable(std::string_view utf8) { setText(utf8); }

    void setText(std::string_view utf8);
    // Replaces `length` units at `location` (clipped to the text) by `utf8`.
    Edit replace(int64_t location, int64_t length, std::string_view utf8);

    int64_t length() const { return static_cast<int64_t>(units_.size()); }
    std::u16string_view units() const { return units_; }
    int64_t lineCount() const { return static_cast<int64_t>(starts_.size()); }
    // Line ends that are not a line feed: a lone "\r" or U+2029. While there are none, these
    // lines are exactly the lines counted at line feeds.
    int64_t otherLineEnds() const { return otherLineEnds_; }
    // Grows with every change of the text: what was worked out from an earlier one is stale.
    uint64_t revision() const { return revision_; }
    // The line holding `location`; the end of the text belongs to the last line.
    int64_t lineAt(int64_t location) const;
    int64_t lineStart(int64_t line) const { return starts_[static_cast<size_t>(line)]; }
    // Where the next line starts (the end of the text for the last line): terminator included.
    int64_t lineEnd(int64_t line) const;
    // The line's length without its terminator.
    int64_t lineLength(int64_t line) const;
    std::string lineText(int64_t line) const;
    // A range of the text as UTF-8.
    std::string text(int64_t location, int64_t length) const;
    std::string text() const { return text(0, length()); }

    // Characters (code points) from the start of `line` to `location`; a location inside a
    // surrogate pair counts the pair's first half.
    int64_t characterColumn(int64_t line, int64_t location) const;
    // The location `column` characters after the start of `line`, within the line.
    int64_t locationOf(int64_t line, int64_t column) const;

private:
    // The line starts of units_[from, to), `from` being a line start; a start at `to` only when
    // `startAtEnd`.
    void scanStarts(int64_t from, int64_t to, bool startAtEnd, std::vector<int64_t>& out) const;
    // Lone "\r"s and U+2029s in units_[from, to).
    int64_t countOtherLineEnds(int64_t from, int64_t to) const;

    std::u16string units_;
    std::vector<int64_t> starts_{0};
    int64_t otherLineEnds_ = 0;
    uint64_t revision_ = 0;
};

} // namespace scrivlet
