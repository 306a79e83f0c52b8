// The walker's output conventions, driven through the whole pipeline so the input is real
// Markdown as a writer types it.

#include <gtest/gtest.h>

#include "rendering/MarkdownRenderer.h"

namespace scrivlet {
namespace {

std::string render(std::string_view text, bool keepLineBreaks = false) {
    return MarkdownRenderer::documentHTML(text, std::nullopt, keepLineBreaks);
}

struct Case {
    const char* name;
    const char* markdown;
    const char* html;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WalkerOutput : public testing::TestWithParam<Case> {};

TEST_P(WalkerOutput, documentHTML_rendersNodeKind) {
    EXPECT_EQ(render(GetParam().markdown), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    NodeKinds, WalkerOutput,
    testing::Values(
        Case{"empty", "", ""},
        Case{"paragraph", "Hello *you* and **me** and ~~them~~ `x<y`",
             "<p data-line=\"1\">Hello <em>you</em> and <strong>me</strong> and <del>them</del> "
             "<code>x&lt;y</code></p>\n"},
        Case{"softBreak", "a\nb", "<p data-line=\"1\">a\nb</p>\n"},
        Case{"hardBreak", "a  \nb", "<p data-line=\"1\">a<br>\nb</p>\n"},
        Case{"heading", "## Über uns", "<h2 id=\"über-uns\" data-line=\"1\">Über uns</h2>\n"},
        Case{"headingPunctuation", "## C++ & you", "<h2 id=\"c--you\" data-line=\"1\">C++ &amp; you</h2>\n"},
        Case{"blockquote", "> quoted", "<blockquote data-line=\"1\">\n<p data-line=\"1\">quoted</p>\n</blockquote>\n"},
        Case{"codeFence", "```swift\nlet x = 1 < 2\n```",
             "<pre data-line=\"1\"><code class=\"language-swift\">let x = 1 &lt; 2\n</code></pre>\n"},
        Case{"codeFenceFullInfo", "``` js title\nx\n```",
             "<pre data-line=\"1\"><code class=\"language-js title\">x\n</code></pre>\n"},
        Case{"codeIndented", "    code", "<pre data-line=\"1\"><code>code\n</code></pre>\n"},
        Case{"codeLangAttribute", "{lang: ruby}\n```\nx\n```",
             "<pre data-line=\"2\"><code class=\"language-ruby\">x\n</code></pre>\n"},
        Case{"codeFormatAttribute", "{format: py}\n\n```\nx\n```",
             "<pre data-line=\"3\"><code class=\"language-py\">x\n</code></pre>\n"},
        Case{"htmlBlock", "<div class=\"x\">\nraw\n</div>", "<div class=\"x\">\nraw\n</div>\n"},
        Case{"htmlInline", "a <b>bold</b>", "<p data-line=\"1\">a <b>bold</b></p>\n"},
        Case{"thematicBreak", "---", "<hr data-line=\"1\">\n"},
        Case{"bulletList", "- a\n- b",
             "<ul data-line=\"1\">\n<li data-line=\"1\">a</li>\n<li data-line=\"2\">b</li>\n</ul>\n"},
        Case{"orderedFrom3", "3. a", "<ol start=\"3\" data-line=\"1\">\n<li data-line=\"1\">a</li>\n</ol>\n"},
        Case{"orderedFrom1", "1. a", "<ol data-line=\"1\">\n<li data-line=\"1\">a</li>\n</ol>\n"},
        Case{"taskList", "- [x] done\n- [ ] open\n- plain",
             "<ul class=\"tasks\" data-line=\"1\">\n"
             "<li class=\"task\" data-line=\"1\"><input type=\"checkbox\" disabled checked> done</li>\n"
             "<li class=\"task\" data-line=\"2\"><input type=\"checkbox\" disabled> open</li>\n"
             "<li data-line=\"3\">plain</li>\n</ul>\n"},
        Case{"itemWithTwoParagraphs", "- first\n\n  second",
             "<ul data-line=\"1\">\n<li data-line=\"1\">first\n<p data-line=\"3\">second</p>\n</li>\n</ul>\n"},
        Case{"link", "[a \"b\"](http://x.org/?a=1&b=2 \"title\")",
             "<p data-line=\"1\"><a href=\"http://x.org/?a=1&amp;b=2\">a “b”</a></p>\n"},
        Case{"imageInText", "see ![alt *t*](http://x/p.png \"T\") here",
             "<p data-line=\"1\">see <img src=\"http://x/p.png\" alt=\"alt t\" title=\"T\"> here</p>\n"},
        Case{"figure", "![A cat](http://x/cat.png)",
             "<figure class=\"align-middle\" style=\"\" data-line=\"1\"><img src=\"http://x/cat.png\" alt=\"A cat\">"
             "<figcaption>A cat</figcaption></figure>\n"},
        Case{"figureNoCaption", "![](http://x/cat.png)",
             "<figure class=\"align-middle\" style=\"\" data-line=\"1\"><img src=\"http://x/cat.png\" alt=\"\">"
             "</figure>\n"},
        Case{"figureAttributes", "{width: 50%, float: right, caption: Map}\n![m](http://x/m.png)",
             "<figure class=\"align-middle\" style=\"float:right;margin-left:1.2em;max-width:50%;\" data-line=\"2\">"
             "<img src=\"http://x/m.png\" alt=\"m\" style=\"width:50%;\"><figcaption>Map</figcaption></figure>\n"},
        Case{"figureImageAttributesIgnoredInText", "{width: 50%}\n![m](http://x/m.png) and text",
             "<p data-line=\"2\"><img src=\"http://x/m.png\" alt=\"m\"> and text</p>\n"},
        Case{"figureLeftAlignHeight", "{float: inside, align: left, height: 30, alt: \"An <alt>\"}\n![m](u.png)",
             "<figure class=\"align-left\" style=\"float:left;margin-right:1.2em;max-width:50%;\" data-line=\"2\">"
             "<img src=\"u.png\" alt=\"An &lt;alt&gt;\" style=\"max-height:30vh;\"><figcaption>m</figcaption>"
             "</figure>\n"},
        Case{"table", "| a | b | c | d |\n|:-|:-:|-:|-|\n| 1 | 2 | 3 | 4 |",
             "<table data-line=\"1\">\n<thead><tr><th style=\"text-align:left\">a</th>"
             "<th style=\"text-align:center\">b</th><th style=\"text-align:right\">c</th><th>d</th></tr></thead>\n"
             "<tbody>\n<tr data-line=\"3\"><td style=\"text-align:left\">1</td><td style=\"text-align:center\">2</td>"
             "<td style=\"text-align:right\">3</td><td>4</td></tr>\n</tbody>\n</table>\n"},
        Case{"tableSpanCellKeepsText", "| a |\n|-|\n| ^ |",
             "<table data-line=\"1\">\n<thead><tr><th>a</th></tr></thead>\n<tbody>\n"
             "<tr data-line=\"3\"><td>^</td></tr>\n</tbody>\n</table>\n"},
        Case{"blurb", "A> Note *this*",
             "<aside class=\"blurb aside\" data-line=\"1\">\n<p data-line=\"1\">Note <em>this</em></p>\n</aside>\n"},
        Case{"asideBlock", "{aside}\nInside\n{/aside}",
             "<aside class=\"blurb aside\" data-line=\"2\">\n<p data-line=\"2\">Inside</p>\n</aside>\n"},
        Case{"pagebreakOnly", "{pagebreak}", "<div class=\"directive\" data-line=\"1\"><span>pagebreak</span></div>\n"},
        Case{"smartPunctuation", "\"Hi\" -- it's...",
             "<p data-line=\"1\">\u201cHi\u201d \u2013 it\u2019s\u2026</p>\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HTMLWalker, headings_getUniqueSlugsAndExplicitIds) {
    EXPECT_EQ(render("# Intro\n\n# Intro\n\n# Intro\n\n# Intro!"),
              "<h1 id=\"intro\" data-line=\"1\">Intro</h1>\n<h1 id=\"intro-1\" data-line=\"3\">Intro</h1>\n"
              "<h1 id=\"intro-2\" data-line=\"5\">Intro</h1>\n<h1 id=\"intro-3\" data-line=\"7\">Intro!</h1>\n");
    EXPECT_EQ(render("{#start}\n# A\n\n{id: Part One}\n# B\n\n# A"),
              "<h1 id=\"start\" data-line=\"2\">A</h1>\n<h1 id=\"Part-One\" data-line=\"5\">B</h1>\n"
              "<h1 id=\"a\" data-line=\"7\">A</h1>\n");
}

TEST(HTMLWalker, headings_showSampleAndClassBadges) {
    EXPECT_EQ(render("{sample: true}\n# Chapter"),
              "<h1 id=\"chapter\" data-line=\"2\">Chapter <span class=\"badge\">sample</span></h1>\n");
    EXPECT_EQ(render("{sample: yes}\n# Chapter"), "<h1 id=\"chapter\" data-line=\"2\">Chapter</h1>\n");
    EXPECT_EQ(render("{sample, class: \"draft <1>\"}\n\n# C"),
              "<h1 id=\"c\" data-line=\"3\">C <span class=\"badge\">sample</span> "
              "<span class=\"badge\">draft &lt;1&gt;</span></h1>\n");
}

TEST(HTMLWalker, keepLineBreaks_writesBreakForSoftBreak) {
    EXPECT_EQ(render("a\nb", true), "<p data-line=\"1\">a<br>\nb</p>\n");
}

TEST(HTMLWalker, directives_interleaveByLine) {
    EXPECT_EQ(render("{frontmatter}\n{pagebreak}\n{mainmatter}\nText\n\nMore\n{backmatter}\n\nEnd\n\n{pagebreak}"),
              "<div class=\"directive\" data-line=\"1\"><span>frontmatter</span></div>\n"
              "<div class=\"directive\" data-line=\"2\"><span>pagebreak</span></div>\n"
              "<div class=\"directive\" data-line=\"3\"><span>mainmatter</span></div>\n"
              "<p data-line=\"4\">Text</p>\n<p data-line=\"6\">More</p>\n"
              "<div class=\"directive\" data-line=\"7\"><span>backmatter</span></div>\n"
              "<p data-line=\"9\">End</p>\n"
              "<div class=\"directive\" data-line=\"11\"><span>pagebreak</span></div>\n");
}

TEST(HTMLWalker, footnotes_followDirectivesAtTheEnd) {
    EXPECT_EQ(render("Text[^n]\n\n{pagebreak}\n\n[^n]: The *note*."),
              "<p data-line=\"1\">Text<sup class=\"fn\" id=\"fnref-n\"><a href=\"#fn-n\">1</a></sup></p>\n"
              "<div class=\"directive\" data-line=\"3\"><span>pagebreak</span></div>\n"
              "<section class=\"footnotes\"><hr><ol>\n"
              "<li id=\"fn-n\" value=\"1\">The <em>note</em>. <a class=\"back\" href=\"#fnref-n\">\u21A9</a></li>\n"
              "</ol></section>\n");
}

TEST(HTMLWalker, imageWidths_areTruncatedPercentages) {
    const std::pair<const char*, const char*> cases[] = {
        {"50%", "width:50%;"}, {"100", "width:100%;"}, {"250%", "width:100%;"}, {"33.9", "width:33%;"},
        {"57", "width:56%;"},  {"\"40 %\"", "width:40%;"}, {"0", ""}, {"-5", ""}, {"wide", ""}};
    for (auto [width, style] : cases) {
        const std::string html = render(std::string("{width: ") + width + "}\n![x](y.png)");
        const std::string expected = *style ? std::string(" style=\"") + style + "\"" : std::string();
        EXPECT_NE(html.find("alt=\"x\"" + expected + ">"), std::string::npos) << width << " → " << html;
    }
}

TEST(HTMLWalker, footnoteReferenceInsideBlock_linksBothWays) {
    for (const char* block : {"aside", "blurb"}) {
        const std::string html =
            render(std::string("{") + block + "}\nSee[^2] here\n{/" + block + "}\n\n[^2]: The note");
        EXPECT_EQ(html.find("[^2]"), std::string::npos) << html;
        EXPECT_NE(html.find("<sup class=\"fn\" id=\"fnref-2\"><a href=\"#fn-2\">1</a></sup>"), std::string::npos)
            << html;
        EXPECT_NE(html.find("href=\"#fnref-2\""), std::string::npos) << html;
    }
}

TEST(HTMLWalker, attributeLineInsideBlurb_rendersTheCodeBelowAsOutside) {
    const std::string html = render("I> {linenos=off}\nI>     code");
    EXPECT_EQ(html.find("linenos"), std::string::npos) << html;
    EXPECT_NE(html.find("<pre"), std::string::npos) << html;
    EXPECT_NE(html.find("<aside class=\"blurb information\""), std::string::npos) << html;
    EXPECT_NE(render("{linenos=off}\n    code").find("<pre"), std::string::npos);
}

TEST(HTMLWalker, nestedBlurbQuotes_shareTheClass) {
    EXPECT_EQ(render("W> > inner"),
              "<aside class=\"blurb warning\" data-line=\"1\">\n<aside class=\"blurb warning\" data-line=\"1\">\n"
              "<p data-line=\"1\">inner</p>\n</aside>\n</aside>\n");
}

} // namespace
} // namespace scrivlet
