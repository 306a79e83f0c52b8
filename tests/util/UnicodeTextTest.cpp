#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/UnicodeText.h"

namespace scrivlet::util {
namespace {

TEST(UnicodeText, trimSpaces_removesTabsAndSpaceSeparatorsButNotLineBreaks) {
    EXPECT_EQ(trimSpaces(" \t a b \t"), "a b");
    EXPECT_EQ(trimSpaces("\u00a0\u3000x\u2003"), "x");
    EXPECT_EQ(trimSpaces("\nx\n"), "\nx\n");
    EXPECT_EQ(trimSpaces("   "), "");
    EXPECT_EQ(trimSpaces("ü"), "ü");
}

TEST(UnicodeText, isValidUtf8_rejectsMalformedSequences) {
    EXPECT_TRUE(isValidUtf8("plain ü € 😀"));
    EXPECT_FALSE(isValidUtf8("\xff"));
    EXPECT_FALSE(isValidUtf8("a\xc3"));
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80")); // an encoded surrogate
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));     // an overlong form
    // Inside and at the edges of the eight-byte runs of ASCII that are checked at once.
    const std::string ascii(40, 'a');
    for (size_t at = 0; at < ascii.size(); ++at) {
        for (std::string_view bytes : {"\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80"}) {
            EXPECT_FALSE(isValidUtf8(ascii.substr(0, at) + std::string(bytes) + ascii.substr(at))) << at;
        }
        EXPECT_TRUE(isValidUtf8(ascii.substr(0, at) + "\xe2\x82\xac" + ascii.substr(at))) << at;
    }
}

TEST(UnicodeText, lowercased_usesFullCaseMapping) {
    EXPECT_EQ(lowercased("ABC def"), "abc def");
    EXPECT_EQ(lowercased("ÜBER"), "über");
}

TEST(UnicodeText, forEachGrapheme_keepsCombiningMarksWithTheirBase) {
    std::vector<std::string> clusters;
    forEachGrapheme("e\u0301a👍🏽", [&](std::string_view c, char32_t) { clusters.emplace_back(c); });
    EXPECT_EQ(clusters, (std::vector<std::string>{"e\u0301", "a", "👍🏽"}));
}

} // namespace
} // namespace scrivlet::util
