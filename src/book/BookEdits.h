#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "book/Book.h"

// The writer's commands on a book's lists: reorder, add and remove chapters in Book.txt, and mark
// them in Sample.txt. Each rewrites one file atomically, changing only the lines it moves, adds
// or removes, and can be undone. A book without a Book.txt (its folder's natural order) gets one
// with its first change.
namespace scrivlet::BookEdits {

// What a command did to one file, enough to put it back.
struct Change {
    std::string path;
    // The text the file had; none when the command made the file.
    std::optional<std::string> before;
    std::string after;
};

// The change made, or why none was: a sentence for the writer.
struct Outcome {
    std::optional<Change> change;
    std::optional<std::string> error;
};

// Moves chapter `from` (counted in `book.chapters`) to where chapter `to` is.
Outcome moveChapter(const Book& book, size_t from, size_t to);
// Adds the Markdown file at `path` (inside the book's folder) after the last chapter.
Outcome addChapter(const Book& book, const std::string& path);
Outcome removeChapter(const Book& book, size_t chapter);
// Adds chapter `chapter` to Sample.txt (made when missing) or removes it from there.
Outcome setInSample(const Book& book, size_t chapter, bool inSample);
// Writes the book's natural order as its Book.txt.
Outcome createManifest(const Book& book);

// Puts the file back as it was before `change`: its former text, or no file when the command
// made it. Refused, with the reason, when the file changed since, so nothing written after the
// command is lost.
std::optional<std::string> undo(const Change& change);

} // namespace scrivlet::BookEdits
