/*
 * Pins the exact strings that the renderer's static functions and escape return, mostly as inputs
 * paired with expected HTML. One test instead feeds generated text to decorate and compares the
 * result with a slower two-pass pattern replacement. The tests share no state, so each can run
 * alone.
 */
#include <gtest/gtest.h>

#include "rendering/Escape.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/Markua.h"
#include "util/IcuRegex.h"

#include <random>

namespace scrivlet {
namespace {

// A line break ends a line and does not open another: "a\n" gives one element, "\n" one empty
// line, and "" none. CRLF counts as a single break, so the six letters are numbered 1 to 6. An
// empty line is filled with a zero-width space.
TEST(MarkdownRenderer, sourceHTML_writesOneElementPerLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "<div class=\"source\"></div>"},
        {"a\n", "<div class=\"source\"><div data-line=\"1\">a</div></div>"},
        {"a\n\nb", "<div class=\"source\"><div data-line=\"1\">a</div><div data-line=\"2\">&#8203;</div>"
                   "<div data-line=\"3\">b</div></div>"},
        {"x < y", "<div class=\"source\"><div data-line=\"1\">x &lt; y</div></div>"},
        {"a\r\nb\rc\u0085d\u2028e\u2029f",
         "<div class=\"source\"><div data-line=\"1\">a</div><div data-line=\"2\">b</div><div data-line=\"3\">c</div>"
         "<div data-line=\"4\">d</div><div data-line=\"5\">e</div><div data-line=\"6\">f</div></div>"},
        {"\n", "<div class=\"source\"><div data-line=\"1\">&#8203;</div></div>"},
    };
    for (const auto& [text, html] : cases) {
        EXPECT_EQ(MarkdownRenderer::sourceHTML(text), html) << text;
    }
}

TEST(MarkdownRenderer, inlineHTML_dropsTheOuterParagraphOnly) {
    EXPECT_EQ(MarkdownRenderer::inlineHTML("Some *text*"), "Some <em>text</em>");
    EXPECT_EQ(MarkdownRenderer::inlineHTML("*(missing footnote)*"), "<em>(missing footnote)</em>");
    // Only the outermost opening and closing tags go; the inner pair stays, and "two" keeps number
    // 3 because a blank line precedes it.
    EXPECT_EQ(MarkdownRenderer::inlineHTML("one\n\ntwo"), "one</p>\n<p data-line=\"3\">two");
    EXPECT_EQ(MarkdownRenderer::inlineHTML(""), "");
}

TEST(MarkdownRenderer, decorate_wrapsWritersNotes) {
    // Notes need a known upper-case word, and are wrapped even inside code. A highlight may not
    // contain an equals sign or a tag, nor begin or end with a space.
    const std::pair<const char*, const char*> cases[] = {
        {"[TODO: fix]", "<span class=\"placeholder\">[TODO: fix]</span>"},
        {"[NOTE]", "<span class=\"placeholder\">[NOTE]</span>"},
        {"[TK]", "<span class=\"placeholder\">[TK]</span>"},
        {"[CHAPTER 2: tone]", "<span class=\"placeholder\">[CHAPTER 2: tone]</span>"},
        {"[todo: x]", "[todo: x]"},
        {"[NOTES]", "[NOTES]"},
        {"[A: x]", "[A: x]"},
        {"==key point==", "<mark>key point</mark>"},
        {"== spaced ==", "== spaced =="},
        {"==a=b==", "==a=b=="},
        {"<code>[TODO]</code> and ==x== ==y==", "<code><span class=\"placeholder\">[TODO]</span></code> and "
                                                "<mark>x</mark> <mark>y</mark>"},
        {"==a <b>c</b>==", "==a <b>c</b>=="},
    };
    for (auto [html, expected] : cases) {
        EXPECT_EQ(MarkdownRenderer::decorate(html), expected) << html;
    }
}

// decorate finds its candidates with literal searches before it runs a pattern; on any text it
// must give what a plain pattern replacement over the whole text gives.
TEST(MarkdownRenderer, decorate_agreesWithPlainPatternReplacement) {
    const util::IcuRegex highlight(R"(==(?=\S)([^=<]+?)(?<=\S)==)");
    auto reference = [&](std::string_view html) {
        const std::string notes = Markua::placeholder().replaceAll(html, [&](const auto& m, std::string& out) {
            out += "<span class=\"placeholder\">" + std::string(m.group(html, 0)) + "</span>";
        });
        return highlight.replaceAll(
            notes, [&](const auto& m, std::string& out) { out += "<mark>" + std::string(m.group(notes, 1)) + "</mark>"; });
    };
    // Whole tokens make matches and near misses frequent; the no-break space and é take several
    // bytes in UTF-8.
    const std::string_view alphabet[] = {"[",  "]", "=",  "==", "<", " ",      "\n", "TODO",
                                         "TK", "A", "B2", ":",  "x", "\u00a0", "é",  "NOTE"};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random() % std::size(alphabet)];
        }
        ASSERT_EQ(MarkdownRenderer::decorate(text), reference(text)) << text;
    }
}

TEST(MarkdownRenderer, documentHTML_decoratesTheFootnoteSectionToo) {
    const std::string html = MarkdownRenderer::documentHTML("x[^1]\n\n[^1]: [TODO] ==check==", std::nullopt, false);
    EXPECT_NE(html.find("<li id=\"fn-1\" value=\"1\"><span class=\"placeholder\">[TODO]</span> <mark>check</mark>"),
              std::string::npos)
        << html;
}

TEST(Escape, escape_replacesTheFourCharacters) {
    EXPECT_EQ(escape("a<b & \"c\" 'd'"), "a&lt;b &amp; &quot;c&quot; 'd'");
    // The combining accent joins the bracket into one visible character, yet the bracket must
    // still be escaped.
    EXPECT_EQ(escape("<\u0301>"), "&lt;\u0301&gt;");
    EXPECT_EQ(escape("plain"), "plain");
}

} // namespace
} // namespace scrivlet
