#include <gtest/gtest.h>

#include <string>

#include "editor/ListContinuation.h"
#include "editor/ListIndent.h"
#include "editor/PlaceholderJump.h"
#include "editor/TypewriterMath.h"
#include "editor/Wrapping.h"
#include "text/LineTable.h"
#include "text/TextUnits.h"

namespace scrivlet {
namespace {

using ListContinuation::Action;
using ListContinuation::EndList;
using ListContinuation::Insert;
using ListContinuation::Newline;

Action returnAt(const char* prefix, ListContinuation::Context context = {}) {
    return ListContinuation::onReturn(TextUnits::fromUtf8(prefix), context);
}

TEST(ListContinuation, returnOnAMarkdownLine_followsTheItemSyntax) {
    const struct {
        const char* prefix;
        Action action;
    } cases[] = {
        {"- item", Insert{"\n- "}},
        {"* item", Insert{"\n* "}},
        {"\t+  item", Insert{"\n\t+  "}}, // indentation and blanks as typed
        {"  * [x] done", Insert{"\n  * [ ] "}},
        {"- [X]\tdone", Insert{"\n- [ ] "}},
        {"- [x]done", Insert{"\n- "}}, // no blank after the box: no task
        {"1. one", Insert{"\n2. "}},
        {"9) nine", Insert{"\n10) "}},
        {"007. bond", Insert{"\n8. "}},
        {"3. [ ] task", Insert{"\n4. [ ] "}},
        {"> quote", Insert{"\n> "}},
        {">quote", Newline{}},
        {"-item", Newline{}},
        {"1.5 litres", Newline{}},
        {"plain words", Newline{}},
        {"", Newline{}},
        {"\u0661. arabic-indic digit", Newline{}}, // numbers are ASCII digits
        // Numbers that cannot be counted up repeat as they stand.
        {"99999999999999999999. x", Insert{"\n99999999999999999999. "}},
        {"9223372036854775807) x", Insert{"\n9223372036854775807) "}},
        {"9223372036854775806. x", Insert{"\n9223372036854775807. "}},
        // An item with nothing typed yet ends the list and inserts no line break.
        {"- ", EndList{2}},
        {"1. ", EndList{3}},
        {"> ", EndList{2}},
        {"- [ ] ", EndList{6}},
        {"    * \t", EndList{7}},
        {"- [ ]", Insert{"\n- "}}, // the box without a blank is text of the item
    };
    for (const auto& c : cases) {
        EXPECT_EQ(returnAt(c.prefix), c.action) << c.prefix;
    }
}

TEST(ListContinuation, onlyTheTextBeforeTheCaretCounts) {
    // The caret right after "- " on "- text": the part before it is an empty item.
    EXPECT_EQ(returnAt("- "), (Action{EndList{2}}));
    // Units are UTF-16: a marker after a character outside the BMP is no marker.
    EXPECT_EQ(returnAt("\U0001F600- x"), (Action{Newline{}}));
}

TEST(ListContinuation, plainTextAndCodeBlocks_autoIndentWithoutListLogic) {
    const ListContinuation::Context plain{.selectionEmpty = true, .plainText = true, .inCodeBlock = false};
    const ListContinuation::Context code{.selectionEmpty = true, .plainText = false, .inCodeBlock = true};
    EXPECT_EQ(returnAt("\tindented", plain), (Action{Insert{"\n\t"}}));
    EXPECT_EQ(returnAt("- item", plain), (Action{Insert{"\n"}}));
    EXPECT_EQ(returnAt("  \t", plain), (Action{Insert{"\n  \t"}}));
    EXPECT_EQ(returnAt("    - ", code), (Action{Insert{"\n    "}}));
    EXPECT_EQ(returnAt("no indent", code), (Action{Insert{"\n"}}));
}

TEST(ListContinuation, aSelection_getsTheOrdinaryLineBreak) {
    const ListContinuation::Context selection{.selectionEmpty = false, .plainText = false, .inCodeBlock = false};
    EXPECT_EQ(returnAt("- item", selection), (Action{Newline{}}));
    EXPECT_EQ(returnAt("- ", selection), (Action{Newline{}}));
}

struct WrapCase {
    const char* text;
    TextRange selection;
    const char* marker;
    SelectionEdit result;
};

TEST(Wrapping, togglesTheMarkerAroundTheSelection) {
    const WrapCase cases[] = {
        {"a word b", {2, 4}, "**", {{{2, 4}, "**word**"}, {4, 4}}},
        {"a **word** b", {4, 4}, "**", {{{2, 8}, "word"}, {2, 4}}},
        {"", {0, 0}, "_", {{{0, 0}, "__"}, {1, 0}}},
        {"__", {1, 0}, "_", {{{0, 2}, ""}, {0, 0}}},
        {"x", {0, 1}, "`", {{{0, 1}, "`x`"}, {1, 1}}},
        // Unwrapping at the very edges of the text.
        {"**word**", {2, 4}, "**", {{{0, 8}, "word"}, {0, 4}}},
        // Only one side carries the marker: wrap again.
        {"**word b", {2, 4}, "**", {{{2, 4}, "**word**"}, {4, 4}}},
        {"*word*", {1, 4}, "**", {{{1, 4}, "**word**"}, {3, 4}}},
        // Units are UTF-16: the selected emoji is two of them.
        {"_\U0001F600_", {1, 2}, "_", {{{0, 4}, "\U0001F600"}, {0, 2}}},
    };
    for (const auto& c : cases) {
        const std::u16string text = TextUnits::fromUtf8(c.text);
        EXPECT_EQ(Wrapping::toggleWrap(text, c.selection, c.marker, false), c.result) << c.text;
    }
}

TEST(Wrapping, plainText_changesNothing) { EXPECT_EQ(Wrapping::toggleWrap(u"word", {0, 4}, "**", true), std::nullopt); }

std::optional<ListIndent::Result> indent(const char* text, TextRange selection, int delta, bool inCodeBlock = false) {
    return ListIndent::indentList(LineTable(text), selection, delta, inCodeBlock);
}

TEST(ListIndent, tabAndShiftTabOnListItems) {
    using R = ListIndent::Result;
    // Tab: four spaces at the line's start, the selection follows.
    EXPECT_EQ(indent("- item", {6, 0}, 1), (R{TextEdit{{0, 0}, "    "}, {10, 0}}));
    EXPECT_EQ(indent("x\n12) item", {5, 2}, 1), (R{TextEdit{{2, 0}, "    "}, {9, 2}}));
    // Only the first line of a selection over several lines.
    EXPECT_EQ(indent("- a\n- b\n- c", {2, 7}, 1), (R{TextEdit{{0, 0}, "    "}, {6, 7}}));
    // Shift+Tab: up to four spaces, never tabs; the selection stops at the line's start.
    EXPECT_EQ(indent("  - item", {8, 0}, -1), (R{TextEdit{{0, 2}, ""}, {6, 0}}));
    EXPECT_EQ(indent("      * item", {9, 3}, -1), (R{TextEdit{{0, 4}, ""}, {5, 3}}));
    EXPECT_EQ(indent("x\n  - item", {3, 4}, -1), (R{TextEdit{{2, 2}, ""}, {2, 4}}));
    EXPECT_EQ(indent("\t- item", {7, 0}, -1), (R{std::nullopt, {7, 0}}));
    EXPECT_EQ(indent("- item", {0, 0}, 0), (R{std::nullopt, {0, 0}}));
}

TEST(ListIndent, notAListItem_leavesTheKeyToTheTextView) {
    const char* texts[] = {"plain paragraph", "-item", "1.5 litres", "> quote", "", "\u0663. x"};
    for (const char* text : texts) {
        EXPECT_EQ(indent(text, {0, 0}, 1), std::nullopt) << text;
    }
    EXPECT_EQ(indent("- item", {2, 0}, 1, true), std::nullopt); // inside fenced code
}

TEST(PlaceholderJump, findsTheNextNoteAndWrapsAround) {
    // Notes at 4 ("[TODO: a]", 9 units) and 19 ("[TK]", after a two-unit emoji).
    const LineTable text("one [TODO: a]\n\U0001F600 x [TK] end");
    const std::optional<TextRange> first = TextRange{4, 9};
    const std::optional<TextRange> second = TextRange{19, 4};
    EXPECT_EQ(PlaceholderJump::nextPlaceholder(text, {0, 0}), first);
    EXPECT_EQ(PlaceholderJump::nextPlaceholder(text, {4, 0}), first);  // at the selection's end
    EXPECT_EQ(PlaceholderJump::nextPlaceholder(text, {4, 9}), second); // the selected note is passed
    EXPECT_EQ(PlaceholderJump::nextPlaceholder(text, {20, 0}), first); // wraps around
    EXPECT_EQ(PlaceholderJump::nextPlaceholder(LineTable("no [notes] [here]"), {3, 0}), std::nullopt);
    EXPECT_EQ(PlaceholderJump::nextPlaceholder(LineTable(""), {0, 0}), std::nullopt);
}

TEST(TypewriterMath, centersTheCaretLineButNeverScrollsAboveTheTop) {
    EXPECT_DOUBLE_EQ(TypewriterMath::centeredScrollOffset(1000, 20, 600), 710);
    EXPECT_DOUBLE_EQ(TypewriterMath::centeredScrollOffset(100, 20, 600), 0);
}

} // namespace
} // namespace scrivlet
