/*
 * Turns a book into HTML text, either whole for one file or split for print. `bodyOf` does the
 * shared work: it reads the chapters, renders their markdown, has the sections built, cleans each
 * one and gathers the contents from the headings found. `page` and `printParts` join those pieces
 * and wrap them in the template, while `write` puts the text of `page` on disk. Failures that end
 * the export go into the caller's `Result` as an error, and skipped chapters and pictures as
 * warnings. The vectors of chapters, sections and matters are matched by index, so they must stay
 * in step.
 */
#include "export/HtmlBook.h"

#include <algorithm>
#include <fstream>
#include <variant>

#include <glib.h>

#include "book/BookPage.h"
#include "book/ChapterHeading.h"
#include "export/BookFiles.h"
#include "export/XhtmlChapter.h"
#include "rendering/Escape.h"
#include "rendering/MarkdownRenderer.h"
#include "util/FileText.h"
#include "util/PageMedia.h"
#include "util/Paths.h"

namespace scrivlet::HtmlBook {

namespace {

struct Chapter {
    std::string entry;
    std::string title;
    // Decides where `printParts` splits the book, once copied into `Body::matters`.
    Matter matter = Matter::main;
    // Its headings of levels 1 and 2, with the ids the book page gave them.
    std::vector<XhtmlChapter::Heading> headings;
};

// The encoded text belongs to this function, so it is copied into the URL before being freed.
std::string dataURL(const PageMedia::File& file) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(file.bytes.data()), file.bytes.size());
    std::string url = "data:" + file.mimeType + ";base64,";
    url += encoded;
    g_free(encoded);
    return url;
}

// Both the id and the text are escaped, since heading text comes from the book and may hold
// characters such as `&` or `<`.
void appendLink(std::string& out, const std::string& id, const std::string& text) {
    out += "<a href=\"#";
    appendEscaped(out, id);
    out += "\">";
    appendEscaped(out, text);
    out += "</a>";
}

// The chapters' headings of levels 1 and 2, a level 2 heading under the level 1 before it in its
// chapter; a chapter without such headings by its title.
std::string contents(const std::vector<Chapter>& chapters) {
    std::string out = "<nav class=\"contents\" id=\"contents\">\n<h1>Contents</h1>\n<ol>\n";
    for (size_t i = 0; i < chapters.size(); ++i) {
        // The link counts from 1 over the chapters that could be read, not over the whole book: if
        // the second of three is left out, the third is linked as "chapter-2". The sections' ids
        // must be numbered the same way.
        if (chapters[i].headings.empty()) {
            out += "<li>";
            appendLink(out, "chapter-" + std::to_string(i + 1), chapters[i].title);
            out += "</li>\n";
            continue;
        }
        // These two flags record which tags are still open, so that the next heading or the
        // chapter's end can close them. Levels 1, 2, 2, 1 give an item, a nested list with two
        // items, then "</ol></li>" before the last item opens.
        bool open = false;    // an item of level 1 is open
        bool sublist = false; // and holds a list of level 2
        for (const XhtmlChapter::Heading& heading : chapters[i].headings) {
            // A level 2 heading that comes first in its chapter has no item to sit under, so it
            // opens a top-level item itself.
            if (heading.level == 1 || !open) {
                out += sublist ? "</ol></li>\n" : open ? "</li>\n" : "";
                out += "<li>";
                appendLink(out, heading.id, heading.text);
                open = true;
                sublist = false;
            } else {
                out += sublist ? "\n" : "\n<ol>\n";
                out += "<li>";
                appendLink(out, heading.id, heading.text);
                out += "</li>";
                sublist = true;
            }
        }
        // Closes what the chapter's last heading left open, so nesting never runs into the next
        // chapter.
        out += sublist ? "\n</ol></li>\n" : "</li>\n";
    }
    out += "</ol>\n</nav>\n";
    return out;
}

// The book's contents and its chapters' sections, cleaned, in order.
struct Body {
    std::string contents;
    std::vector<std::string> sections;
    // The matter of the section at the same index.
    std::vector<Matter> matters;
};

