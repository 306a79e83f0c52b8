#include <gtest/gtest.h>

#include "book/ChapterCache.h"
#include "preview/PageBlocks.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using MarkdownRenderer::LocalAddresses;

bool contains(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

struct ChapterCacheTest : ::testing::Test {
    void SetUp() override {
        folder.write("Book.txt", "one.md\ntwo.md\nthree.md\n");
        folder.write("one.md", "# One\n\nFirst.\n");
        folder.write("two.md", "# Two\n\nSecond, see [one](one.md).\n");
        folder.write("three.md", "# Three\n\nThird.\n");
        book = *loadBook(folder.path());
    }

    ChapterCache::Chapters chapters(const std::optional<OpenChapter>& open) {
        return cache.chapters(book, open, true, LocalAddresses::mdlocal);
    }

    test::TempFolder folder;
    Book book;
    ChapterCache cache;
};

TEST_F(ChapterCacheTest, chapters_rendersEachOnceThenOnlyTheEditedOrChangedOne) {
    const OpenChapter open{folder.path() + "/two.md", "# Two\n\nSecond.\n"};
    auto first = chapters(open);
    ASSERT_EQ(first.fragments.size(), 3u);
    EXPECT_EQ(first.open, 1u);
    EXPECT_EQ(cache.renders(), 3);

    // Nothing changed: nothing is rendered.
    chapters(open);
    EXPECT_EQ(cache.renders(), 3);

    // The writer types in the open chapter: that chapter alone.
    auto edited = chapters(OpenChapter{open.path, "# Two\n\nSecond, edited.\n"});
    EXPECT_EQ(cache.renders(), 4);
    EXPECT_TRUE(contains(edited.fragments[1].html, "Second, edited."));

    // A chapter not open changes on disk: that one alone, from its file.
    folder.write("three.md", "# Three\n\nThird, changed elsewhere.\n");
    auto changed = chapters(OpenChapter{open.path, "# Two\n\nSecond, edited.\n"});
    EXPECT_EQ(cache.renders(), 5);
    EXPECT_TRUE(contains(changed.fragments[2].html, "changed elsewhere"));

    // Another chapter opened whose text is its file's: no render; the one closed is read from
    // its file, which differs from what the editor last had, so it is rendered once.
    chapters(OpenChapter{folder.path() + "/one.md", "# One\n\nFirst.\n"});
    EXPECT_EQ(cache.renders(), 6);
}

TEST_F(ChapterCacheTest, chapters_documentOutsideTheBookHasNoOpenChapterAndMissingOnesAreNamed) {
    folder.write("Book.txt", "one.md\ngone.md\n");
    book = *loadBook(folder.path());
    const auto result = chapters(OpenChapter{folder.path() + "/notes.md", "# Notes\n"});
    EXPECT_FALSE(result.open);
    ASSERT_EQ(result.fragments.size(), 1u);
    EXPECT_EQ(result.warnings, std::vector<std::string>{"gone.md: no such file"});
}

TEST_F(ChapterCacheTest, bookPage_oneBlockPerChapterAndAnEditSendsOnlyItsChapter) {
    const std::string path = folder.path() + "/two.md";
    const RenderedPage before = bookPage(chapters(OpenChapter{path, "# Two\n\nSecond.\n"}));
    ASSERT_EQ(before.blocks.size(), 3u);
    // In order, the open chapter marked, links between chapters within the page.
    EXPECT_LT(before.html.find("id=\"chapter-1\""), before.html.find("id=\"chapter-2\""));
    EXPECT_LT(before.html.find("id=\"chapter-2\""), before.html.find("id=\"chapter-3\""));
    EXPECT_TRUE(contains(before.html, "id=\"chapter-2\" data-entry=\"two.md\" data-open=\"\">"));

    const RenderedPage after = bookPage(chapters(OpenChapter{path, "# Two\n\nSecond, see [one](one.md).\n"}));
    const std::string ops = blockUpdate(before.blocks, after);
    EXPECT_TRUE(ops.starts_with(R"([[0,1,0],"\u003csection class=\"chapter\" id=\"chapter-2\")")) << ops;
    EXPECT_TRUE(ops.ends_with("\",[2,1,0]]")) << ops;
    EXPECT_TRUE(contains(ops, R"(\u003ca href=\"#chapter-1\">one)")) << ops;
}

TEST_F(ChapterCacheTest, bookPage_rawHTMLInAChapterSendsTheBookWhole) {
    folder.write("three.md", "# Three\n\n<div>\n\nOpen.\n");
    const RenderedPage page = bookPage(chapters(std::nullopt));
    EXPECT_TRUE(page.blocks.empty());
    EXPECT_TRUE(contains(page.html, "Open."));
}

} // namespace
} // namespace scrivlet
