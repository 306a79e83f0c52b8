#include <gtest/gtest.h>

#include <random>

#include <unicode/unistr.h>

#include "text/LineTable.h"

namespace scrivlet {
namespace {

// The lines of a table, as (start, length) pairs.
std::vector<std::pair<int64_t, int64_t>> linesOf(const LineTable& table) {
    std::vector<std::pair<int64_t, int64_t>> lines;
    for (int64_t line = 0; line < table.lineCount(); ++line) {
        lines.emplace_back(table.lineStart(line), table.lineLength(line));
    }
    return lines;
}

TEST(LineTable, linesEndAtTheTextViewsParagraphBreaks) {
    const struct {
        const char* text;
        std::vector<std::pair<int64_t, int64_t>> lines;
    } cases[] = {
        {"", {{0, 0}}},
        {"one", {{0, 3}}},
        {"a\nb", {{0, 1}, {2, 1}}},
        {"a\r\nb\rc\u2029d", {{0, 1}, {3, 1}, {5, 1}, {7, 1}}},
        {"a\n", {{0, 1}, {2, 0}}},
        {"a\u2028b\u0085c", {{0, 5}}}, // line separators that are no paragraph breaks
        {"\n\n", {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linesOf(LineTable(c.text)), c.lines) << c.text;
    }
    // Line ends other than a line feed are counted: lone CRs and paragraph separators.
    EXPECT_EQ(LineTable("a\r\nb\rc\u2029d\r").otherLineEnds(), 3);
    EXPECT_EQ(LineTable("a\nb\r\n").otherLineEnds(), 0);
}

TEST(LineTable, takesUtf8AsIcuConvertsIt_illFormedBytesIncluded) {
    const char* const cases[] = {
        "plain ASCII\n",
        "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80 end",
        "lone continuation \x80 byte",
        "overlong \xc0\xaf slash",
        "encoded surrogate \xed\xa0\x80 here",
        "past U+10FFFF \xf4\x90\x80\x80",
        "cut short at the end \xe2\x80",
        "\xff\xfe",
    };
    for (const char* text : cases) {
        const icu::UnicodeString icu = icu::UnicodeString::fromUTF8(text);
        const std::u16string expected(icu.getBuffer(), static_cast<size_t>(icu.length()));
        EXPECT_EQ(LineTable(text).units(), expected) << text;
    }
}

TEST(LineTable, convertsBetweenUnitsAndCharacters) {
    LineTable table("x\n\U0001F600a\u00e9b");
    EXPECT_EQ(table.lineText(1), "\U0001F600a\u00e9b");
    EXPECT_EQ(table.characterColumn(1, 2), 0);
    EXPECT_EQ(table.characterColumn(1, 4), 1); // after the surrogate pair
    EXPECT_EQ(table.characterColumn(1, 6), 3);
    EXPECT_EQ(table.locationOf(1, 1), 4);
    EXPECT_EQ(table.locationOf(1, 3), 6);
    EXPECT_EQ(table.lineAt(0), 0);
    EXPECT_EQ(table.lineAt(2), 1);
    EXPECT_EQ(table.lineAt(table.length()), 1);
}

// Random edits, with line breaks of every kind and characters outside the BMP, must leave the
// same lines as reading the edited text from scratch; the reported span must cover every line
// that changed.
TEST(LineTable, randomEdits_matchAFreshTable) {
    std::mt19937 random(7);
    const char* pieces[] = {"a", "bc", "\n", "\r", "\r\n", "\u2029", "\U0001F600", "word ", ""};
    LineTable table;
    std::u16string reference;
    for (int step = 0; step < 3000; ++step) {
        const int64_t location = table.length() ? random() % (table.length() + 1) : 0;
        int64_t length = random() % 4 == 0 ? random() % 6 : 0;
        length = std::min(length, table.length() - location);
        // Never split a surrogate pair.
        auto inPair = [&](int64_t at) {
            return at > 0 && at < table.length() && table.units()[static_cast<size_t>(at)] >= 0xDC00 &&
                   table.units()[static_cast<size_t>(at)] <= 0xDFFF;
        };
        if (inPair(location) || inPair(location + length)) {
            continue;
        }
        const std::string inserted = pieces[random() % std::size(pieces)];
        const auto before = linesOf(table);
        const LineTable::Edit edit = table.replace(location, length, inserted);
        const std::string text = table.text();
        const LineTable fresh(text);
        ASSERT_EQ(linesOf(table), linesOf(fresh))
            << "step " << step << " at " << location << " removing " << length << " inserting "
            << testing::PrintToString(inserted) << " giving " << testing::PrintToString(text);
        ASSERT_EQ(table.otherLineEnds(), fresh.otherLineEnds())
            << "step " << step << " giving " << testing::PrintToString(text);
        // Outside the span, lines are the same, shifted.
        const auto after = linesOf(table);
        ASSERT_EQ(static_cast<int64_t>(before.size()) - edit.removedLines + edit.addedLines,
                  static_cast<int64_t>(after.size()));
        for (int64_t line = 0; line < edit.firstLine; ++line) {
            ASSERT_EQ(before[static_cast<size_t>(line)], after[static_cast<size_t>(line)]);
        }
    }
}

} // namespace
} // namespace scrivlet
