/*
 * Finds a folder's chapter list, turns it into chapters with checked paths, and rewrites or
 * creates that list. loadBook looks for a manifest first; its lines pass through
 * BookManifest::parse and resolveChapters, which keeps refused and missing entries as chapters
 * with a reason instead of dropping them. Without a manifest the folder's Markdown files stand in.
 * No state is kept between calls, so a Book is a snapshot whose entryIndex values hold until the
 * list changes.
 */
#include "book/Book.h"

#include <algorithm>
#include <filesystem>
#include <variant>

#include "util/FileText.h"
#include "util/Paths.h"
#include "workspace/FileKind.h"
#include "workspace/FileSystem.h"
#include "workspace/FileTreeLoader.h"

namespace scrivlet {

namespace {

// A slash must follow the folder's name, or a sibling with a longer name would pass:
// "/books/novel2/a.md" starts with "/books/novel", but its character at index 12 is '2'. A folder
// that itself ends in a slash, such as "/", needs no second one.
bool isInside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.starts_with(folder) && (folder.back() == '/' || path[folder.size()] == '/');
}

// Why `entry` may not be part of a book in `folder`; none when it may.
std::optional<std::string> refusal(const std::string& entry, const std::string& folder) {
    const std::filesystem::path relative(entry);
    if (relative.is_absolute()) {
        return "an absolute path: a book lists only files inside its folder";
    }
    // Whole path parts are compared, so "notes..md" passes, while "a/../b.md" is refused although
    // it would end inside the folder.
    for (const auto& part : relative) {
        if (part == "..") {
            return "leads outside the book's folder";
        }
    }
    // A link may still lead elsewhere: what it leads to must be inside the folder too.
    const auto real = util::realPath(util::appendPath(folder, entry));
    const auto realFolder = util::realPath(folder);
    // When either path cannot be resolved the entry is not refused here, which leaves it to
    // resolveChapters to report a file that does not exist as missing.
    if (real && realFolder && !isInside(*real, *realFolder)) {
        return "a link that leads outside the book's folder";
    }
    return std::nullopt;
}

std::optional<std::string> readManifest(const std::string& path) {
    auto text = util::readTextFile(path);
    if (auto* content = std::get_if<std::string>(&text)) {
        return std::move(*content);
    }
    return std::nullopt;
}

// The chapters the Book.txt at `manifestPath` lists, resolved against its folder.
std::vector<BookChapter> listedChapters(const std::string& manifestPath) {
    // A list that cannot be read gives the same result as an empty one: no chapters.
    return resolveChapters(BookManifest::parse(readManifest(manifestPath).value_or("")),
                           std::string(util::parentPath(manifestPath)));
}

Book naturalOrder(const std::string& folder) {
    Book book{folder, std::nullopt, {}};
    for (const FileNode& node : FileTreeLoader::load(folder)) {
        if (node.kind == FileKind::markdown) {
            BookChapter chapter;
            chapter.entry = util::lastComponent(node.path);
            chapter.path = node.path;
            chapter.entryIndex = book.chapters.size();
            book.chapters.push_back(std::move(chapter));
        }
    }
    return book;
}

} // namespace

