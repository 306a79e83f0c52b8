/*
 * Builds small book folders on disk and checks which chapters, in which order and with which
 * status and matter, come out of them. Most tests write their files first, load the folder, and
 * compare the result in the reduced form of Seen. The others go the opposite way, from a chapter
 * to the folder that lists it, or write and edit the manifest and read it back. Each test has its
 * own temporary folder, so they share no state. A loaded book does not follow later changes on
 * disk; the tests load again to see them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

#include "book/Book.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using Status = BookChapter::Status;

// The parts of a chapter that can be written down as literals. The path depends on the temporary
// folder, so it is checked separately, as are the sample flag and the problem text.
struct Seen {
    std::string entry;
    Status status;
    Matter matter;
    // Lets whole vectors be compared with EXPECT_EQ, member by member.
    bool operator==(const Seen&) const = default;
};

// Keeps the order of the chapters, so comparing the result checks the order as well as the
// content.
std::vector<Seen> seen(const Book& book) {
    std::vector<Seen> out;
    for (const BookChapter& chapter : book.chapters) {
        out.push_back({chapter.entry, chapter.status, chapter.matter});
    }
    return out;
}

TEST(Book, loadBook_resolvesEveryKindOfEntryAndKeepsMissingOnes) {
    test::TempFolder folder;
    // The %% line yields no chapter. Neither do frontmatter.txt and backmatter.txt, which name no
    // existing file and act only as markers.
    folder.write("manuscript/Book.txt", "%% my novel\n"
                                        "frontmatter.txt\n"
                                        "preface.md\n"
                                        "mainmatter.txt\n"
                                        "part 1/chapter one.txt\n"
                                        "gone.md\n"
                                        "../outside.md\n"
                                        "/etc/passwd\n"
                                        "link.md\n"
                                        "backmatter.txt\n");
    folder.write("manuscript/preface.md", "# Preface\n");
    folder.write("manuscript/part 1/chapter one.txt", "# One\n");
    // Because this file exists, its entry is a chapter and no marker: what follows stays front
    // matter, and the directive inside the file does not change that either.
    folder.write("manuscript/mainmatter.txt", "{mainmatter}\n");
    // The file exists, so its entry is refused for lying outside the manuscript folder, not for
    // being missing.
    folder.write("outside.md", "secret\n");
    // The entry's name looks local, but the link leads out of the folder; the name alone is not
    // enough to accept it.
    ASSERT_EQ(::symlink("/etc/hostname", (folder / "manuscript/link.md").c_str()), 0);
    folder.write("manuscript/Sample.txt", "part 1/chapter one.txt\n");

    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // The folder opened was the parent; the book's folder is the one that holds the manifest, and
    // entries are resolved against it.
    EXPECT_EQ(book->folder, folder / "manuscript");
    EXPECT_EQ(book->manifestPath, folder / "manuscript/Book.txt");
    const std::vector<Seen> expected = {
        {"preface.md", Status::present, Matter::front},
        // An existing matter file is a chapter like any other.
        {"mainmatter.txt", Status::present, Matter::front},
        {"part 1/chapter one.txt", Status::present, Matter::front},
        {"gone.md", Status::missing, Matter::front},
        {"../outside.md", Status::refused, Matter::front},
        {"/etc/passwd", Status::refused, Matter::front},
        {"link.md", Status::refused, Matter::front},
    };
    EXPECT_EQ(seen(*book), expected);
    EXPECT_EQ(book->chapters[2].path, folder / "manuscript/part 1/chapter one.txt");
    // Only this chapter is listed in Sample.txt. The positions used here count from 0 in the
    // expected list: 2 is chapter one, 3 gone.md, 4 ../outside.md.
    EXPECT_TRUE(book->chapters[2].inSample);
    EXPECT_FALSE(book->chapters[0].inSample);
    EXPECT_EQ(book->chapters[3].problem, "no such file");
    EXPECT_TRUE(book->chapters[4].path.empty()) << "a refused entry is never read";
}

TEST(Book, matterMarkersAndDirectives_setTheMatterOfWhatFollows) {
    test::TempFolder folder;
    // Both ways of switching are mixed: directives in braces and a matter file name. No
    // mainmatter.txt is written in this folder, so here the name is a marker and not a chapter.
    folder.write("Book.txt", "{frontmatter}\na.md\nmainmatter.txt\nb.md\n{backmatter}\nc.md\n");
    for (const char* name : {"a.md", "b.md", "c.md"}) {
        folder.write(name, "text\n");
    }
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    EXPECT_EQ(seen(*book), (std::vector<Seen>{{"a.md", Status::present, Matter::front},
                                              {"b.md", Status::present, Matter::main},
                                              {"c.md", Status::present, Matter::back}}));
}

TEST(Book, withoutBookTxt_theMarkdownFilesInNaturalOrderAreTheBook) {
    test::TempFolder folder;
    // Plain-text files are Markua chapters too; files in subfolders are not chapters.
    for (const char* name : {"10-y.md", "2-x.md", "notes.txt", "1-a.markdown", "sub/3-z.md", "cover.png"}) {
        folder.write(name, "# t\n");
    }
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    // No manifest path marks a book made from the folder's listing. Its chapters are all main
    // matter.
    EXPECT_FALSE(book->manifestPath);
    EXPECT_EQ(seen(*book), (std::vector<Seen>{{"1-a.markdown", Status::present, Matter::main},
                                              {"2-x.md", Status::present, Matter::main},
                                              {"10-y.md", Status::present, Matter::main},
                                              {"notes.txt", Status::present, Matter::main}}));
    EXPECT_EQ(manifestText(*book), "1-a.markdown\n2-x.md\n10-y.md\nnotes.txt\n");

    test::TempFolder empty;
    empty.write("cover.png", "");
    // A folder without a single chapter file gives no book, rather than an empty one.
    EXPECT_FALSE(loadBook(empty.path()));
}

// A chapter opened from outside finds the book that lists it, however deep its folder.
TEST(Book, bookFolderListing_isTheNearestFolderWhoseBookTxtListsTheFile) {
    test::TempFolder folder;
    // two.md is listed but never written, and notes.md below is written but not listed. The book
    // is found from one.md, whose folder is one level below the manifest.
    folder.write("novel/manuscript/Book.txt", "part-one/one.md\npart-one/two.md\n");
    folder.write("novel/manuscript/part-one/one.md", "# One\n");
    folder.write("novel/manuscript/part-one/notes.md", "# Notes\n");
    folder.write("novel/manuscript/part-one/drafts/old.md", "# Old\n");
    folder.write("essay/Book.txt", "essay.md\n");
    folder.write("essay/essay.md", "# Essay\n");
    folder.write("loose/a.md", "# A\n");
    const std::string manuscript = folder / "novel/manuscript";
    struct Case {
        const char* file;
        std::optional<std::string> expected;
    };
    for (const Case& c : std::vector<Case>{
             {"novel/manuscript/part-one/one.md", manuscript},
             // Not listed, or listed but missing: the file's own folder opens.
             {"novel/manuscript/part-one/notes.md", std::nullopt},
             {"novel/manuscript/part-one/drafts/old.md", std::nullopt},
             {"essay/essay.md", folder / "essay"},
             {"loose/a.md", std::nullopt},
         }) {
        EXPECT_EQ(bookFolderListing(folder / c.file), c.expected) << c.file;
    }
    // The same file found its book above; with 0 as the limit the search does not get as far as
    // the parent folder.
    EXPECT_EQ(bookFolderListing(folder / "novel/manuscript/part-one/one.md", 0), std::nullopt);
}

TEST(Book, manifestOnDisk_isCreatedOnceAndEditedKeepingItsFormerText) {
    test::TempFolder folder;
    for (const char* name : {"1-a.md", "2-b.md"}) {
        folder.write(name, "text\n");
    }
    const auto natural = loadBook(folder.path());
    ASSERT_TRUE(natural);
    // An empty result means success; otherwise it holds the message.
    EXPECT_EQ(createManifest(*natural), std::nullopt);
    EXPECT_EQ(test::readFile(folder / "Book.txt"), "1-a.md\n2-b.md\n");
    // The book in memory still has no manifest path, so the refusal must come from looking at the
    // disk. The file already there is not overwritten.
    EXPECT_EQ(createManifest(*natural), "the folder has a Book.txt already");

    // The callback edits the parsed manifest and returns whether it changed anything. Moving entry
    // 1 to place 0 swaps the two lines, and previousText holds the whole text from before.
    const ManifestChange moved = editManifest(folder / "Book.txt", [](BookManifest& m) { return m.moveEntry(1, 0); });
    EXPECT_EQ(moved.error, std::nullopt);
    EXPECT_EQ(moved.previousText, "1-a.md\n2-b.md\n");
    EXPECT_EQ(test::readFile(folder / "Book.txt"), "2-b.md\n1-a.md\n");
    EXPECT_EQ(loadBook(folder.path())->chapters.front().entry, "2-b.md");

    // A callback that returns false is neither a change nor a failure, so both fields stay empty.
    const ManifestChange nothing = editManifest(folder / "Book.txt", [](BookManifest&) { return false; });
    EXPECT_FALSE(nothing.previousText);
    EXPECT_FALSE(nothing.error);
    // A manifest that does not exist is an error, even with a callback that reports a change; it
    // is not created.
    EXPECT_TRUE(editManifest(folder / "gone.txt", [](BookManifest&) { return true; }).error);
}

TEST(Book, lowerCaseBookTxtInTheOpenFolder_isFoundBeforeAManuscriptFolder) {
    test::TempFolder folder;
    folder.write("book.txt", "a.md\n");
    folder.write("manuscript/Book.txt", "b.md\n");
    // The opened folder comes before its manuscript subfolder, whatever the case of the file name,
    // and the path returned keeps the spelling on disk.
    EXPECT_EQ(findManifest(folder.path()), folder / "book.txt");
}

} // namespace
} // namespace scrivlet
