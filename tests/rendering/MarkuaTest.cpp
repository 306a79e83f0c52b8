#include <gtest/gtest.h>

#include "rendering/Markua.h"

namespace scrivlet {
namespace {

TEST(Markua, parseAttributes_examples) {
    using Map = Markua::AttributeList;
    struct Case {
        const char* text;
        Map expected;
    };
    const Case cases[] = {
        {R"({width: 60%, caption: "Map, 1890"})", {{"width", "60%"}, {"caption", "Map, 1890"}}},
        {"{#intro, sample}", {{"id", "intro"}, {"sample", "true"}}},
        {"{class=tip, class: warning}", {{"class", "tip"}}},
        {"{}", {}},
        {"{ width = 50 , }", {{"width", "50"}}},
        {R"({caption: ""})", {{"caption", ""}}},
        {R"({caption: "})", {{"caption", "\""}}},
        {"{Width: A:B, SAMPLE}", {{"width", "A:B"}, {"sample", "true"}}},
        {"{'a': 'b'}", {{"'a'", "'b'"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Markua::parseAttributes(c.text), c.expected) << c.text;
    }
}

TEST(Markua, splitTopLevel_splitsOutsideQuotesOnly) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Markua::splitTopLevel(""), V{""});
    EXPECT_EQ(Markua::splitTopLevel("a,"), (V{"a", ""}));
    EXPECT_EQ(Markua::splitTopLevel(R"(a, "b, c", d)"), (V{"a", R"( "b, c")", " d"}));
}

TEST(Markua, blurbClass_mapsEveryLetter) {
    const std::pair<const char*, const char*> table[] = {
        {"A", "aside"},       {"B", "blurb"},    {"C", "center"}, {"D", "discussion"}, {"E", "error"},    {"G", "blurb"},
        {"I", "information"}, {"Q", "question"}, {"T", "tip"},    {"W", "warning"},    {"X", "exercise"}, {"Z", "blurb"}};
    for (auto [letter, cls] : table) {
        EXPECT_EQ(Markua::blurbClass(letter), cls) << letter;
    }
}

TEST(Markua, patterns_matchTheirLines) {
    EXPECT_TRUE(Markua::attributeLine().firstMatch("{width: 50%}"));
    EXPECT_FALSE(Markua::attributeLine().firstMatch("{a} {b}"));
    EXPECT_TRUE(Markua::blurbLine().firstMatch("W>x"));
    EXPECT_FALSE(Markua::blurbLine().firstMatch(" W> x"));
    EXPECT_FALSE(Markua::blurbLine().firstMatch("F> x"));
    EXPECT_TRUE(Markua::placeholder().firstMatch("see [TODO: check]"));
}

} // namespace
} // namespace scrivlet
