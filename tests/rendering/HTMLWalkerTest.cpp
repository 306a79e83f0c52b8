// The walker's output conventions, driven through the whole pipeline so the input is real
// Markdown as a writer types it.

#include <gtest/gtest.h>

#include "rendering/MarkdownRenderer.h"

namespace scrivlet {
namespace {

// Without a document folder, relative pictures have nothing to be resolved against.
std::string render(std::string_view text) { return MarkdownRenderer::documentHTML(text, std::nullopt, false); }

// Whole outputs are examples in examples/html.md; these check properties across many inputs.

TEST(HTMLWalker, imageWidths_areTruncatedPercentages) {
    // The percent sign is optional, values above 100 are capped, and zero, negative or non-numeric
    // widths give no style. 57 becoming 56 fits a width held as a fraction: 0.57 * 100 is slightly
    // below 57 in binary floating point, and truncation drops the rest.
    const std::pair<const char*, const char*> cases[] = {{"50%", "width:50%;"},
                                                         {"100", "width:100%;"},
                                                         {"250%", "width:100%;"},
                                                         {"33.9", "width:33%;"},
                                                         {"57", "width:56%;"},
                                                         {"\"40 %\"", "width:40%;"},
                                                         {"0", ""},
                                                         {"-5", ""},
                                                         {"wide", ""}};
    for (auto [width, style] : cases) {
        const std::string html = render(std::string("{width: ") + width + "}\n![x](y.png)");
        // The closing '>' is part of the search, so in the empty case no style attribute can slip
        // in: "50%" expects alt="x" style="width:50%;"> and "0" expects alt="x">.
        const std::string expected = *style ? std::string(" style=\"") + style + "\"" : std::string();
        EXPECT_NE(html.find("alt=\"x\"" + expected + ">"), std::string::npos) << width << " → " << html;
    }
}

TEST(HTMLWalker, footnoteReferenceInsideBlock_linksBothWays) {
    for (const char* block : {"aside", "blurb"}) {
        const std::string html = render(std::string("{") + block + "}\nSee[^2] here\n{/" + block + "}\n\n[^2]: The note");
        EXPECT_EQ(html.find("[^2]"), std::string::npos) << html;
        // The ids come from the label as typed, 2, while the visible number counts references, so
        // the first one shows 1.
        EXPECT_NE(html.find("<sup class=\"fn\" id=\"fnref-2\"><a href=\"#fn-2\">1</a></sup>"), std::string::npos) << html;
        EXPECT_NE(html.find("href=\"#fnref-2\""), std::string::npos) << html;
    }
}

TEST(HTMLWalker, attributeLineInsideBlurb_rendersTheCodeBelowAsOutside) {
    // One space after "I>" belongs to the prefix. The four that remain make the second line
    // indented code, as in the comparison outside a blurb at the end.
    const std::string html = render("I> {linenos=off}\nI>     code");
    EXPECT_EQ(html.find("linenos"), std::string::npos) << html;
    EXPECT_NE(html.find("<pre"), std::string::npos) << html;
    EXPECT_NE(html.find("<aside class=\"blurb information\""), std::string::npos) << html;
    EXPECT_NE(render("{linenos=off}\n    code").find("<pre"), std::string::npos);
}

} // namespace
} // namespace scrivlet
