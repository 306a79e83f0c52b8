/*
 * Checks that openProblem returns nothing for a path that can be opened, and otherwise a problem
 * whose reason says what is wrong. The first test walks paths that must give nothing, the second
 * walks paths paired with the expected beginning of the reason. The files lie in a TempFolder that
 * each test makes for itself.
 */
#include <gtest/gtest.h>

#include "app/OpenCheck.h"
#include "support/SpecialFiles.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::TempFolder;

TEST(OpenCheck, openProblem_acceptsFoldersPicturesAndText) {
    TempFolder folder;
    const std::string paths[] = {
        folder.makeFolder("book"),
        folder.write("chapter.md", "# One\n"),
        folder.write("notes.txt", "ü"),
        folder.write("empty.md"),
        folder.write("cover.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)),
        // A picture is shown, not edited: the text limit does not apply to it.
        test::makeSparseFile(folder, "poster.jpg", util::maxTextFileBytes + 1),
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(openProblem(path), std::nullopt) << path;
    }
}

TEST(OpenCheck, openProblem_namesWhyAFileCannotBeOpened) {
    TempFolder folder;
    const std::string fifo = test::makeFifo(folder, "pipe.md");
    // The explicit lengths keep the NUL bytes, at which a plain literal would be cut short: a
    // length of 3 makes a file of a, NUL and b.
    const struct {
        std::string path;
        std::string reason; // how the reason begins
    } cases[] = {
        {folder / "missing.md", "No such file or directory"},
        {"/dev/null", "a device, not a file"},
        {folder.write("latin1.md", "caf\xe9"), "not valid UTF-8 text"},
        {folder.write("utf16.md", std::string("\xff\xfeh\0i\0", 6)), "not valid UTF-8 text"},
        {folder.write("binary.md", std::string("a\0b", 3)), "holds a NUL byte, which a text editor can't show"},
        {test::makeSparseFile(folder, "huge.md", util::maxTextFileBytes + 1), "too large"},
        {test::makeSparseFile(folder, "huge.png", util::maxMediaFileBytes + 1), "too large"},
    };
    for (const auto& c : cases) {
        const auto problem = openProblem(c.path);
        ASSERT_TRUE(problem) << c.path;
        EXPECT_TRUE(problem->reason.starts_with(c.reason)) << c.path << ": " << problem->reason;
    }
    // Opening a pipe to read can wait without end for a writer, so the pipe stays out of the table
    // and is asked about through returnsWithoutBlocking.
    EXPECT_TRUE(test::returnsWithoutBlocking(fifo, [&] {
        const auto problem = openProblem(fifo);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->reason, "a pipe, not a file");
    }));
}

} // namespace
} // namespace scrivlet
