/*
 * Flattens headings into one list of entries, for a single chapter or a whole book. Both public
 * functions fill the list through the same helper, which also notes the caret's entry; only the
 * open chapter passes a caret line, so no other chapter can claim it.
 */
#include "book/Outline.h"

#include <variant>

#include "book/ChapterHeading.h"
#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

constexpr int deepestLevel = 3;

// Adds `markdown`'s headings to `outline`; marks the caret's when `caretLine` is given.
void addHeadings(Outline& outline, std::string_view markdown, const std::string& path, std::optional<int64_t> caretLine) {
    for (ChapterHeading& heading : headingsOf(markdown, deepestLevel)) {
        if (caretLine && heading.line <= *caretLine) {
            outline.current = outline.entries.size();
        }
        outline.entries.push_back({std::move(heading.title), heading.level, heading.line, path});
    }
}

} // namespace

Outline chapterOutline(const OpenChapter& open, int64_t caretLine) {
    Outline outline;
    addHeadings(outline, open.text, open.path, caretLine);
    return outline;
}

Outline bookOutline(const Book& book, const OpenChapter& open, int64_t caretLine) {
    Outline outline;
    const std::string openPath = util::standardizedPath(open.path);
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            continue;
        }
        const size_t before = outline.entries.size();
        if (util::standardizedPath(chapter.path) == openPath) {
            addHeadings(outline, open.text, chapter.path, caretLine);
        } else {
            const auto text = util::readTextFile(chapter.path);
            if (!std::holds_alternative<std::string>(text)) {
                continue;
            }
            addHeadings(outline, std::get<std::string>(text), chapter.path, std::nullopt);
        }
        // Nothing was added, which also happens when all headings are deeper than level 3.
        if (outline.entries.size() == before) {
            outline.entries.push_back({chapter.entry, 1, 1, chapter.path});
        }
    }
    return outline;
}

} // namespace scrivlet
