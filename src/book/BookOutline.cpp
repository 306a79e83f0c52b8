#include "book/BookOutline.h"

#include <variant>

#include "app/TextStats.h"
#include "book/ChapterHeading.h"
#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet {

ChapterSummary summarizeChapter(std::string_view markdown, std::string_view fileName) {
    ChapterSummary summary;
    summary.words = TextStats::of(markdown).words;
    const std::vector<ChapterHeading> headings = headingsOf(markdown, 6);
    if (headings.empty()) {
        summary.title = util::displayName(fileName);
        return summary;
    }
    if (!headings.front().startsPart) {
        summary.title = headings.front().title;
        return summary;
    }
    summary.part = headings.front().title;
    summary.title = headings.size() > 1 ? headings[1].title : util::displayName(fileName);
    return summary;
}

BookOutline outline(Book book) {
    BookOutline result{std::move(book), {}};
    result.summaries.reserve(result.book.chapters.size());
    for (const BookChapter& chapter : result.book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            result.summaries.push_back({util::displayText(chapter.entry), 0, std::nullopt});
            continue;
        }
        const auto text = util::readTextFile(chapter.path);
        const auto* markdown = std::get_if<std::string>(&text);
        result.summaries.push_back(markdown ? summarizeChapter(*markdown, util::lastComponent(chapter.path))
                                            : ChapterSummary{util::displayName(chapter.path), 0, std::nullopt});
    }
    return result;
}

std::optional<BookOutline> outlineBook(const std::string& folder) {
    auto book = loadBook(folder);
    if (!book) {
        return std::nullopt;
    }
    return outline(std::move(*book));
}

std::optional<size_t> chapterOf(const Book& book, const std::string& path) {
    for (size_t i = 0; i < book.chapters.size(); ++i) {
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
    std::ptrdiff_t at = current ? static_cast<std::ptrdiff_t>(*current) + step : (forward ? 0 : count - 1);
    for (; at >= 0 && at < count; at += step) {
        if (book.chapters[static_cast<size_t>(at)].status == BookChapter::Status::present) {
            return book.chapters[static_cast<size_t>(at)].path;
        }
    }
    return std::nullopt;
}

} // namespace scrivlet
