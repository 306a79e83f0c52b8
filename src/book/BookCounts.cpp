/*
 * Adds up words and notes over a book's present chapters, keeping counts per path so that an
 * unchanged file is not read again. count must run before nextChapterWithNote, which searches the
 * list that the last count left behind.
 */
#include "book/BookCounts.h"

#include <algorithm>
#include <variant>

#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet {

TextStats BookCounts::count(const Book& book, const std::string& openPath, const TextStats& openStats) {
    const std::string open = util::standardizedPath(openPath);
    TextStats total;
    std::map<std::string, Entry, std::less<>> kept;
    chapters_.clear();
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            continue;
        }
        TextStats stats;
        if (util::standardizedPath(chapter.path) == open) {
            stats = openStats;
        } else {
            const auto found = entries_.find(chapter.path);
            Entry entry = found != entries_.end() ? found->second : Entry{};
            const auto stamp = stampOf(chapter.path);
            // Without a stamp nothing shows whether the file changed, so it is counted afresh.
            if (found == entries_.end() || !stamp || stamp != entry.stamp) {
                const auto text = util::readTextFile(chapter.path);
                entry.stamp = stamp;
                entry.stats =
                    std::holds_alternative<std::string>(text) ? TextStats::of(std::get<std::string>(text)) : TextStats{};
                ++filesCounted_;
            }
            stats = entry.stats;
            kept.insert_or_assign(chapter.path, entry);
        }
        total.words += stats.words;
        total.notes += stats.notes;
        chapters_.push_back({chapter.path, stats});
    }
    // Replacing the cache drops paths that this pass did not use, such as removed chapters. The
    // open chapter is dropped too, so it is read from disk once another one is open.
    entries_ = std::move(kept);
    return total;
}

std::optional<std::string> BookCounts::nextChapterWithNote(const std::string& openPath) const {
    const std::string open = util::standardizedPath(openPath);
    const auto here = std::find_if(chapters_.begin(), chapters_.end(),
                                   [&](const Chapter& chapter) { return util::standardizedPath(chapter.path) == open; });
    const size_t start = here == chapters_.end() ? 0 : static_cast<size_t>(here - chapters_.begin()) + 1;
    // With three chapters and the last one open, start is 3 and the visits go 0, 1, 2. An unknown
    // path starts at 0. An empty list never reaches the remainder.
    for (size_t step = 0; step < chapters_.size(); ++step) {
        const Chapter& chapter = chapters_[(start + step) % chapters_.size()];
        if (chapter.stats.notes > 0 && util::standardizedPath(chapter.path) != open) {
            return chapter.path;
        }
    }
    return std::nullopt;
}

} // namespace scrivlet
