/*
 * Builds outlines of one chapter and of a whole book, and checks both the entries and which one is
 * current for a caret line. The open chapter is passed as a path with its text, so the book
 * outline can mix that text with chapters read from disk.
 */
#include <gtest/gtest.h>

#include "book/Outline.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

const std::string chapter = "# Chapter\n\nText.\n\n## Scene one\n\n```\n# not a heading\n```\n\n### Beat\n\n"
                            "#### Too deep\n\n## Scene two\n\nEnd.\n";

TEST(Outline, chapterOutline_listsLevelsOneToThreeAndMarksTheCaretsHeading) {
    const std::vector<std::pair<int64_t, std::optional<size_t>>> caretCases = {{1, 0},  {4, 0},  {5, 1}, {11, 2},
                                                                               {13, 2}, {15, 3}, {99, 3}};
    for (const auto& [line, current] : caretCases) {
        const Outline outline = chapterOutline({"/book/one.md", chapter}, line);
        ASSERT_EQ(outline.entries.size(), 4u);
        EXPECT_EQ(outline.entries[1], (OutlineEntry{"Scene one", 2, 5, "/book/one.md"}));
        EXPECT_EQ(outline.entries[2].title, "Beat");
        EXPECT_EQ(outline.entries[3].line, 15);
        EXPECT_EQ(outline.current, current) << "caret on line " << line;
    }
    // Above the first heading no entry is current.
    EXPECT_FALSE(chapterOutline({"/book/one.md", "Text.\n\n# Later\n"}, 1).current);
}

TEST(Outline, bookOutline_listsEveryChapterWithItsHeadingsTheOpenOneFromTheEditor) {
    test::TempFolder folder;
    folder.write("Book.txt", "one.md\ntwo.md\nuntitled.md\ngone.md\n");
    folder.write("one.md", "# One\n\n## First scene\n");
    folder.write("two.md", "# Two (on disk)\n");
    folder.write("untitled.md", "No heading here.\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // two.md differs on disk, so the expected titles show that the editor's text wins.
    const Outline outline = bookOutline(*book, {folder.path() + "/two.md", "# Two\n\n## Edited scene\n"}, 3);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const OutlineEntry& entry : outline.entries) {
        listed.emplace_back(entry.title, entry.path.substr(folder.path().size() + 1));
    }
    // A chapter without headings is listed under its file name, and the missing gone.md gets no
    // entry.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"One", "one.md"},
                                                                        {"First scene", "one.md"},
                                                                        {"Two", "two.md"},
                                                                        {"Edited scene", "two.md"},
                                                                        {"untitled.md", "untitled.md"}}));
    EXPECT_EQ(outline.current, 3u);
}

} // namespace
} // namespace scrivlet
