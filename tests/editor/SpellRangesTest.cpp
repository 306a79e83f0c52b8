/*
 * Feeds single Markdown lines to SpellRanges::wordsToCheck and compares the words it picks with
 * the ones a writer would want checked. The helper turns the returned ranges back into text, so
 * the tables read as plain words, and one test looks at the raw numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/SpellRanges.h"
#include "text/TextUnits.h"

namespace scrivlet {
namespace {

// The checked words of a line, as text.
std::vector<std::string> checked(const char* line, bool inCodeBlock = false) {
    // Ranges count UTF-16 units, so words are cut from the UTF-16 line and turned back into UTF-8
    // for comparing.
    const std::u16string units = TextUnits::fromUtf8(line);
    std::vector<std::string> words;
    for (const TextRange& range : SpellRanges::wordsToCheck(units, inCodeBlock)) {
        words.push_back(TextUnits::toUtf8(
            std::u16string_view(units).substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length))));
    }
    return words;
}

using Words = std::vector<std::string>;

// Unclosed markup mostly hides nothing: a lone backtick or "<b" leaves the words after it in, but
// an open "<!--" hides the rest of the line. Words with digits drop out, and an underscore splits
// a word in two. Braces hide their content only when they fill the whole line.
TEST(SpellRanges, wordsToCheck_leaveOutWhatIsNoProse) {
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"A plain line, don't panic.", {"A", "plain", "line", "don't", "panic"}},
        {"## **Bold** and _italic_ and ~~gone~~", {"Bold", "and", "italic", "and", "gone"}},
        {"Größe, σοφία и правда", {"Größe", "σοφία", "и", "правда"}},
        {"Chapter 12 has 3rd x86 snake_case", {"Chapter", "has", "snake", "case"}},
        {"Use `teh codez` or ``a ` b`` here", {"Use", "or", "here"}},
        {"An `unclosed span", {"An", "unclosed", "span"}},
        {"See [the manul](http://exmple.com/pth (x)) now", {"See", "the", "manul", "now"}},
        {"![Alt txt](images/pictur.png)", {"Alt", "txt"}},
        {"Visit https://exmple.org/pth?q=wrd today", {"Visit", "today"}},
        {"Mail <https://exmple.org> or <b>bld</b> a < b > c", {"Mail", "or", "bld", "a", "b", "c"}},
        {"Text <!-- hiden cmment --> after", {"Text", "after"}},
        {"a <b unclosed and <i>x</i>", {"a", "b", "unclosed", "and", "x"}},
        {"Fish&nbsp;&amp;&#8212;chips & peas;", {"Fish", "chips", "peas"}},
        {"Open <!-- comment runs on", {"Open"}},
        {"A claim[^sorce] and [^nte2]: defined", {"A", "claim", "and", "defined"}},
        {"Fix [TODO: chek this] and [NOTE TO SELF: rewrte]", {"Fix", "chek", "this", "and", "rewrte"}},
        {"A [TK later] gap", {"A", "later", "gap"}},
        {"Ελληνικά [TODO: chek] ok", {"Ελληνικά", "chek", "ok"}},
        {"{pagebreak}", {}},
        {"  {width: 60%, alt: \"A picture\"}  ", {}},
        {"{not alone} here", {"not", "alone", "here"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checked(c.line), c.words) << c.line;
    }
}

TEST(SpellRanges, codeBlockLines_areNeverChecked) { EXPECT_EQ(checked("int mian() { retrun 0; }", true), Words{}); }

TEST(SpellRanges, rangesAreUtf16UnitsFromTheLineStart) {
    const std::vector<TextRange> ranges = SpellRanges::wordsToCheck(u"\U0001F600 wrod", false);
    // The emoji is one character but two units, and the space makes three, so the word starts at
    // 3.
    EXPECT_EQ(ranges, (std::vector<TextRange>{{3, 4}}));
}

} // namespace
} // namespace scrivlet
