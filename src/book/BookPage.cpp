#include "book/BookPage.h"

#include <map>
#include <set>
#include <string_view>
#include <variant>

#include "book/ChapterHeading.h"
#include "rendering/Escape.h"
#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet::BookPage {

namespace {

constexpr std::string_view idAttribute = " id=\"";
constexpr std::string_view hrefAttribute = " href=\"";

std::string chapterId(size_t index) { return "chapter-" + std::to_string(index + 1); }

bool isFootnoteId(std::string_view id) { return id.starts_with("fn-") || id.starts_with("fnref-"); }

// Calls `visit` with the value of every `attribute` in `html` and replaces it by what it returns.
template <typename Visit> std::string rewriteAttribute(const std::string& html, std::string_view attribute, Visit visit) {
    std::string out;
    out.reserve(html.size());
    size_t at = 0;
    while (true) {
        const size_t found = html.find(attribute, at);
        if (found == std::string::npos) {
            break;
        }
        const size_t valueStart = found + attribute.size();
        const size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos) {
            break;
        }
        out.append(html, at, valueStart - at);
        out += visit(std::string_view(html).substr(valueStart, valueEnd - valueStart));
        at = valueEnd;
    }
    out.append(html, at, std::string::npos);
    return out;
}

} // namespace

std::vector<std::string> idsIn(const std::string& html);

namespace {

// The ids of each chapter, old to new, and the book's ids in the order they first appear.
struct IdPlan {
    std::vector<std::map<std::string, std::string, std::less<>>> renamed;
    std::map<std::string, std::string, std::less<>> firstUse;
};

IdPlan planIds(const std::vector<ChapterFragment>& chapters) {
    IdPlan plan;
    std::set<std::string, std::less<>> taken;
    for (size_t i = 0; i < chapters.size(); ++i) {
        taken.insert(chapterId(i));
    }
    plan.renamed.resize(chapters.size());
    for (size_t i = 0; i < chapters.size(); ++i) {
        auto& renamed = plan.renamed[i];
        for (const std::string& id : idsIn(chapters[i].html)) {
            if (renamed.contains(id)) {
                continue;
            }
            std::string fresh = isFootnoteId(id) ? "c" + std::to_string(i + 1) + "-" + std::string(id) : std::string(id);
            for (int n = 1; taken.contains(fresh); ++n) {
                fresh = std::string(id) + "-" + std::to_string(i + 1) + (n > 1 ? "-" + std::to_string(n) : "");
            }
            taken.insert(fresh);
            renamed.emplace(id, fresh);
            if (!isFootnoteId(id)) {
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
    return colon != std::string_view::npos && address.find_first_of("/?#") > colon;
}

std::vector<std::string> idsIn(const std::string& html) {
    // As rewriteAttribute finds them, without copying the fragment.
    std::vector<std::string> ids;
    for (size_t at = html.find(idAttribute); at != std::string::npos; at = html.find(idAttribute, at)) {
        const size_t valueStart = at + idAttribute.size();
        const size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos) {
            break;
        }
        ids.emplace_back(html, valueStart, valueEnd - valueStart);
        at = valueEnd;
    }
    return ids;
}

std::optional<size_t> linkedChapter(std::string_view path, const std::string& fromEntry,
                                    const std::vector<std::string>& entries) {
    const auto decoded = util::percentDecode(path);
    if (!decoded || decoded->empty() || decoded->front() == '/') {
        return std::nullopt;
    }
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
    const IdPlan plan = planIds(chapters);
    std::vector<std::string> entries;
    for (const ChapterFragment& chapter : chapters) {
        entries.push_back(chapter.entry);
    }
    std::vector<std::string> out;
    out.reserve(chapters.size());
    for (size_t i = 0; i < chapters.size(); ++i) {
        const auto& renamed = plan.renamed[i];
        auto idIn = [&](const std::map<std::string, std::string, std::less<>>& ids,
                        std::string_view id) -> std::optional<std::string> {
            const auto it = ids.find(id);
            return it == ids.end() ? std::nullopt : std::optional(it->second);
        };
        std::string html = rewriteAttribute(chapters[i].html, idAttribute, [&](std::string_view id) {
            return idIn(renamed, id).value_or(std::string(id));
        });
        html = rewriteAttribute(html, hrefAttribute, [&](std::string_view href) {
            const size_t hash = href.find('#');
            const std::string_view path = href.substr(0, hash);
            const std::string fragment = hash == std::string_view::npos ? "" : unescapeAmpersands(href.substr(hash + 1));
            if (path.empty()) {
                // Within the page: this chapter's id, else the book's.
                const auto id = idIn(renamed, fragment);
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
            return "#" + escape(book.value_or(chapterId(*target)));
        });
        std::string section;
        section.reserve(html.size() + 160 + chapters[i].entry.size());
        section += "<section class=\"" + sectionClass(chapters[i]) + "\" id=\"" + chapterId(i) + "\" data-entry=\"";
        appendEscaped(section, chapters[i].entry);
        section += i == open ? "\" data-open=\"\">\n" : "\">\n";
        section += html;
        section += "</section>\n";
        out.push_back(std::move(section));
    }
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
        chapters.push_back(
            {chapter.entry,
             MarkdownRenderer::documentHTML(markdown, util::parentPath(chapter.path), keepLineBreaks, addresses),
             chapter.matter, heading && heading->startsPart});
    }
    rendered.html = join(chapters);
    return rendered;
}

} // namespace scrivlet::BookPage