std::optional<std::string> findManifest(const std::string& folder) {
    for (const std::string& base : {folder, util::appendPath(folder, "manuscript")}) {
        for (const char* name : {"Book.txt", "book.txt"}) {
            const std::string path = util::appendPath(base, name);
            if (util::isRegularFile(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

std::vector<BookChapter> resolveChapters(const BookManifest& manifest, const std::string& bookFolder) {
    std::vector<BookChapter> chapters;
    Matter matter = Matter::main;
    size_t entries = 0;
    for (const BookManifest::Line& line : manifest.lines()) {
        if (line.kind == BookManifest::LineKind::directive) {
            matter = line.matter;
            continue;
        }
        if (line.kind != BookManifest::LineKind::entry) {
            continue;
        }
        BookChapter chapter;
        chapter.entry = line.value;
        // Counted before the checks, so refused entries and marker files use up a number too and
        // the index stays that of the manifest's own entries. For "one.md", an absent
        // "backmatter.txt" and "notes.md", the result holds two chapters with indexes 0 and 2, the
        // second in the back matter.
        chapter.entryIndex = entries++;
        if (auto why = refusal(line.value, bookFolder)) {
            chapter.status = BookChapter::Status::refused;
            chapter.problem = *why;
            chapter.matter = matter;
            chapters.push_back(std::move(chapter));
            continue;
        }
        chapter.path = util::appendPath(bookFolder, line.value);
        if (!util::isRegularFile(chapter.path)) {
            // "frontmatter.txt" and its kin are files when they exist and markers when not.
            if (auto marked = matterOfMarkerFile(line.value)) {
                matter = *marked;
                continue;
            }
            chapter.status = BookChapter::Status::missing;
            chapter.problem = util::isFolder(chapter.path) ? "a folder, not a file" : "no such file";
        }
        chapter.matter = matter;
        chapters.push_back(std::move(chapter));
    }
    return chapters;
}

std::optional<Book> loadBook(const std::string& folder) {
    const auto manifestPath = findManifest(folder);
    if (!manifestPath) {
        Book book = naturalOrder(folder);
        // Only the natural order can end in no book this way: a Book.txt without entries still
        // gives a book, with no chapters.
        if (book.chapters.empty()) {
            return std::nullopt;
        }
        return book;
    }
    Book book{std::string(util::parentPath(*manifestPath)), manifestPath, {}};
    book.chapters = listedChapters(*manifestPath);
    for (const char* subset : {"Sample.txt", "sample.txt"}) {
        const auto sample = readManifest(util::appendPath(book.folder, subset));
        if (!sample) {
            continue;
        }
        const std::vector<std::string> listed = BookManifest::parse(*sample).entries();
        for (BookChapter& chapter : book.chapters) {
            // Entries are matched by their text, not by the file they lead to: "./one.md" in the
            // sample does not mark "one.md".
            chapter.inSample = std::find(listed.begin(), listed.end(), chapter.entry) != listed.end();
        }
        break;
    }
    return book;
}

std::optional<std::string> bookFolderListing(const std::string& file, int levels) {
    const std::string wanted = util::standardizedPath(file);
    std::string folder(util::parentPath(wanted));
    // Level 0 is the file's own folder, so `levels` = 3 looks at up to four: for "/a/b/c/d/e.md"
    // these are "/a/b/c/d", "/a/b/c", "/a/b" and "/a". A Book.txt that does not list the file does
    // not end the search.
    for (int level = 0; level <= levels && !folder.empty(); ++level) {
        if (const auto manifest = findManifest(folder)) {
            for (const BookChapter& chapter : listedChapters(*manifest)) {
                if (chapter.status == BookChapter::Status::present && util::standardizedPath(chapter.path) == wanted) {
                    return folder;
                }
            }
        }
        const std::string above(util::parentPath(folder));
        if (above == folder) {
            break;
        }
        folder = above;
    }
    return std::nullopt;
}

std::string manifestText(const Book& book) {
    std::string text;
    for (const BookChapter& chapter : book.chapters) {
        // Missing and refused entries are written too, while matter and sample marks are left out.
        text += chapter.entry + "\n";
    }
    return text;
}

ManifestChange editManifest(const std::string& path, const std::function<bool(BookManifest&)>& edit) {
    auto read = util::readTextFile(path);
    if (const auto* error = std::get_if<util::ReadError>(&read)) {
        return {std::nullopt, error->reason};
    }
    std::string before = std::move(std::get<std::string>(read));
    BookManifest manifest = BookManifest::parse(before);
    // When `edit` returns false nothing is written, even if it altered the manifest, and both
    // fields of the result stay empty. A caller tells this from a change made by the absent
    // previousText.
    if (!edit(manifest)) {
        return {};
    }
    if (auto error = FileSystem::writeAtomically(path, manifest.serialize())) {
        return {std::nullopt, std::move(error)};
    }
    return {std::move(before), std::nullopt};
}

std::optional<std::string> createManifest(const Book& book) {
    // Both spellings count, because findManifest prefers "Book.txt" and a new one would hide an
    // existing "book.txt".
    for (const char* name : {"Book.txt", "book.txt"}) {
        if (util::exists(util::appendPath(book.folder, name))) {
            return "the folder has a " + std::string(name) + " already";
        }
    }
    return FileSystem::writeAtomically(util::appendPath(book.folder, "Book.txt"), manifestText(book));
}

} // namespace scrivlet
