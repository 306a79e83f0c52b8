/*
 * Builds the book's page out of separately rendered chapters and makes their ids and links work
 * together. render reads and renders the chapters and passes them to join, which strings together
 * what sections returns. sections works in three steps: it collects the ids of each chapter, plans
 * new names for the whole book, then copies each chapter's HTML with its ids and hrefs replaced.
 * The plan has to be complete before the copying starts, as a link may point to a later chapter.
 * The HTML is never parsed into a tree; forEachAttribute finds the values by scanning the text.
 */
#include "book/BookPage.h"

#include <map>
#include <set>
#include <string_view>
#include <variant>

#include "book/ChapterHeading.h"
#include "rendering/Escape.h"
#include "util/FileText.h"
#include "util/ParallelFor.h"
#include "util/Paths.h"

namespace scrivlet::BookPage {

namespace {

std::string chapterId(size_t index) { return "chapter-" + std::to_string(index + 1); }

bool isFootnoteId(std::string_view id) { return id.starts_with("fn-") || id.starts_with("fnref-"); }

enum class Attribute { id, href };

// Calls `visit(attribute, valueStart, valueEnd)` for every id and href attribute in `html`, in
// order. The scan looks for the "=" (rare beside the text's spaces) and checks the name before it.
template <typename Visit> void forEachAttribute(std::string_view html, Visit visit) {
    for (size_t at = html.find('='); at != std::string_view::npos;) {
        const std::string_view before = html.substr(0, at);
        // The leading space is part of the match, so that "data-id" or "data-href" is not taken
        // for an id or href.
        const bool id = before.ends_with(" id");
        if ((id || before.ends_with(" href")) && at + 1 < html.size() && html[at + 1] == '"') {
            // The value runs from valueStart up to, not including, its closing quote: in `<p
            // id="a">` the "=" is at 5, valueStart is 7 and valueEnd 8.
            const size_t valueStart = at + 2;
            const size_t valueEnd = html.find('"', valueStart);
            if (valueEnd == std::string_view::npos) {
                return;
            }
            visit(id ? Attribute::id : Attribute::href, valueStart, valueEnd);
            // Goes on behind the value, so an "=" inside an address, as in "page?id=1", is not
            // looked at.
            at = html.find('=', valueEnd);
        } else {
            at = html.find('=', at + 1);
        }
    }
}

// The ids of each chapter, old to new, and the book's ids in the order they first appear.
struct IdPlan {
    // Indexed by chapter. The transparent std::less<> lets a string_view be looked up without
    // making a string of it.
    std::vector<std::map<std::string, std::string, std::less<>>> renamed;
    // Holds no footnote ids: a link to a note that its own chapter lacks must not end at another
    // chapter's note.
    std::map<std::string, std::string, std::less<>> firstUse;
};

IdPlan planIds(const std::vector<std::vector<std::string>>& chapterIds) {
    IdPlan plan;
    // The sections' own ids are taken before any other, so a heading with the id "chapter-2" in
    // the first chapter becomes "chapter-2-1" and links to the second section still arrive there.
    std::set<std::string, std::less<>> taken;
    for (size_t i = 0; i < chapterIds.size(); ++i) {
        taken.insert(chapterId(i));
    }
    plan.renamed.resize(chapterIds.size());
    for (size_t i = 0; i < chapterIds.size(); ++i) {
        auto& renamed = plan.renamed[i];
        for (const std::string& id : chapterIds[i]) {
            // An id repeated within one chapter keeps the name planned for its first use; the
            // repeats are rewritten to that same name.
            if (renamed.contains(id)) {
                continue;
            }
            // Footnote ids get their chapter's prefix even when nothing clashes: "fn-1" in the
            // second chapter becomes "c2-fn-1". Other ids stay as they are if still free. When
            // "intro" is taken, the third chapter tries "intro-3", then "intro-3-2", and so on
            // until a name is free.
            std::string fresh = isFootnoteId(id) ? "c" + std::to_string(i + 1) + "-" + std::string(id) : std::string(id);
            for (int n = 1; taken.contains(fresh); ++n) {
                fresh = std::string(id) + "-" + std::to_string(i + 1) + (n > 1 ? "-" + std::to_string(n) : "");
            }
            taken.insert(fresh);
            renamed.emplace(id, fresh);
            if (!isFootnoteId(id)) {
                // emplace leaves an existing entry alone, so the earliest chapter with this id
                // stays the one that links from elsewhere find.
                plan.firstUse.emplace(id, fresh);
            }
        }
    }
    return plan;
}

std::string unescapeAmpersands(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with("&amp;")) {
            out += '&';
            // Four here and one from the loop pass the five characters of "&amp;". What was
            // written out is not looked at again, so "&amp;amp;" becomes "&amp;", not "&".
            i += 4;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string sectionClass(const ChapterFragment& chapter) {
    std::string classes = "chapter";
    if (chapter.startsPart) {
        classes += " part";
    }
    if (chapter.matter == Matter::front) {
        classes += " frontmatter";
    } else if (chapter.matter == Matter::back) {
        classes += " backmatter";
    }
    return classes;
}

} // namespace

bool hasScheme(std::string_view address) {
    const size_t colon = address.find(':');
    // The colon counts only before any "/", "?" or "#": "mailto:someone" has a scheme,
    // "notes/a:b.md" has none. When none of these occurs, find_first_of gives npos, which is
    // greater than any colon's position.
    return colon != std::string_view::npos && address.find_first_of("/?#") > colon;
}

std::vector<std::string> idsIn(const std::string& html) {
    std::vector<std::string> ids;
    forEachAttribute(html, [&](Attribute attribute, size_t valueStart, size_t valueEnd) {
        if (attribute == Attribute::id) {
            ids.emplace_back(html, valueStart, valueEnd - valueStart);
        }
    });
    return ids;
}

std::optional<size_t> linkedChapter(std::string_view path, const std::string& fromEntry,
                                    const std::vector<std::string>& entries) {
    const auto decoded = util::percentDecode(path);
    // An absolute path names no chapter, as entries are matched relative to the folder of the
    // linking chapter.
    if (!decoded || decoded->empty() || decoded->front() == '/') {
        return std::nullopt;
    }
    // Going one level up from the entry leaves its folder: a link "../two.md" in "parts/one.md"
    // starts from "parts" and leads to "two.md". An entry without a folder leaves nothing to put
    // before the link's path.
    const std::string folder = util::standardizedPath(fromEntry + "/..");
    const std::string target = util::standardizedPath(folder.empty() ? *decoded : util::appendPath(folder, *decoded));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (util::standardizedPath(entries[i]) == target) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> sections(const std::vector<ChapterFragment>& chapters, std::optional<size_t> open) {
    // A long book's chapters are scanned and rewritten on several processors; only the plan of
    // the ids, which goes from chapter to chapter, is made on one.
    std::vector<std::vector<std::string>> chapterIds(chapters.size());
    util::parallelFor(chapters.size(), [&](size_t i) { chapterIds[i] = idsIn(chapters[i].html); });
    const IdPlan plan = planIds(chapterIds);
    // In the order of `chapters`, so the index linkedChapter returns also serves for plan.renamed
    // and chapterId.
    std::vector<std::string> entries;
    for (const ChapterFragment& chapter : chapters) {
        entries.push_back(chapter.entry);
    }
    auto idIn = [](const std::map<std::string, std::string, std::less<>>& ids,
                   std::string_view id) -> std::optional<std::string> {
        const auto it = ids.find(id);
        return it == ids.end() ? std::nullopt : std::optional(it->second);
    };
    auto newHref = [&](size_t i, std::string_view href) {
        const auto& renamed = plan.renamed[i];
        const size_t hash = href.find('#');
        const std::string_view path = href.substr(0, hash);
        const std::string fragment = hash == std::string_view::npos ? "" : unescapeAmpersands(href.substr(hash + 1));
        if (path.empty()) {
            // Within the page: this chapter's id, else the book's.
            const auto id = idIn(renamed, fragment);
            // The chapter's own id goes first: with "scene" in the first two chapters, "#scene" in
            // the second leads to "scene-2", while in a third chapter without one it leads to the
            // first chapter's. An id found nowhere leaves the link as it was.
            const auto book = id ? id : idIn(plan.firstUse, fragment);
            return book ? "#" + escape(*book) : std::string(href);
        }
        if (hasScheme(href)) {
            return std::string(href);
        }
        const auto target = linkedChapter(unescapeAmpersands(path), chapters[i].entry, entries);
        if (!target) {
            return std::string(href);
        }
        if (fragment.empty()) {
            return "#" + chapterId(*target);
        }
        const auto id = idIn(plan.renamed[*target], fragment);
        const auto book = id ? id : idIn(plan.firstUse, fragment);
        // The link names a chapter of this book, so it ends at that chapter's section even when
        // the id is found nowhere.
        return "#" + escape(book.value_or(chapterId(*target)));
    };
    std::vector<std::string> out(chapters.size());
    util::parallelFor(chapters.size(), [&](size_t i) {
        const std::string& html = chapters[i].html;
        std::string& section = out[i];
        // Only an estimate of the final length; a section that outgrows it is reallocated.
        section.reserve(html.size() + html.size() / 64 + 160 + chapters[i].entry.size());
        section += "<section class=\"" + sectionClass(chapters[i]) + "\" id=\"" + chapterId(i) + "\" data-entry=\"";
        appendEscaped(section, chapters[i].entry);
        section += i == open ? "\" data-open=\"\">\n" : "\">\n";
        // `copied` is the end of the input already dealt with. Each visit appends the text up to
        // the value, then the new value, and skips the old one; the quotes are copied with the
        // surrounding text. The append after the scan brings the rest, or the whole chapter when
        // it has no ids or links.
        size_t copied = 0;
        forEachAttribute(html, [&](Attribute attribute, size_t valueStart, size_t valueEnd) {
            section.append(html, copied, valueStart - copied);
            const std::string_view value = std::string_view(html).substr(valueStart, valueEnd - valueStart);
            if (attribute == Attribute::id) {
                const auto it = plan.renamed[i].find(value);
                section += it == plan.renamed[i].end() ? value : std::string_view(it->second);
            } else {
                section += newHref(i, value);
            }
            copied = valueEnd;
        });
        section.append(html, copied, std::string::npos);
        section += "</section>\n";
    });
    return out;
}

std::string join(const std::vector<ChapterFragment>& chapters) {
    const std::vector<std::string> parts = sections(chapters);
    size_t size = 0;
    for (const std::string& section : parts) {
        size += section.size();
    }
    std::string out;
    out.reserve(size);
    for (const std::string& section : parts) {
        out += section;
    }
    return out;
}

RenderedBook render(const Book& book, bool keepLineBreaks, MarkdownRenderer::LocalAddresses addresses) {
    RenderedBook rendered;
    std::vector<ChapterFragment> chapters;
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            rendered.warnings.push_back(chapter.entry + ": " + chapter.problem);
            continue;
        }
        auto text = util::readTextFile(chapter.path);
        if (const auto* error = std::get_if<util::ReadError>(&text)) {
            rendered.warnings.push_back(chapter.entry + ": " + error->reason);
            continue;
        }
        const std::string& markdown = std::get<std::string>(text);
        const auto heading = firstHeading(markdown);
        // Chapters left out above take no number: with the second of three missing, the third
        // becomes "chapter-2". Links to the missing one keep their address.
        chapters.push_back(
            {chapter.entry,
             MarkdownRenderer::documentHTML(markdown, util::parentPath(chapter.path), keepLineBreaks, addresses),
             chapter.matter, heading && heading->startsPart});
    }
    rendered.html = join(chapters);
    return rendered;
}

} // namespace scrivlet::BookPage
