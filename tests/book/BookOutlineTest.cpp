/*
 * Checks how a book folder becomes an outline with titles and word counts, and how edits to its
 * order reach the disk. loadBook reads the folder, BookEdits writes Book.txt or Sample.txt and
 * returns either a change or an error, and undo takes that change back. A loaded book is a
 * snapshot: after a change to Book.txt it has to be loaded again before the next edit of that
 * file. Undo and edits alike refuse to overwrite a Book.txt that has changed in the meantime.
 */
#include <gtest/gtest.h>

#include "book/BookEdits.h"
#include "book/BookOutline.h"
#include "support/TempFolder.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

TEST(BookOutline, summarizeChapter_titlesByFirstHeadingOrNameAndCountsWords) {
    struct Case {
        const char* markdown;
        ChapterSummary expected;
    };
    // Words in headings count too: "The Storm" gives 2 and the sentence 4, so 6. A part heading is
    // reported separately and never becomes the title, so the next heading, or else the file name,
    // takes its place. In the "Part Two" case the attribute line adds 2 words to the heading's 2.
    const Case cases[] = {
        {"# The Storm\n\nRain fell, and fell.\n", {"The Storm", 6, std::nullopt}},
        {"Just words, no heading.\n", {"draft.md", 4, std::nullopt}},
        // A heading inside fenced code is code, not the chapter's title.
        {"```\n# not a title\n```\n\n## Real\n", {"Real", 4, std::nullopt}},
        {"# Part One #\n\n# Arrival\n\nText.\n", {"Arrival", 4, "Part One"}},
        {"{class: part}\n# Part Two\n", {"draft.md", 4, "Part Two"}},
        {"", {"draft.md", 0, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(summarizeChapter(c.markdown, "draft.md"), c.expected) << c.markdown;
        // Passing false skips the word count but must leave the title and the part as they were.
        ChapterSummary titleOnly = c.expected;
        titleOnly.words = 0;
        EXPECT_EQ(summarizeChapter(c.markdown, "draft.md", false), titleOnly) << c.markdown;
    }
}

TEST(BookOutline, outlineBook_summarizesPresentChaptersAndNamesMissingOnes) {
    test::TempFolder folder;
    folder.write("Book.txt", "one.md\ngone.md\ntwo.md\n");
    folder.write("one.md", "# Beginning\n\nOnce upon a time.\n");
    folder.write("two.md", "No heading here.\n");
    const auto outline = outlineBook(folder.path());
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->summaries.size(), 3u);
    EXPECT_EQ(outline->summaries[0], (ChapterSummary{"Beginning", 5, std::nullopt}));
    // A missing chapter keeps its place under its file name, so summaries and chapters share the
    // same indexes.
    EXPECT_EQ(outline->summaries[1].title, "gone.md");
    EXPECT_EQ(outline->book.chapters[1].problem, "no such file");
    EXPECT_EQ(outline->summaries[2], (ChapterSummary{"two.md", 3, std::nullopt}));
}

TEST(BookOutline, neighbourChapter_skipsChaptersThatCannotOpenAndStopsAtTheEnds) {
    test::TempFolder folder;
    folder.write("Book.txt", "a.md\ngone.md\nb.md\n");
    const std::string a = folder.write("a.md", "A");
    const std::string b = folder.write("b.md", "B");
    const std::string other = folder.write("notes.md", "N");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // True looks forward, false back; gone.md between the two is stepped over.
    EXPECT_EQ(neighbourChapter(*book, a, true), b);
    EXPECT_EQ(neighbourChapter(*book, b, false), a);
    EXPECT_EQ(neighbourChapter(*book, b, true), std::nullopt);
    EXPECT_EQ(neighbourChapter(*book, a, false), std::nullopt);
    // A file outside the book has no position, so going forward starts at the first chapter; with
    // no file open, going back starts at the last.
    EXPECT_EQ(neighbourChapter(*book, other, true), a);
    EXPECT_EQ(neighbourChapter(*book, std::nullopt, false), b);
}

// The reorder command changes only the line it moves, and its undo puts the file back byte for
// byte: byte order mark, line ends, comments, directives and unknown lines included.
TEST(BookEdits, reorderAndUndo_roundTripByteForByte) {
    test::TempFolder folder;
    const std::string original = "\xEF\xBB\xBF%% my novel\r\n{frontmatter}\r\npreface.md\r\n{mainmatter}\r\n"
                                 "one.md\r\n\r\n  two.md  \r\n{sample: no}\r\nthree.md";
    const std::string manifest = folder.write("Book.txt", original);
    for (const char* name : {"preface.md", "one.md", "two.md", "three.md"}) {
        folder.write(name, "text");
    }
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // Indexes count chapters, not lines: three.md is 3 and goes before one.md at 1. The last line
    // had no line end, and the file still has none afterwards.
    const auto moved = BookEdits::moveChapter(*book, 3, 1);
    ASSERT_TRUE(moved.change) << moved.error.value_or("");
    EXPECT_EQ(test::readFile(manifest), "\xEF\xBB\xBF%% my novel\r\n{frontmatter}\r\npreface.md\r\n{mainmatter}\r\n"
                                        "three.md\r\none.md\r\n\r\n  two.md  \r\n{sample: no}");
    // The change keeps the whole former text, which is what lets undo restore the exact bytes.
    EXPECT_EQ(moved.change->before, original);
    EXPECT_EQ(BookEdits::undo(*moved.change), std::nullopt);
    EXPECT_EQ(test::readFile(manifest), original);
}

TEST(BookEdits, undo_leavesAFileChangedSinceAsItIs) {
    test::TempFolder folder;
    const std::string manifest = folder.write("Book.txt", "a.md\nb.md\n");
    folder.write("a.md", "A");
    folder.write("b.md", "B");
    const auto moved = BookEdits::moveChapter(*loadBook(folder.path()), 0, 1);
    ASSERT_TRUE(moved.change);
    // Another program's edit after the move. Restoring the old text now would lose c.md.
    folder.write("Book.txt", "b.md\na.md\nc.md\n");
    EXPECT_EQ(BookEdits::undo(*moved.change), "“Book.txt” changed since, so it was left as it is");
    EXPECT_EQ(test::readFile(manifest), "b.md\na.md\nc.md\n");
}

TEST(BookEdits, aBookReadBeforeBookTxtChanged_isNotAppliedToTheNewFile) {
    test::TempFolder folder;
    const std::string manifest = folder.write("Book.txt", "a.md\nb.md\n");
    const auto book = loadBook(folder.path());
    folder.write("Book.txt", "b.md\na.md\n");
    // In the loaded book chapter 0 is a.md, in the new file it is b.md, so the indexes no longer
    // mean the same chapters.
    const auto moved = BookEdits::moveChapter(*book, 0, 1);
    EXPECT_FALSE(moved.change);
    EXPECT_TRUE(moved.error);
    EXPECT_EQ(test::readFile(manifest), "b.md\na.md\n");
}

// Without a Book.txt, the first change writes the natural order with that change as Book.txt;
// its undo takes that file away again.
TEST(BookEdits, naturalOrder_firstChangeMakesBookTxtAndUndoRemovesIt) {
    test::TempFolder folder;
    folder.write("ch10.md", "x");
    folder.write("ch2.md", "x");
    folder.write("ch1.md", "x");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // Natural order compares the numbers: ch1, ch2, ch10, so index 1 is ch2.md. The chapter leaves
    // the list only through the new Book.txt.
    const auto removed = BookEdits::removeChapter(*book, 1);
    ASSERT_TRUE(removed.change);
    // No former text means there was no Book.txt, which tells undo to delete the file instead of
    // writing an empty one.
    EXPECT_EQ(removed.change->before, std::nullopt);
    EXPECT_EQ(test::readFile(folder / "Book.txt"), "ch1.md\nch10.md\n");
    EXPECT_EQ(BookEdits::undo(*removed.change), std::nullopt);
    EXPECT_FALSE(util::exists(folder / "Book.txt"));

    // The book loaded at the start still fits, because undo brought the folder back to having no
    // Book.txt.
    const auto created = BookEdits::createManifest(*book);
    ASSERT_TRUE(created.change);
    EXPECT_EQ(test::readFile(folder / "Book.txt"), "ch1.md\nch2.md\nch10.md\n");
    // A book that already has its Book.txt is refused a second one.
    EXPECT_TRUE(BookEdits::createManifest(*loadBook(folder.path())).error);
}

TEST(BookEdits, addAndSample_keepTheBooksOrderAndRefuseWhatCannotBe) {
    test::TempFolder folder;
    // The manifest sits in a subfolder, yet the book is loaded from the folder above it.
    folder.write("manuscript/Book.txt", "a.md\nb.md\nc.md\n");
    for (const char* name : {"a.md", "b.md", "c.md", "d.md"}) {
        folder.write(std::string("manuscript/") + name, "x");
    }
    const std::string outside = folder.write("outside.md", "x");
    auto book = *loadBook(folder.path());
    // Refused because the file lies outside the manuscript folder; the next one because it is
    // already a chapter.
    EXPECT_TRUE(BookEdits::addChapter(book, outside).error);
    EXPECT_TRUE(BookEdits::addChapter(book, folder / "manuscript/a.md").error);
    ASSERT_TRUE(BookEdits::addChapter(book, folder / "manuscript/d.md").change);
    EXPECT_EQ(test::readFile(folder / "manuscript/Book.txt"), "a.md\nb.md\nc.md\nd.md\n");

    // Loaded again so that the snapshot includes d.md.
    book = *loadBook(folder.path());
    // c.md is put in before a.md on purpose: Sample.txt must follow the order of the book, not the
    // order of the calls.
    ASSERT_TRUE(BookEdits::setInSample(book, 2, true).change);
    ASSERT_TRUE(BookEdits::setInSample(book, 0, true).change);
    EXPECT_EQ(test::readFile(folder / "manuscript/Sample.txt"), "a.md\nc.md\n");
    book = *loadBook(folder.path());
    EXPECT_TRUE(book.chapters[0].inSample);
    EXPECT_FALSE(book.chapters[1].inSample);
    // b.md is not in the sample, so taking it out is an error and not a silent success.
    EXPECT_TRUE(BookEdits::setInSample(book, 1, false).error);
    ASSERT_TRUE(BookEdits::setInSample(book, 0, false).change);
    EXPECT_EQ(test::readFile(folder / "manuscript/Sample.txt"), "c.md\n");
}

} // namespace
} // namespace scrivlet
