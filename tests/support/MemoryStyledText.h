/*
 * Keeps a LineTable and a vector of styles side by side, one entry per line, behind the
 * StyledTextStorage interface. Text queries go to the table and style writes to the vector;
 * replace() changes both, so that their indices stay in step.
 */
#pragma once

#include <string_view>
#include <vector>

#include "text/LineTable.h"
#include "text/TextStyle.h"

namespace scrivlet::test {

// A styled text in memory: the text's lines and the style last set on each.
class MemoryStyledText final : public StyledTextStorage {
public:
    explicit MemoryStyledText(std::string_view text) : table_(text), styles_(static_cast<size_t>(table_.lineCount())) {}

    // Replaces `length` UTF-16 units at `location`; edited lines lose their style.
    LineTable::Edit replace(int64_t location, int64_t length, std::string_view utf8) {
        // With firstLine 2, removedLines 1 and addedLines 3, entry 2 goes and three default styles
        // take places 2 to 4. The insert position is computed afresh because erase() invalidates
        // `first`.
        const LineTable::Edit edit = table_.replace(location, length, utf8);
        const auto first = styles_.begin() + edit.firstLine;
        styles_.erase(first, first + edit.removedLines);
        styles_.insert(styles_.begin() + edit.firstLine, static_cast<size_t>(edit.addedLines), LineStyle{});
        return edit;
    }

    const LineStyle& styleOf(int64_t line) const { return styles_.at(static_cast<size_t>(line)); }
    // Counts calls of setLineStyle(), so a line styled twice counts twice; addLineColours() does
    // not count.
    int64_t styledLines() const { return styledLines_; }

    int64_t length() const override { return table_.length(); }
    int64_t lineCount() const override { return table_.lineCount(); }
    int64_t lineAt(int64_t location) const override { return table_.lineAt(location); }
    int64_t lineStart(int64_t line) const override { return table_.lineStart(line); }
    int64_t lineLength(int64_t line) const override { return table_.lineLength(line); }
    std::string lineText(int64_t line) const override { return table_.lineText(line); }
    void setLineStyle(int64_t line, const LineStyle& style) override {
        styles_.at(static_cast<size_t>(line)) = style;
        ++styledLines_;
    }
    void addLineColours(int64_t line, const LineStyle& style) override { styles_.at(static_cast<size_t>(line)) = style; }

private:
    // Must stay declared before `styles_`, whose first size is read from it.
    LineTable table_;
    std::vector<LineStyle> styles_;
    int64_t styledLines_ = 0;
};

} // namespace scrivlet::test
