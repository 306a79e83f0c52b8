/*
 * Checks the word and note totals of a whole book and the search for the next chapter with a note.
 * BookCounts takes the open chapter's numbers from the editor and the others from disk,
 * remembering them between calls. The note search works on what the last count() gathered, so
 * count() has to come first.
 */
#include <gtest/gtest.h>

#include "book/BookCounts.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

TEST(BookCounts, count_addsTheEditorsChapterToTheFilesAndCountsAFileAgainOnlyWhenItChanges) {
    test::TempFolder folder;
    folder.write("Book.txt", "one.md\ntwo.md\nthree.md\ngone.md\n");
    folder.write("one.md", "# One\n\nFour words [TODO: here].\n");
    folder.write("two.md", "On disk only.\n");
    folder.write("three.md", "# Three\n\nA [TK: note] and more.\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    const std::string open = folder.path() + "/two.md";
    BookCounts counts;

    const TextStats editor = TextStats::of("The editor's text, seven words long here.\n");
    const TextStats first = counts.count(*book, open, editor);
    EXPECT_EQ(first.words, TextStats::of("# One\n\nFour words [TODO: here].\n").words + editor.words +
                               TextStats::of("# Three\n\nA [TK: note] and more.\n").words);
    EXPECT_EQ(first.notes, 2);
    // Only one.md and three.md are read: two.md is open, so the editor's text stands for it, and
    // gone.md does not exist.
    EXPECT_EQ(counts.filesCounted(), 2);

    // The writer types: the files are not counted again.
    counts.count(*book, open, TextStats::of("Fewer words.\n"));
    EXPECT_EQ(counts.filesCounted(), 2);

    folder.write("three.md", "# Three\n\nNo notes left now.\n");
    const TextStats changed = counts.count(*book, open, editor);
    // The tally runs on across calls: 2 from before plus the rewritten three.md. Its note is gone,
    // leaving the one in one.md.
    EXPECT_EQ(counts.filesCounted(), 3);
    EXPECT_EQ(changed.notes, 1);
}

TEST(BookCounts, nextChapterWithNote_goesOnInReadingOrderAndRoundToTheStart) {
    test::TempFolder folder;
    folder.write("Book.txt", "one.md\ntwo.md\nthree.md\nfour.md\n");
    folder.write("one.md", "[TODO: first]\n");
    folder.write("two.md", "None.\n");
    folder.write("three.md", "None.\n");
    folder.write("four.md", "[TODO: last]\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    BookCounts counts;
    const std::string two = folder.path() + "/two.md";
    counts.count(*book, two, {});
    // The search starts after the open chapter, passes three.md and stops at four.md; the note in
    // one.md would come only after wrapping round.
    EXPECT_EQ(counts.nextChapterWithNote(two), folder.path() + "/four.md");
    const std::string four = folder.path() + "/four.md";
    counts.count(*book, four, TextStats::of("[TODO: last]\n"));
    EXPECT_EQ(counts.nextChapterWithNote(four), folder.path() + "/one.md");
    // Only the open chapter holds one: there is nowhere to go.
    folder.write("one.md", "Done.\n");
    counts.count(*book, four, TextStats::of("[TODO: last]\n"));
    EXPECT_FALSE(counts.nextChapterWithNote(four));
}

} // namespace
} // namespace scrivlet
