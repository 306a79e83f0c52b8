#include <gtest/gtest.h>

#include "util/Paths.h"

namespace scrivlet::util {
namespace {

TEST(Paths, standardizedPath_resolvesDotsLexically) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b/../c", "/a/c"}, {"/a//b/", "/a/b/"}, {"/../a", "/a"}, {"/", "/"}, {"a/../../b", "../b"}};
    for (auto [in, out] : cases) {
        EXPECT_EQ(standardizedPath(in), out) << in;
    }
}

TEST(Paths, percentDecode_rejectsMalformedEscapes) {
    EXPECT_EQ(percentDecode("a%20b%C3%BC"), "a b\u00fc");
    EXPECT_FALSE(percentDecode("100%"));
    EXPECT_FALSE(percentDecode("%zz"));
    EXPECT_FALSE(percentDecode("%FF"));
}

TEST(Paths, displayName_replacesBytesThatAreNotUtf8) {
    EXPECT_EQ(displayName("/book/Chapter \u00e9.md"), "Chapter \u00e9.md");
    EXPECT_EQ(displayName("/b\xfeok/a\xff.md"), "a\ufffd.md");
    EXPECT_EQ(displayText("part\xfd/ch.md"), "part\ufffd/ch.md");
}

TEST(Paths, components) {
    EXPECT_EQ(parentPath("/a/b.md"), "/a");
    EXPECT_EQ(parentPath("/b.md"), "/");
    EXPECT_EQ(lastComponent("/a/b.md"), "b.md");
    EXPECT_EQ(lastComponent("/a/b/"), "b");
    EXPECT_EQ(appendPath("/a/", "/b/c"), "/a/b/c");
}

} // namespace
} // namespace scrivlet::util
