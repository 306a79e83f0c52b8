/*
 * Runs the heading scanner over small Markdown texts and checks the title, level, line and part
 * flag it reports, first for a text's first heading and then for its outline.
 */
#include <gtest/gtest.h>

#include "book/ChapterHeading.h"

namespace scrivlet {
namespace {

TEST(ChapterHeading, firstHeading_outsideCodeWithParts) {
    const struct {
        const char* text;
        std::optional<ChapterHeading> heading;
    } cases[] = {
        {"# The Beginning\n\nText.", ChapterHeading{"The Beginning", 1, 1, false}},
        {"# Part One #\n", ChapterHeading{"Part One", 1, 1, true}},
        {"{class: part}\n# Into the Woods\n", ChapterHeading{"Into the Woods", 1, 2, true}},
        {"{class: part}\n## Not a part\n", ChapterHeading{"Not a part", 2, 2, false}},
        {"```\n# not a heading\n```\n\n## Second ##\n", ChapterHeading{"Second", 2, 5, false}},
        {"~~~~\n# no\n~~~\n# still code\n~~~~\nTitle\n=====\n", ChapterHeading{"Title", 1, 6, false}},
        {"#hashtag\nplain text\n", std::nullopt},
        {"C# #\n", std::nullopt},
        {"Sub title\n---\n", ChapterHeading{"Sub title", 2, 1, false}},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto heading = firstHeading(c.text);
        ASSERT_EQ(heading.has_value(), c.heading.has_value()) << c.text;
        if (heading) {
            EXPECT_EQ(heading->title, c.heading->title) << c.text;
            EXPECT_EQ(heading->level, c.heading->level) << c.text;
            EXPECT_EQ(heading->line, c.heading->line) << c.text;
            EXPECT_EQ(heading->startsPart, c.heading->startsPart) << c.text;
        }
    }
}

TEST(ChapterHeading, headingsOf_isTheOutlineToTheDepthAsked) {
    const auto outline = headingsOf("# One\n\n## Two\n\n```\n## code\n```\n#### Four\n\nThree\n-----\n### 3b\n");
    std::vector<std::pair<std::string, int64_t>> seen;
    for (const ChapterHeading& heading : outline) {
        seen.emplace_back(heading.title, heading.line);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int64_t>>{{"One", 1}, {"Two", 3}, {"Three", 10}, {"3b", 12}}));
}

} // namespace
} // namespace scrivlet
