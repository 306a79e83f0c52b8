/*
 * Gives each chapter of a book a title, an optional part label and a word count, and finds
 * chapters by their file. outlineBook loads the book and hands it to outline, which fills one
 * summary per chapter at the same index, so the two lists must be changed together. The lookups
 * below need only the Book and compare paths as plain text.
 */
#include "book/BookOutline.h"

#include <variant>

#include "book/ChapterHeading.h"
#include "text/TextStats.h"
#include "util/FileText.h"
#include "util/ParallelFor.h"
#include "util/Paths.h"

namespace scrivlet {

ChapterSummary summarizeChapter(std::string_view markdown, std::string_view fileName, bool countWords) {
    ChapterSummary summary;
    summary.words = countWords ? TextStats::wordsIn(markdown) : 0;
    // Only the first heading, and the one after it when it opens a part: no need to read on.
    const auto first = firstHeading(markdown);
    if (!first) {
        summary.title = util::displayName(fileName);
        return summary;
    }
    if (!first->startsPart) {
        summary.title = first->title;
        return summary;
    }
    summary.part = first->title;
    size_t after = 0;
    for (int64_t line = 0; line < first->line && after != std::string_view::npos; ++line) {
        after = markdown.find('\n', after);
        after = after == std::string_view::npos ? after : after + 1;
    }
    const auto next = after == std::string_view::npos ? std::nullopt : firstHeading(markdown.substr(after));
    summary.title = next ? next->title : util::displayName(fileName);
    return summary;
}

namespace {

ChapterSummary summaryOf(const BookChapter& chapter, bool countWords) {
    // A refused chapter has no path, so the entry is what names it; the file is not touched.
    if (chapter.status != BookChapter::Status::present) {
        return {util::displayText(chapter.entry), 0, std::nullopt};
    }
    // Read on a worker thread: the chapter's text goes back to the system with it.
    const auto text = util::readTextFileAside(chapter.path);
    const auto* markdown = std::get_if<util::AsideText>(&text);
    return markdown ? summarizeChapter(*markdown, util::lastComponent(chapter.path), countWords)
                    : ChapterSummary{util::displayName(chapter.path), 0, std::nullopt};
}

} // namespace

BookOutline outline(Book book, bool countWords) {
    BookOutline result{std::move(book), {}, countWords};
    const auto& chapters = result.book.chapters;
    // Sized before the work is shared out: each call writes only its own slot, so the vector never
    // grows under another thread.
    result.summaries.resize(chapters.size());
    // Counting a long book's words takes tens of milliseconds: the chapters are shared among the
    // processors. The titles alone are read in a moment.
    auto summarize = [&](size_t i) { result.summaries[i] = summaryOf(chapters[i], countWords); };
    util::parallelFor(chapters.size(), summarize, countWords ? 4 : 1);
    return result;
}

std::optional<BookOutline> outlineBook(const std::string& folder, bool countWords) {
    auto book = loadBook(folder);
    if (!book) {
        return std::nullopt;
    }
    return outline(std::move(*book), countWords);
}

std::optional<size_t> chapterOf(const Book& book, const std::string& path) {
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        // Missing and refused chapters do not match, and a file listed twice is found at its first
        // place.
        if (book.chapters[i].status == BookChapter::Status::present && book.chapters[i].path == path) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> neighbourChapter(const Book& book, const std::optional<std::string>& path, bool forward) {
    const auto count = static_cast<std::ptrdiff_t>(book.chapters.size());
    const std::ptrdiff_t step = forward ? 1 : -1;
    const auto current = path ? chapterOf(book, *path) : std::nullopt;
    // Signed, because going back from chapter 0 gives -1, which ends the loop at once; an unsigned
    // index would wrap round. With three chapters and no current one, forward starts at 0 and
    // backward at 2.
    std::ptrdiff_t at = current ? static_cast<std::ptrdiff_t>(*current) + step : (forward ? 0 : count - 1);
    for (; at >= 0 && at < count; at += step) {
        if (book.chapters[static_cast<size_t>(at)].status == BookChapter::Status::present) {
            return book.chapters[static_cast<size_t>(at)].path;
        }
    }
    return std::nullopt;
}

} // namespace scrivlet
