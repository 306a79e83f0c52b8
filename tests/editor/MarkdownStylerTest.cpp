/*
 * Checks MarkdownStyler at three levels: the runs, paragraph and decoration of single lines, the
 * restyling of a whole text around a caret or selection, and the tracking of fenced code blocks
 * across edits. Single lines go straight through styleLine, and their runs are compared in the
 * compact notation of describe. Whole texts live in a MemoryStyledText, where updateCodeBlocks has
 * to see the current text before style paints it. After an edit, updateCodeBlocks takes the
 * changed lines and returns the other lines whose code state flipped, which random edits compare
 * with a full read. The last tests bound the work spent on very long lines.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/BlurbColors.h"
#include "editor/MarkdownStyler.h"
#include "support/MemoryStyledText.h"
#include "support/StyleDescription.h"
#include "util/IcuRegex.h"
#include "util/Utf16.h"

namespace scrivlet {
namespace {

using LineSpan = MarkdownStyler::LineSpan;
using Spans = std::vector<LineSpan>;
using test::describe;
using test::MemoryStyledText;

// Plain text is off unless asked for. The result is also used just for its config, to switch an
// existing styler over.
MarkdownStyler stylerWith(bool hideSyntax, bool plainText = false) {
    MarkdownStyler styler;
    EditorConfig config;
    config.hideSyntax = hideSyntax;
    config.plainText = plainText;
    styler.setConfig(config);
    return styler;
}

// `runs` lists each run as its quoted text followed by its style in braces; a run in the base
// style has no braces.
struct LineCase {
    const char* line;
    bool hide;
    const char* runs;
};

void expectRuns(const std::vector<LineCase>& cases) {
    // Hiding is switched on in the config for every case, yet c.hide alone decides per line: with
    // false, the markers still show.
    const MarkdownStyler styler = stylerWith(true);
    for (const LineCase& c : cases) {
        EXPECT_EQ(describe(c.line, styler.styleLine(c.line, false, c.hide)), c.runs)
            << "line: " << c.line << (c.hide ? " (hidden)" : "");
    }
}

// ---- Block stage ----

TEST(StylerBlocks, styleLine_blockConstructs_paintTheirRuns) {
    expectRuns({
        {"# Title", false, R"r("# "{H1 syntax} "Title"{H1 heading})r"},
        {"### Title", false, R"r("### "{H3 syntax} "Title"{H3 heading})r"},
        {"####### x", false, R"r("####### x")r"},
        {"#Title", false, R"r("#Title")r"},
        {"- [x] done", false, R"r("-"{marker} " " "[x] "{accent} "done"{quote s})r"},
        {"- [ ] open", false, R"r("-"{marker} " " "[ ] "{accent} "open")r"},
        {"* [X] Done", false, R"r("*"{marker} " " "[X] "{accent} "Done"{quote s})r"},
        {"1) first", false, R"r("1)"{marker} " first")r"},
        {"123456789. x", false, R"r("123456789."{marker} " x")r"},
        {"1234567890. x", false, R"r("1234567890. x")r"},
        {"---", false, R"r("---"{syntax})r"},
        {"* * *", false, R"r("* * *"{syntax})r"},
        {"  ___", false, R"r("  ___"{syntax})r"},
        {"----a", false, R"r("----a")r"},
        {"    ---", false, R"r("    ---")r"},
        {"| a | b |", false, R"r("|"{CODE syntax} " a "{CODE} "|"{CODE syntax} " b "{CODE} "|"{CODE syntax})r"},
        {"{width: 60%}", false, R"r("{width: 60%}"{ATTR marker})r"},
        {"\u00A0{sample: true} ", false, "\"\u00A0{sample: true} \"{ATTR marker}"},
        {"![The *tower*](t.png)", false, R"r("!["{syntax} "The *tower*"{link} "](t.png)"{syntax})r"},
        {"W> Careful", false, R"r("W> "{#E8A13A} "Careful")r"},
        {"A> An *aside*", false, R"r("A> "{syntax} "An " "*"{syntax} "aside"{+i} "*"{syntax})r"},
        {"> > nested", false, R"r("> > "{QUOTE syntax} "nested"{QUOTE quote})r"},
    });
}

TEST(StylerBlocks, styleLine_inactiveWithHiding_hidesOnlyHidableMarkers) {
    // Heading, quote, blurb and rule markers disappear, while list markers, task boxes, table bars
    // and attribute lines stay visible. The picture line keeps its source too, unlike in the
    // InlinePicture test, where the styler found the file and set a picture path.
    expectRuns({
        {"## Title", true, R"r("## "{H2 heading hidden} "Title"{H2 heading})r"},
        {"---", true, R"r("---"{hidden})r"},
        {"> q", true, R"r("> "{QUOTE quote hidden} "q"{QUOTE quote})r"},
        {"W> x", true, R"r("W> "{hidden} "x")r"},
        {"- [x] done", true, R"r("-"{marker} " " "[x] "{accent} "done"{quote s})r"},
        {"| a |", true, R"r("|"{CODE syntax} " a "{CODE} "|"{CODE syntax})r"},
        {"![a](b.png)", true, R"r("!["{syntax} "a"{link} "](b.png)"{syntax})r"},
        {"{x}", true, R"r("{x}"{ATTR marker})r"},
    });
}

TEST(StylerBlocks, styleLine_paragraphsAndDecorations) {
    const MarkdownStyler styler;
    struct Case {
        const char* line;
        bool hide;
        ParagraphStyle paragraph;
        LineDecoration decoration;
    };
    const LineDecoration none;
    // A list paragraph carries its whole prefix, indentation and task box included, as in "  - [ ]
    // ". "***" is a body paragraph while its characters show and takes the rule role and
    // decoration only once they are hidden. "B>" has no colour of its own and falls back to the
    // syntax colour.
    const Case cases[] = {
        {"# T", false, {ParagraphRole::heading1, "", 0}, none},
        {"###### T", false, {ParagraphRole::heading6, "", 0}, none},
        {"plain", false, {ParagraphRole::body, "", 0}, none},
        {"> q", false, {ParagraphRole::quote, "", 0}, {LineDecoration::Bar::quote, {}, false, {}, 0}},
        {"T> tip",
         false,
         {ParagraphRole::quote, "", 0},
         {LineDecoration::Bar::blurb, StyleColor::fixed(0x3FA66B), false, {}, 0}},
        {"B> other",
         false,
         {ParagraphRole::quote, "", 0},
         {LineDecoration::Bar::blurb, StyleColor::of(ColorField::syntax), false, {}, 0}},
        {"  - [ ] task", false, {ParagraphRole::list, "  - [ ] ", 0}, none},
        {"12.\titem", false, {ParagraphRole::list, "12.\t", 0}, none},
        {"***", false, {ParagraphRole::body, "", 0}, none},
        {"***", true, {ParagraphRole::rule, "", 0}, {LineDecoration::Bar::none, {}, true, {}, 0}},
        {"", true, {ParagraphRole::body, "", 0}, none},
    };
    for (const Case& c : cases) {
        const LineStyle style = styler.styleLine(c.line, false, c.hide);
        EXPECT_EQ(style.paragraph, c.paragraph) << c.line;
        EXPECT_EQ(style.decoration, c.decoration) << c.line;
    }
    // An empty line yields no runs at all, so code that reads a line's first or last run has to
    // check for that.
    EXPECT_TRUE(styler.styleLine("", false, false).runs.empty());
}

// Class names are matched with their case, so "Warning" gets the same fallback as an unknown
// class: the syntax colour field instead of a fixed value.
TEST(StylerBlocks, colorForClass_knownClassesAreFixed_othersSyntax) {
    EXPECT_EQ(Markua::colorForClass("warning"), StyleColor::fixed(0xE8A13A));
    EXPECT_EQ(Markua::colorForClass("error"), StyleColor::fixed(0xD9534F));
    EXPECT_EQ(Markua::colorForClass("information"), StyleColor::fixed(0x3A8DDE));
    EXPECT_EQ(Markua::colorForClass("question"), Markua::colorForClass("exercise"));
    EXPECT_EQ(Markua::colorForClass("discussion"), StyleColor::fixed(0x2BA3A3));
    EXPECT_EQ(Markua::colorForClass("aside"), StyleColor::of(ColorField::syntax));
    EXPECT_EQ(Markua::colorForClass("Warning"), StyleColor::of(ColorField::syntax));
}

// ---- Inline stage ----

TEST(StylerInline, styleLine_inlineConstructs_paintTheirRuns) {
    // Code spans and comments claim their text first, so the asterisks inside them stay literal.
    // Emphasis does not open inside a word, as in "2*3*4", and a bare address is linked after a
    // space but not after "(". In the last case "**" starts at unit 4 (1 + 2 + 1), although it is
    // byte 7 in UTF-8; mixing the two would shift every later run.
    expectRuns({
        {"Use `**x**` here", false, R"r("Use " "`"{syntax} "**x**"{CODE codeText bg:codeBackground} "`"{syntax} " here")r"},
        {"`` a`b ``", false, R"r("``"{syntax} " a`b "{CODE codeText bg:codeBackground} "``"{syntax})r"},
        {"[**read** this](notes.md)", false,
         R"r("["{syntax} "**"{syntax u} "read"{+b link u} "**"{syntax u} " this"{link u} "](notes.md)"{syntax})r"},
        {"<!-- *draft* -->", false, R"r("<!-- *draft* -->"{syntax})r"},
        {"2*3*4 and snake_case_name", false, R"r("2*3*4 and snake_case_name")r"},
        {R"r(\*literal\*)r", false, R"r("\*literal\*")r"},
        {"***both***", false, R"r("**"{syntax} "*"{+b syntax} "both"{+bi} "***"{syntax})r"},
        {"~~gone~~ ==key== ~~ x~~", false,
         R"r("~~"{syntax} "gone"{quote s} "~~"{syntax} " " "=="{syntax} "key"{bg:highlight} "=="{syntax} " ~~ x~~")r"},
        {"[TODO: fix `code`]", false,
         R"r("[TODO: fix `"{heading bg:placeholder} "code"{CODE heading bg:placeholder} "`]"{heading bg:placeholder})r"},
        {"[text][ref]", false, R"r("["{syntax} "text"{link} "][ref]"{syntax})r"},
        {"see (https://a.org) or <https://b.org>", false, R"r("see (https://a.org) or " "<https://b.org>"{link})r"},
        {"bare https://a.org/x done", false, R"r("bare " "https://a.org/x"{link} " done")r"},
        {"note[^1] `[^2]`", false,
         R"r("note" "[^1]"{marker} " " "`"{syntax} "[^2]"{CODE codeText bg:codeBackground} "`"{syntax})r"},
        {"![x](y) inline", false, R"r("!["{syntax} "x"{link} "](y)"{syntax} " inline")r"},
        {"# A *b*", false, R"r("# "{H1 syntax} "A "{H1 heading} "*"{H1 syntax} "b"{H1 +i heading} "*"{H1 syntax})r"},
        {"_under_ score", false, R"r("_"{syntax} "under"{+i} "_"{syntax} " score")r"},
        // Positions count UTF-16 code units: "𝄞" is two.
        {"é𝄞 **b** 𝄞", false, R"r("é𝄞 " "**"{syntax} "b"{+b} "**"{syntax} " 𝄞")r"},
    });
}

TEST(StylerInline, styleLine_inactiveWithHiding_hidesMarkersButNotClaimedConstructs) {
    // A hidden marker drops the syntax colour and keeps the style around it, so the "**" inside a
    // link is still a link and underlined. The opening "***" is a single run here; when shown it
    // is two, because its last "*" is painted bold.
    expectRuns({
        {"[**read** this](notes.md)", true,
         R"r("["{hidden} "**"{link u hidden} "read"{+b link u} "**"{link u hidden} " this"{link u} "](notes.md)"{hidden})r"},
        {"***both***", true, R"r("***"{hidden} "both"{+bi} "***"{hidden})r"},
        {"a `c` ~~s~~ ==h== _i_", true,
         R"r("a " "`"{hidden} "c"{CODE codeText bg:codeBackground} "`"{hidden} " " "~~"{hidden} "s"{quote s} )r"
         R"r("~~"{hidden} " " "=="{hidden} "h"{bg:highlight} "=="{hidden} " " "_"{hidden} "i"{+i} "_"{hidden})r"},
        // Never hidden: comments, reference links, addresses, inline images, notes, footnotes.
        {"<!-- c --> [t][r] <https://a.org> ![x](y) [TK] [^1]", true,
         R"r("<!-- c -->"{syntax} " " "["{syntax} "t"{link} "][r]"{syntax} " " "<https://a.org>"{link} " " )r"
         R"r("!["{syntax} "x"{link} "](y)"{syntax} " " "[TK]"{heading bg:placeholder} " " "[^1]"{marker})r"},
    });
}

// ---- Restyling lines: activity, code blocks, plain text ----

// Which lines show their markers after restyling the whole text with `active`: "1" shown, "0" hidden.
std::string shownLines(const char* text, TextRange active, bool hideSyntax = true) {
    MemoryStyledText storage(text);
    MarkdownStyler styler = stylerWith(hideSyntax);
    // Has to come before style, which relies on the blocks found here to tell code lines from
    // text.
    styler.updateCodeBlocks(storage);
    styler.style(storage, 0, storage.lineCount(), active);
    std::string shown;
    for (int64_t line = 0; line < storage.lineCount(); ++line) {
        bool anyHidden = false;
        // One hidden run is enough to count the line as hidden. A line without markers would
        // always read "1", so the texts passed in need a marker on each line.
        for (const StyleRun& run : storage.styleOf(line).runs) {
            anyHidden = anyHidden || run.style.hidden;
        }
        shown += anyHidden ? '0' : '1';
    }
    return shown;
}

TEST(StylerActivity, style_activeLines_followCaretAndSelectionRules) {
    // Line starts 0, 6, 12; the text is 17 units long.
    const char* text = "**a**\n**b**\n**c**";
    struct Case {
        TextRange active;
        const char* shown;
    };
    const Case cases[] = {
        {{0, 0}, "100"},  {{5, 0}, "100"},  {{6, 0}, "010"},  {{17, 0}, "001"}, {{5, 1}, "100"}, // only line 0's terminator
        {{3, 4}, "110"},  {{6, 6}, "010"},                                                       // ends where line 2 starts
        {{12, 5}, "001"}, {{0, 17}, "111"}, {{40, 0}, "000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownLines(text, c.active), c.shown) << c.active.location << "+" << c.active.length;
    }
    EXPECT_EQ(shownLines("**a**\r\n**b**", {6, 1}), "10"); // the "\n" of "\r\n" is line 0's
    EXPECT_EQ(shownLines("**a**\r\n**b**", {7, 0}), "01");
    EXPECT_EQ(shownLines(text, {40, 0}, false), "111");
}

TEST(StylerCodeBlocks, style_codeBlockLines_getCodeStyleAndNoInlineOrHiding) {
    MemoryStyledText storage("```js\nlet *a* = 1;\n\n  ~~~\n```\nafter *x*\n");
    MarkdownStyler styler = stylerWith(true);
    EXPECT_TRUE(styler.updateCodeBlocks(storage));
    EXPECT_EQ(styler.codeBlocks(), (Spans{{0, 5}}));
    // The caret at 100 is beyond the 40 units of text, so no line is active: the markers around
    // "x" get hidden, while the fences stay visible even so.
    styler.style(storage, 0, storage.lineCount(), {100, 0});
    // One entry per line, including the empty line after the final line feed. "  ~~~" does not
    // close the backtick block but is still painted as a fence.
    const char* expected[] = {
        R"r("```js"{CODE syntax bg:codeBackground})r",
        R"r("let *a* = 1;"{CODE bg:codeBackground})r",
        "",
        R"r("  ~~~"{CODE syntax bg:codeBackground})r",
        R"r("```"{CODE syntax bg:codeBackground})r",
        R"r("after " "*"{hidden} "x"{+i} "*"{hidden})r",
        "",
    };
    for (int64_t line = 0; line < storage.lineCount(); ++line) {
        EXPECT_EQ(describe(storage.lineText(line), storage.styleOf(line)), expected[line]) << "line " << line;
    }
    // A blank line inside the block is a code paragraph: its terminator gets the tint.
    EXPECT_EQ(storage.styleOf(2).paragraph.role, ParagraphRole::code);
    EXPECT_EQ(storage.styleOf(6).paragraph.role, ParagraphRole::body);
}

TEST(StylerPlainText, plainTextMode_baseStyleOnlyAndNoCodeBlocks) {
    MemoryStyledText storage("# T\n```\n*x*\n\nend");
    MarkdownStyler styler;
    EXPECT_TRUE(styler.updateCodeBlocks(storage));
    // Changing the config leaves the text alone, so the blocks found before have to be dropped by
    // another updateCodeBlocks call.
    styler.setConfig(stylerWith(true, true).config());
    EXPECT_TRUE(styler.updateCodeBlocks(storage));
    EXPECT_TRUE(styler.codeBlocks().empty());
    // The overload for edits finds no blocks in plain text mode either, so no other lines need
    // restyling.
    EXPECT_TRUE(styler.updateCodeBlocks(storage, 0, 1, 1).empty());
    styler.style(storage, 0, storage.lineCount(), {0, 0});
    for (int64_t line = 0; line < storage.lineCount(); ++line) {
        const LineStyle& style = storage.styleOf(line);
        EXPECT_EQ(style.paragraph.role, ParagraphRole::plain);
        const std::string text = storage.lineText(line);
        EXPECT_EQ(describe(text, style), text.empty() ? "" : "\"" + text + "\"{PLAIN}");
    }
}

// ---- Code block tracking ----

TEST(StylerCodeBlocks, updateCodeBlocks_fencesPairByCharacterAndCloseOnlyOnBareFences) {
    struct Case {
        const char* text;
        Spans blocks;
    };
    const Case cases[] = {
        {"```\na\n```\nb", {{0, 3}}},
        {"~~~\na\n```\nb\n~~~", {{0, 5}}}, // "```" does not close "~~~"
        {"```\na\nb", {{0, 3}}},           // unclosed: to the end
        {"x\n```\na\n", {{1, 3}}},         // the empty last line starts at the text's end
        {"```", {{0, 1}}},
        {"````\nx\n```", {{0, 3}}},
        {"```js\nx\n```js\ny\n```", {{0, 5}}}, // a fence with a language never closes
        {" \t```\u2003\nx\n\t~~~\n  ``` \n", {{0, 4}}},
        {"```\na\n```\n\n~~~\nb\n~~~", {{0, 3}, {4, 7}}},
        {"`` x\na```\n", {}},
        {"```\r\nx\r```\u2029y", {{0, 3}}},
    };
    for (const Case& c : cases) {
        MemoryStyledText storage(c.text);
        MarkdownStyler styler;
        // A new styler has no blocks, so the first read reports a change only if it finds some.
        EXPECT_EQ(styler.updateCodeBlocks(storage), !c.blocks.empty()) << c.text;
        EXPECT_EQ(styler.codeBlocks(), c.blocks) << c.text;
        // Reading the same text again must report no change, or callers would restyle without
        // need.
        EXPECT_FALSE(styler.updateCodeBlocks(storage)) << c.text;
    }
}

// `blocks` is the full list after the edit; `restyle` names only lines outside the edited ones
// whose code state changed.
struct Mend {
    Spans blocks;
    Spans restyle;
};

// Replaces text within line `line` of `storage` and mends `styler`'s blocks for that one line.
Mend editLine(MemoryStyledText& storage, MarkdownStyler& styler, int64_t line, int64_t column, int64_t length,
              const char* text) {
    // The text changes first, because updateCodeBlocks reads it as it is after the edit. The
    // counts 1 and 1 say that one line replaced one line, so `text` must not contain a line break.
    storage.replace(storage.lineStart(line) + column, length, text);
    Spans restyle = styler.updateCodeBlocks(storage, line, 1, 1);
    return {styler.codeBlocks(), restyle};
}

TEST(StylerCodeBlocks, updateCodeBlocks_editAboveBlocks_restylesNothingElse) {
    MemoryStyledText storage("intro\n\n```\ncode\n```\nafter\n~~~\nx");
    MarkdownStyler styler;
    styler.updateCodeBlocks(storage);
    EXPECT_EQ(styler.codeBlocks(), (Spans{{2, 5}, {6, 8}}));
    EXPECT_EQ(editLine(storage, styler, 0, 0, 0, "x").restyle, Spans{});
    storage.replace(0, 0, "new line\n");
    // One line became two, so both blocks move down by one, from {2, 5} and {6, 8} to {3, 6} and
    // {7, 9}. The same lines are still code, which leaves nothing to restyle.
    EXPECT_EQ(styler.updateCodeBlocks(storage, 0, 1, 2), Spans{});
    EXPECT_EQ(styler.codeBlocks(), (Spans{{3, 6}, {7, 9}}));
}

TEST(StylerCodeBlocks, updateCodeBlocks_typingAFence_turnsEveryFollowingLineIntoCode) {
    MemoryStyledText storage("a\nb\nc\nd");
    MarkdownStyler styler;
    styler.updateCodeBlocks(storage);
    // One or two backticks are no fence yet; the third one opens a block that runs to the end of
    // the text.
    EXPECT_EQ(editLine(storage, styler, 1, 0, 0, "`").restyle, Spans{});
    EXPECT_EQ(editLine(storage, styler, 1, 0, 0, "`").restyle, Spans{});
    const Mend opened = editLine(storage, styler, 1, 0, 0, "`");
    EXPECT_EQ(opened.blocks, (Spans{{1, 4}}));
    EXPECT_EQ(opened.restyle, (Spans{{2, 4}}));
}

TEST(StylerCodeBlocks, updateCodeBlocks_closingAFence_restylesTheLinesThatStopBeingCode) {
    MemoryStyledText storage("```\na\nb\nc\nd");
    MarkdownStyler styler;
    styler.updateCodeBlocks(storage);
    const Mend closed = editLine(storage, styler, 2, 0, 1, "```");
    EXPECT_EQ(closed.blocks, (Spans{{0, 3}}));
    EXPECT_EQ(closed.restyle, (Spans{{3, 5}}));
    // Deleting the opening fence's line turns the closing fence into an opening one.
    storage.replace(0, 4, "");
    EXPECT_EQ(styler.updateCodeBlocks(storage, 0, 1, 0), (Spans{{0, 1}, {2, 4}}));
    EXPECT_EQ(styler.codeBlocks(), (Spans{{1, 4}}));
}

TEST(StylerCodeBlocks, updateCodeBlocks_editThatDoesNotFitTheText_readsEverythingAgain) {
    MemoryStyledText storage("a\nb");
    MarkdownStyler styler;
    styler.updateCodeBlocks(storage);
    storage.replace(0, 0, "```\n");
    // The edit claims one line for one, but the text grew from two lines to three. The styler
    // notices the mismatch and reads everything, and then the edited line is named too.
    EXPECT_EQ(styler.updateCodeBlocks(storage, 0, 1, 1), (Spans{{0, 3}}));
    EXPECT_EQ(styler.codeBlocks(), (Spans{{0, 3}}));
}

// Which lines of `storage` lie in `blocks`.
std::vector<bool> membership(const Spans& blocks, int64_t lines) {
    // `lines` has to be at least the end of the last block, because the spans index this vector
    // directly.
    std::vector<bool> inside(static_cast<size_t>(lines), false);
    for (const LineSpan& block : blocks) {
        for (int64_t line = block.first; line < block.end; ++line) {
            inside[static_cast<size_t>(line)] = true;
        }
    }
    return inside;
}

TEST(StylerCodeBlocks, updateCodeBlocks_randomEdits_matchAFullReadAndNameExactlyTheChangedLines) {
    const char* pieces[] = {"`", "```", "~~~", "\n", "a", "```js\n", "\n```\n", "", "x\n\n", "~", " "};
    // The fixed seed makes each run perform the same edits, so a failing step can be reproduced.
    std::mt19937 random(7);
    MemoryStyledText storage("intro\n```\ncode\n```\n\n~~~\nmore\n~~~\n```\nopen\nend");
    MarkdownStyler styler;
    styler.updateCodeBlocks(storage);
    for (int step = 0; step < 600; ++step) {
        // Taken before the edit, while the blocks and the line count still describe the old text.
        const std::vector<bool> before = membership(styler.codeBlocks(), storage.lineCount());
        // The upper bound is inclusive, so pieces are also appended at the very end.
        const int64_t location = std::uniform_int_distribution<int64_t>(0, storage.length())(random);
        // About one step in five deletes, at most 7 units and never past the end of the text.
        const int64_t length = std::min<int64_t>(storage.length() - location, random() % 5 == 0 ? random() % 8 : 0);
        const char* piece = pieces[random() % std::size(pieces)];
        const LineTable::Edit lines = storage.replace(location, length, piece);
        const Spans restyle = styler.updateCodeBlocks(storage, lines.firstLine, lines.removedLines, lines.addedLines);

        // A styler without history reads the whole text, which gives the result that the mended
        // blocks have to match.
        MarkdownStyler fresh;
        fresh.updateCodeBlocks(storage);
        ASSERT_EQ(styler.codeBlocks(), fresh.codeBlocks()) << "step " << step;

        const std::vector<bool> after = membership(styler.codeBlocks(), storage.lineCount());
        const std::vector<bool> named = membership(restyle, storage.lineCount());
        for (int64_t line = 0; line < storage.lineCount(); ++line) {
            // Edited lines must never be named, whether or not their code state changed.
            if (line >= lines.firstLine && line < lines.firstLine + lines.addedLines) {
                ASSERT_FALSE(named[static_cast<size_t>(line)]) << "step " << step << ": edited line " << line;
                continue;
            }
            const int64_t old = line < lines.firstLine ? line : line - lines.addedLines + lines.removedLines;
            ASSERT_EQ(named[static_cast<size_t>(line)],
                      before[static_cast<size_t>(old)] != after[static_cast<size_t>(line)])
                << "step " << step << ", line " << line;
        }
        // The strict comparison also rejects spans that merely touch: {1, 3} and {3, 5} have to be
        // returned as {1, 5}.
        for (size_t i = 1; i < restyle.size(); ++i) {
            ASSERT_LT(restyle[i - 1].end, restyle[i].first) << "not merged or not ascending";
        }
    }
}

// ---- Pathological lines ----

std::string repeated(std::string_view piece, size_t length) {
    // Adds whole pieces only, so the result can be longer than `length` by up to one byte less
    // than a piece. An empty piece would never end the loop.
    std::string out;
    while (out.size() < length) {
        out += piece;
    }
    return out;
}

TEST(StylerPathological, forEachMatchWithin_stopsWhenTheBudgetRunsOut_keepingEarlierMatches) {
    const util::IcuRegex codeSpan(R"r((`+)(?!`)(.+?)(?<!`)\1(?!`))r");
    // The long run of backticks never closes, and the pattern tries it again from each of its
    // positions, so the work grows with the square of its length. Two valid spans, at 0 and 4,
    // come before it.
    const std::string line = "`a` `b` " + std::string(20000, '`');
    std::vector<size_t> found;
    // Enough for the two early spans but not for the run behind them.
    int32_t budget = 3;
    EXPECT_FALSE(codeSpan.forEachMatchWithin(line, budget, [&](const auto& m) { found.push_back(m.ranges[0].begin); }));
    EXPECT_EQ(found, (std::vector<size_t>{0, 4}));
    EXPECT_EQ(budget, 0);

    found.clear();
    // The budget does not count matches, as 21 covers all 5000 spans of this line.
    budget = 21; // as a pass over a 20,000-byte line gets
    EXPECT_TRUE(codeSpan.forEachMatchWithin(repeated("`a` ", 20000), budget,
                                            [&](const auto& m) { found.push_back(m.ranges[0].begin); }));
    EXPECT_EQ(found.size(), 5000u);
    EXPECT_GE(budget, 0);
    // With nothing left to spend, the callback must not run even for a line that would match at
    // once. The assignment resets the variable and passes it by reference in one go.
    EXPECT_FALSE(codeSpan.forEachMatchWithin("`a`", budget = 0, [&](const auto&) { ADD_FAILURE(); }));
}

TEST(StylerPathological, styleLine_longLinesOfUnclosedOpeners_finishWithTheEarlyMatches) {
    // Each tail repeats openers that find no closer, which makes a pattern search on to the end of
    // the line from one opener after another.
    const std::string tails[] = {
        std::string(100000, '`'),
        repeated("**a ", 100000),
        repeated("<!-- a ", 100000),
        repeated("[A: ", 100000),
        repeated("_a ~~b ==c `d [e]( *f ***g ", 100000),
    };
    const MarkdownStyler styler;
    for (const std::string& tail : tails) {
        for (const bool hide : {false, true}) {
            const std::string line = "*a* **b** " + tail;
            const LineStyle style = styler.styleLine(line, false, hide);
            // Stops the test here if there are no runs, since the checks below index into them.
            ASSERT_FALSE(style.runs.empty());
            // Even when matching gives up early, the runs have to reach the end of the line, so
            // that no text is left unstyled.
            EXPECT_EQ(style.runs.back().location + style.runs.back().length, Utf16::length(line));
            // "a" is italic, "b" bold.
            EXPECT_EQ(style.runs[1].location, 1);
            EXPECT_EQ(style.runs[1].style.traits, italicTrait) << tail.substr(0, 12);
            // The runs are "*", "a", "*", " ", "**" and "b", so index 5 is "b", at unit 6. Hiding
            // the markers restyles those runs but does not merge them, so the same indexes hold
            // for both values of `hide`.
            EXPECT_EQ(style.runs[5].location, 6);
            EXPECT_EQ(style.runs[5].style.traits, boldTrait) << tail.substr(0, 12);
        }
    }
}

} // namespace
} // namespace scrivlet