// Returns nothing only with `result.error` set: on cancellation, or when no chapter could be read.
// Warnings gathered before that stay in `result`.
std::optional<Body> bodyOf(const Book& book, const Options& options, Result& result) {
    std::vector<BookChapter> readable;
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            result.warnings.push_back(chapter.entry + ": " + chapter.problem + "; left out");
        } else {
            // Sorted out first so that the count given to `progress` covers just the chapters to
            // be tried. A chapter whose file then fails to read has already been counted.
            readable.push_back(chapter);
        }
    }
    std::vector<BookPage::ChapterFragment> fragments;
    std::vector<Chapter> chapters;
    for (size_t i = 0; i < readable.size(); ++i) {
        if (options.cancelled && options.cancelled()) {
            result.error = "cancelled";
            return std::nullopt;
        }
        if (options.progress) {
            options.progress(i + 1, readable.size(), readable[i].entry);
        }
        auto text = util::readTextFile(readable[i].path);
        if (const auto* error = std::get_if<util::ReadError>(&text)) {
            result.warnings.push_back(readable[i].entry + ": " + error->reason + "; left out");
            continue;
        }
        const std::string& markdown = std::get<std::string>(text);
        // Without a heading, the chapter is titled by its entry and starts no part.
        const auto heading = firstHeading(markdown);
        fragments.push_back({readable[i].entry,
                             MarkdownRenderer::documentHTML(markdown, util::parentPath(readable[i].path),
                                                            options.keepLineBreaks, MarkdownRenderer::LocalAddresses::file),
                             readable[i].matter, heading && heading->startsPart});
        // Pushed together with its fragment, and both are skipped on a read error, so the two
        // vectors keep the same indexes. The headings stay empty until the section is cleaned.
        chapters.push_back({readable[i].entry, heading ? heading->title : readable[i].entry, readable[i].matter, {}});
    }
    if (chapters.empty()) {
        result.error = "the book has no chapter that can be read";
        return std::nullopt;
    }

    // Falls back to the folder as given when no real path can be found.
    const std::string folder = util::realPath(book.folder).value_or(book.folder);
    XhtmlChapter::Rules rules;
    rules.epubTypes = false;
    rules.keepWritersNotes = options.keepWritersNotes;
    const std::string* entry = nullptr; // of the chapter being cleaned
    // Returning nothing leaves the picture out and adds a warning; otherwise the returned data URL
    // takes the place of the source. The lambda reads `entry` when called, so it must point at a
    // chapter before cleaning starts.
    rules.picture = [&](const std::string& source) -> std::optional<std::string> {
        // Only the book's own pictures, inside the file: opening it fetches nothing.
        auto located = BookFiles::locatePicture(source, folder, *entry);
        if (auto* leftOut = std::get_if<BookFiles::LeftOut>(&located)) {
            result.warnings.push_back(std::move(leftOut->warning));
            return std::nullopt;
        }
        const auto file = PageMedia::read(std::get<std::string>(located), {folder}, {PageMedia::Kind::picture});
        if (!file) {
            result.warnings.push_back(*entry + ": " + std::get<std::string>(located) + " is not a picture; left out");
            return std::nullopt;
        }
        return dataURL(*file);
    };
    // Each chapter's section is cleaned on its own: a chapter's stray end tags stay in it, and
    // only one chapter's tree is held at a time.
    Body body;
    body.sections = BookPage::sections(fragments);
    fragments.clear();
    for (size_t i = 0; i < body.sections.size(); ++i) {
        // Set before `fragment` runs, because the picture rule dereferences it.
        entry = &chapters[i].entry;
        XhtmlChapter::Document cleaned = XhtmlChapter::fragment(body.sections[i], rules);
        body.sections[i] = std::move(cleaned.xhtml);
        chapters[i].headings = std::move(cleaned.headings);
        body.matters.push_back(chapters[i].matter);
    }
    // Has to follow the loop: the headings it lists are known only after cleaning.
    body.contents = contents(chapters);
    return body;
}

