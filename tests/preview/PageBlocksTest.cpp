#include <gtest/gtest.h>

#include "preview/PageBlocks.h"

namespace scrivlet {
namespace {

RenderedPage rendered(std::string_view text) {
    return cutIntoBlocks(MarkdownRenderer::renderDocument(text, std::nullopt, true));
}

// The update with "<" as written (the page gets it escaped, as "\u003c").
std::string readable(std::string ops) {
    for (size_t at = ops.find("\\u003c"); at != std::string::npos; at = ops.find("\\u003c", at)) {
        ops.replace(at, 6, "<");
    }
    return ops;
}

std::string blockText(const RenderedPage& page, size_t i) {
    const size_t end = i + 1 < page.starts.size() ? page.starts[i + 1] : page.html.size();
    return page.html.substr(page.starts[i], end - page.starts[i]);
}

TEST(PageBlocks, cutIntoBlocks_keysIgnoreWhereABlockStands) {
    const auto page = rendered("{pagebreak}\n# Title\n\n- a\n- b ==mark== [TODO: x]\n\nText[^1].\n\n[^1]: Note.");
    std::string joined;
    for (size_t i = 0; i < page.starts.size(); ++i) {
        joined += blockText(page, i);
    }
    EXPECT_EQ(joined, page.html);
    ASSERT_EQ(page.blocks.size(), 4u) << page.html;
    // The directive goes with the heading below it; decoration moved the later blocks along.
    EXPECT_TRUE(blockText(page, 0).starts_with("<div class=\"directive\" data-line=\"1\">")) << blockText(page, 0);
    EXPECT_TRUE(blockText(page, 1).starts_with("<ul")) << blockText(page, 1);
    EXPECT_NE(blockText(page, 1).find("<mark>mark</mark>"), std::string::npos);
    EXPECT_TRUE(blockText(page, 2).starts_with("<p data-line=\"7\">")) << blockText(page, 2);
    EXPECT_TRUE(blockText(page, 3).starts_with("<section class=\"footnotes\">")) << blockText(page, 3);

    EXPECT_EQ(page.blocks[1].firstLine, 4);
    const auto moved = rendered("\n\n\n{pagebreak}\n# Title\n\n- a\n- b ==mark== [TODO: x]\n\nText[^1].\n\n[^1]: Note.");
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        EXPECT_EQ(moved.blocks[i].key, page.blocks[i].key) << i;
    }
    EXPECT_EQ(moved.blocks[1].firstLine, 7);
    EXPECT_NE(page.blocks[1].key.find("<li data-line=\"1\">"), std::string::npos) << page.blocks[1].key;
}

TEST(PageBlocks, cutIntoBlocks_rawHTMLKeepsTheFragmentWhole) {
    for (const char* text : {"<div>\n\nx\n\n</div>", "a <b>bold", "x[^1]\n\n[^1]: a <i>note"}) {
        const auto page = rendered(text);
        EXPECT_TRUE(page.blocks.empty()) << text;
        EXPECT_FALSE(page.html.empty());
    }
    EXPECT_EQ(rendered("x[^1]\n\n[^1]: note").blocks.size(), 2u) << "the references' own tags are fine";
}

TEST(PageBlocks, blockUpdate_keepsWhatStayedInRuns) {
    const auto before = rendered("A\n\nB\n\nC\n\nB\n\nD");
    struct Case {
        const char* after;
        const char* ops;
    };
    const Case cases[] = {
        {"A\n\nB\n\nC\n\nB\n\nD", "[[0,5,0]]"},
        {"A\n\nB\n\nC2\n\nB\n\nD", R"([[0,2,0],"<p data-line=\"5\">C2</p>\n",[3,2,0]])"},
        // Lines removed above move the blocks below up.
        {"B\n\nC\n\nB\n\nD", "[[1,4,-2]]"},
        // Two blocks trade places: one is kept, the other sent again.
        {"A\n\nC\n\nB\n\nB\n\nD", R"([[0,1,0],[2,1,-2],"<p data-line=\"5\">B</p>\n",[3,2,0]])"},
        {"", "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readable(blockUpdate(before.blocks, rendered(c.after))), c.ops) << c.after;
    }
    EXPECT_EQ(readable(blockUpdate({}, rendered("A"))), R"(["<p data-line=\"1\">A</p>\n"])");
}

} // namespace
} // namespace scrivlet
