/*
 * Keeps a text as UTF-16 units beside a sorted vector of line starts, and turns locations into
 * lines and columns and back. Loading scans the whole text, while an edit rescans only the lines
 * around it and shifts the later starts by the change in length. The same passes keep the count of
 * line ends other than line feeds. A line is found by binary search in the starts, and columns are
 * counted from that line's start. Line numbers index the starts unchecked, so callers must pass
 * existing lines.
 */
#include "text/LineTable.h"

#include <algorithm>

#include <unicode/unistr.h>

#include "text/TextUnits.h"

namespace scrivlet {

namespace {

bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

void LineTable::setText(std::string_view utf8) {
    ++revision_;
    units_ = TextUnits::fromUtf8(utf8);
    // scanStarts appends, and puts in its first start unconditionally: the vector must be emptied
    // first, and an empty text still gets one line, at 0.
    starts_.clear();
    scanStarts(0, length(), true, starts_);
    otherLineEnds_ = countOtherLineEnds(0, length());
}

int64_t LineTable::countOtherLineEnds(int64_t from, int64_t to) const {
    int64_t count = 0;
    const int64_t total = length();
    for (int64_t i = from; i < to; ++i) {
        const char16_t unit = units_[static_cast<size_t>(i)];
        // Neither half of a "\r\n" counts; a "\r" that is the text's last unit counts as lone.
        if (unit == u'\u2029' || (unit == u'\r' && (i + 1 >= total || units_[static_cast<size_t>(i + 1)] != u'\n'))) {
            ++count;
        }
    }
    return count;
}

void LineTable::scanStarts(int64_t from, int64_t to, bool startAtEnd, std::vector<int64_t>& out) const {
    out.push_back(from);
    const int64_t total = length();
    for (int64_t i = from; i < to; ++i) {
        const char16_t unit = units_[static_cast<size_t>(i)];
        int64_t next = -1;
        if (unit == u'\r') {
            next = i + 1 < total && units_[static_cast<size_t>(i + 1)] == u'\n' ? i + 2 : i + 1;
        } else if (unit == u'\n' || unit == u'\u2029') {
            next = i + 1;
        }
        if (next < 0) {
            continue;
        }
        if (next < to || (next == to && startAtEnd)) {
            out.push_back(next);
        }
        // The loop's ++i lands on `next`, so the "\n" of a pair does not start a second line.
        i = next - 1;
    }
}

LineTable::Edit LineTable::replace(int64_t location, int64_t length, std::string_view utf8) {
    location = std::clamp<int64_t>(location, 0, this->length());
    length = std::clamp<int64_t>(length, 0, this->length() - location);
    ++revision_;
    // The lines around the edit are read anew: one before it, for a "\r" that may now pair with
    // a "\n", and one after it, for a "\r" at the end of the new text.
    const int64_t first = std::max<int64_t>(0, lineAt(location) - 1);
    const int64_t last = std::min(lineAt(location + length) + 1, lineCount() - 1);
    const int64_t regionStart = lineStart(first);
    const int64_t regionEnd = lineEnd(last);

    const std::u16string inserted = TextUnits::fromUtf8(utf8);
    // Taken off while units_ still holds the old text; the region's new count is added once the
    // units are replaced.
    otherLineEnds_ -= countOtherLineEnds(regionStart, regionEnd);
    units_.replace(static_cast<size_t>(location), static_cast<size_t>(length), inserted);
    const int64_t delta = static_cast<int64_t>(inserted.size()) - length;
    otherLineEnds_ += countOtherLineEnds(regionStart, regionEnd + delta);

    std::vector<int64_t> region;
    // A region that ends before the last line ends where a kept line starts.
    scanStarts(regionStart, regionEnd + delta, last == lineCount() - 1, region);
    const auto firstOld = starts_.begin() + first;
    const auto afterOld = starts_.begin() + last + 1;
    for (auto it = afterOld; it != starts_.end(); ++it) {
        *it += delta;
    }
    const size_t added = region.size();
    const auto at = starts_.erase(firstOld, afterOld);
    starts_.insert(at, region.begin(), region.end());
    return Edit{first, last - first + 1, static_cast<int64_t>(added)};
}

int64_t LineTable::lineAt(int64_t location) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), location);
    return std::max<int64_t>(0, (it - starts_.begin()) - 1);
}

int64_t LineTable::lineEnd(int64_t line) const { return line + 1 < lineCount() ? lineStart(line + 1) : length(); }

int64_t LineTable::lineLength(int64_t line) const {
    const int64_t start = lineStart(line);
    int64_t end = lineEnd(line);
    if (line + 1 < lineCount()) {
        --end; // the terminator's last unit
        // Comparing with `start` first keeps an empty first line from reading unit -1.
        if (units_[static_cast<size_t>(end)] == u'\n' && end > start && units_[static_cast<size_t>(end - 1)] == u'\r') {
            --end;
        }
    }
    return end - start;
}

std::string LineTable::text(int64_t location, int64_t length) const {
    location = std::clamp<int64_t>(location, 0, this->length());
    length = std::clamp<int64_t>(length, 0, this->length() - location);
    std::string out;
    icu::UnicodeString(false, reinterpret_cast<const UChar*>(units_.data() + location), static_cast<int32_t>(length))
        .toUTF8String(out);
    return out;
}

std::string LineTable::lineText(int64_t line) const { return text(lineStart(line), lineLength(line)); }

int64_t LineTable::characterColumn(int64_t line, int64_t location) const {
    const int64_t start = lineStart(line);
    int64_t column = 0;
    for (int64_t i = start; i < location; ++i) {
        column += isLowSurrogate(units_[static_cast<size_t>(i)]) ? 0 : 1;
    }
    return column;
}

int64_t LineTable::locationOf(int64_t line, int64_t column) const {
    int64_t i = lineStart(line);
    const int64_t end = lineEnd(line);
    for (int64_t seen = 0; i < end; ++i) {
        // Stops only on a unit that begins a character, so the result never splits a pair: in "a",
        // an emoji of two units, "b", column 2 is location 3.
        if (!isLowSurrogate(units_[static_cast<size_t>(i)])) {
            if (seen == column) {
                break;
            }
            ++seen;
        }
    }
    return i;
}

} // namespace scrivlet