// `out` with sections `from` to `to` appended, each let go once appended: a long book is held twice
// at most.
std::string withSections(std::string out, std::vector<std::string>& sections, size_t from, size_t to) {
    size_t size = out.size();
    for (size_t i = from; i < to; ++i) {
        size += sections[i].size();
    }
    // Reserving the full size once avoids regrowth, which would copy the text gathered so far into
    // ever larger buffers.
    out.reserve(size);
    for (size_t i = from; i < to; ++i) {
        out += sections[i];
        // Swapping with an empty string gives the memory back, where `clear` may keep the
        // capacity.
        std::string().swap(sections[i]);
    }
    return out;
}

} // namespace

std::optional<std::string> page(const Book& book, const Metadata& metadata, const Options& options, Result& result) {
    auto body = bodyOf(book, options, result);
    if (!body) {
        return std::nullopt;
    }
    // The contents are the starting text, so they come before the first section.
    const std::string content = withSections(std::move(body->contents), body->sections, 0, body->sections.size());
    return PreviewTemplate::bookPage(options.look, metadata.title, metadata.language, content);
}

std::optional<std::vector<PrintPart>> printParts(const Book& book, const Metadata& metadata, const Options& options,
                                                 Result& result) {
    auto body = bodyOf(book, options, result);
    if (!body) {
        return std::nullopt;
    }
    const auto& matters = body->matters;
    // Index of the first chapter that isn't front matter. With front, front, main, main it is 2:
    // sections 0 and 1 go in the first part, 2 and 3 in the second. Front matter placed after that
    // point stays in the second part.
    const size_t main = static_cast<size_t>(
        std::find_if(matters.begin(), matters.end(), [](Matter matter) { return matter != Matter::front; }) -
        matters.begin());
    const auto pageOf = [&](const std::string& content) {
        return PreviewTemplate::bookPage(options.look, metadata.title, metadata.language, content);
    };
    // Nothing to split when the book has no front matter or consists of nothing else. Either way
    // the single part is not marked as front matter.
    if (main == 0 || main == matters.size()) {
        return std::vector<PrintPart>{
            {pageOf(withSections(std::move(body->contents), body->sections, 0, matters.size())), false}};
    }
    std::vector<PrintPart> parts;
    parts.push_back({pageOf(withSections(std::move(body->contents), body->sections, 0, main)), true});
    // Every chapter starts a page, but the first of a part starts it already: no blank page before it.
    std::string rest = withSections({}, body->sections, main, matters.size());
    constexpr std::string_view section = "<section ";
    if (rest.starts_with(section)) {
        // The style goes right after the tag's name, so only the first section of this part is
        // changed; later ones keep their page breaks. An inline style outranks ordinary stylesheet
        // rules.
        rest.insert(section.size(), "style=\"break-before: auto; page-break-before: auto\" ");
    }
    parts.push_back({pageOf(rest), false});
    return parts;
}

Result write(const Book& book, const Metadata& metadata, const std::string& destination, const Options& options) {
    Result result;
    std::string error;
    // Started before any chapter is rendered, so a destination that can't be used is reported
    // without that work.
    auto replacement = BookFiles::Replacement::begin(destination, error);
    if (!replacement) {
        result.error = error;
        return result;
    }
    const auto text = page(book, metadata, options, result);
    if (!text) {
        return result;
    }
    {
        std::ofstream out(replacement->temporary(), std::ios::binary | std::ios::trunc);
        out.write(text->data(), static_cast<std::streamsize>(text->size()));
        // Closed before the check because closing flushes the buffer, and a full disk may show
        // only then.
        out.close();
        if (!out) {
            result.error = "can't write " + destination + ": " + g_strerror(errno);
            return result;
        }
    }
    // A last chance to cancel, after the text is written but before `commit` puts it in place of
    // the destination.
    if (options.cancelled && options.cancelled()) {
        result.error = "cancelled";
        return result;
    }
    if (auto failed = replacement->commit()) {
        result.error = *failed;
    }
    return result;
}

} // namespace scrivlet::HtmlBook
