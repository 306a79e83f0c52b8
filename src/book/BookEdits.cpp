/*
 * Carries out the writer's changes to Book.txt and Sample.txt and can take them back. Each command
 * checks its arguments, then hands a small edit to editList, which reads the file, parses it,
 * applies the edit and writes the result. Book.txt commands go through editBook, which first
 * checks that the positions in the given book still fit the file. The Change in a successful
 * Outcome holds the text before and after, and undo depends on both.
 */
#include "book/BookEdits.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <variant>

#include "book/BookManifest.h"
#include "util/FileText.h"
#include "util/Paths.h"
#include "workspace/FileSystem.h"

namespace scrivlet::BookEdits {

namespace {

using Edit = std::function<std::optional<std::string>(BookManifest&)>;

// The file's text; none when there is no file at `path`; the reason when it cannot be read.
std::variant<std::optional<std::string>, std::string> currentText(const std::string& path) {
    // An absent file and an empty one stay apart here, because undo removes the first kind and
    // rewrites the second.
    if (!util::exists(path)) {
        return std::optional<std::string>();
    }
    auto read = util::readTextFile(path);
    if (auto* error = std::get_if<util::ReadError>(&read)) {
        return util::displayName(path) + ": " + error->reason;
    }
    return std::optional(std::move(std::get<std::string>(read)));
}

// Applies `edit` to the list at `path`, starting from `missing` when there is no file there.
// `edit` says why it cannot be made, or nothing when it was.
Outcome editList(const std::string& path, const std::string& missing, const Edit& edit) {
    auto read = currentText(path);
    if (auto* error = std::get_if<std::string>(&read)) {
        return {std::nullopt, *error};
    }
    auto before = std::get<std::optional<std::string>>(std::move(read));
    // `missing` only feeds the parser. `before` stays empty when there was no file, which later
    // tells undo that the command made it.
    BookManifest list = BookManifest::parse(before.value_or(missing));
    // A refused edit returns before the write, so the file on disk is untouched.
    if (auto refused = edit(list)) {
        return {std::nullopt, refused};
    }
    // Moving `before` does not disturb `list`, whose lines hold their own copies of the text.
    Change change{path, std::move(before), list.serialize()};
    if (auto error = FileSystem::writeAtomically(path, change.after)) {
        return {std::nullopt, "“" + util::displayName(path) + "” could not be written: " + *error};
    }
    return {std::move(change), std::nullopt};
}

// The Book.txt the commands change: the book's own, or the one its first change makes.
std::string manifestPath(const Book& book) { return book.manifestPath.value_or(util::appendPath(book.folder, "Book.txt")); }

// Applies `edit` to the book's Book.txt, once `book` still matches it: the book was read before,
// and the file may have changed since.
Outcome editBook(const Book& book, const Edit& edit) {
    // For a book without a Book.txt the starting text is its own chapter list, so the check below
    // passes at once. If a Book.txt has appeared in the meantime, that file's entries are compared
    // instead.
    return editList(manifestPath(book), manifestText(book), [&](BookManifest& manifest) -> std::optional<std::string> {
        const std::vector<std::string> entries = manifest.entries();
        for (const BookChapter& chapter : book.chapters) {
            // If the book was read as a.md, b.md and the file now lists b.md, a.md, entry 0 no
            // longer matches and nothing is changed. Without this, a stored index could move or
            // remove the wrong line. Entries that became no chapter are not compared.
            if (chapter.entryIndex >= entries.size() || entries[chapter.entryIndex] != chapter.entry) {
                return "Book.txt changed on disk; try again once the book has been read again";
            }
        }
        return edit(manifest);
    });
}

// A comparison of text alone: with the folder "/a/book", "/a/book/one.md" gives "one.md". The
// added slash keeps "/a/bookshelf/one.md" out, and the folder's own path gives none.
std::optional<std::string> relativeEntry(const Book& book, const std::string& path) {
    const std::string folder = book.folder.ends_with('/') ? book.folder : book.folder + "/";
    if (!path.starts_with(folder) || path.size() == folder.size()) {
        return std::nullopt;
    }
    return path.substr(folder.size());
}

} // namespace

Outcome moveChapter(const Book& book, size_t from, size_t to) {
    if (from >= book.chapters.size() || to >= book.chapters.size() || from == to) {
        return {std::nullopt, "no such place in the book"};
    }
    return editBook(book, [&](BookManifest& manifest) -> std::optional<std::string> {
        // Positions among the chapters can differ from positions among the entries: after a
        // "frontmatter.txt" that only marks matter, chapters 0 and 1 are entries 1 and 2. editBook
        // has already found these indexes in range, so the move's result needs no test.
        manifest.moveEntry(book.chapters[from].entryIndex, book.chapters[to].entryIndex);
        return std::nullopt;
    });
}

Outcome addChapter(const Book& book, const std::string& path) {
    const auto entry = relativeEntry(book, path);
    if (!entry) {
        return {std::nullopt, "“" + util::displayName(path) + "” is not inside the book's folder"};
    }
    return editBook(book, [&](BookManifest& manifest) -> std::optional<std::string> {
        const auto entries = manifest.entries();
        // Looks at the file's current entries rather than the book's chapters, so it also sees
        // entries added since the book was read.
        if (std::find(entries.begin(), entries.end(), *entry) != entries.end()) {
            return "“" + util::displayText(*entry) + "” is in the book already";
        }
        manifest.addEntry(*entry);
        return std::nullopt;
    });
}

Outcome removeChapter(const Book& book, size_t chapter) {
    if (chapter >= book.chapters.size()) {
        return {std::nullopt, "no such chapter in the book"};
    }
    return editBook(book, [&](BookManifest& manifest) -> std::optional<std::string> {
        // Takes the line out of the list; the chapter's own file stays on disk.
        manifest.removeEntry(book.chapters[chapter].entryIndex);
        return std::nullopt;
    });
}

Outcome setInSample(const Book& book, size_t chapter, bool inSample) {
    if (chapter >= book.chapters.size() || !book.manifestPath) {
        return {std::nullopt, "only the chapters of a Book.txt can be in its sample"};
    }
    std::string path = util::appendPath(book.folder, "Sample.txt");
    // The lower-case file is used only when "Sample.txt" does not exist, so a new sample gets the
    // capitalised name.
    if (!util::exists(path) && util::exists(util::appendPath(book.folder, "sample.txt"))) {
        path = util::appendPath(book.folder, "sample.txt");
    }
    const std::string& entry = book.chapters[chapter].entry;
    // Calls editList directly, since the sample numbers its entries differently from the book.
    // Chapters are found here by their text.
    return editList(path, "", [&](BookManifest& sample) -> std::optional<std::string> {
        const auto entries = sample.entries();
        // The sample keeps the book's order: a chapter added goes before the first listed
        // chapter that comes after it in the book.
        if (inSample) {
            if (std::find(entries.begin(), entries.end(), entry) != entries.end()) {
                return "“" + util::displayText(entry) + "” is in the sample already";
            }
            std::optional<size_t> at;
            // For a book a, b, c, d and a sample a, d, adding b finds no c, then finds d at 1, and
            // the sample becomes a, b, d. If no later chapter is listed, `at` stays empty and the
            // entry goes after the last one.
            for (size_t later = chapter + 1; later < book.chapters.size() && !at; ++later) {
                if (auto found = std::find(entries.begin(), entries.end(), book.chapters[later].entry);
                    found != entries.end()) {
                    at = static_cast<size_t>(found - entries.begin());
                }
            }
            sample.addEntry(entry, at);
            return std::nullopt;
        }
        const auto found = std::find(entries.begin(), entries.end(), entry);
        if (found == entries.end()) {
            return "“" + util::displayText(entry) + "” is not in the sample";
        }
        sample.removeEntry(static_cast<size_t>(found - entries.begin()));
        return std::nullopt;
    });
}

Outcome createManifest(const Book& book) {
    if (book.manifestPath) {
        return {std::nullopt, "the book has a Book.txt already"};
    }
    // The edit does nothing because the text editBook starts from is already the wanted list;
    // writing it out is the whole job.
    return editBook(book, [](BookManifest&) -> std::optional<std::string> { return std::nullopt; });
}

std::optional<std::string> undo(const Change& change) {
    auto read = currentText(change.path);
    if (auto* error = std::get_if<std::string>(&read)) {
        return *error;
    }
    // A file deleted since reads as none, which never equals `after`, so undo refuses in that case
    // too.
    if (std::get<std::optional<std::string>>(read) != change.after) {
        return "“" + util::displayName(change.path) + "” changed since, so it was left as it is";
    }
    if (!change.before) {
        if (std::remove(change.path.c_str()) != 0) {
            return "“" + util::displayName(change.path) + "” could not be removed";
        }
        return std::nullopt;
    }
    if (auto error = FileSystem::writeAtomically(change.path, *change.before)) {
        return "“" + util::displayName(change.path) + "” could not be written: " + *error;
    }
    return std::nullopt;
}

} // namespace scrivlet::BookEdits
