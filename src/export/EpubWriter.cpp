/*
 * Builds an EPUB 3 file from a book's chapters. `write` first reads and renders every usable
 * chapter, since a link may lead to a later one and needs its ids; a second pass makes the XHTML,
 * resolving links and collecting pictures on the way. The navigation and package documents come
 * after that, because they list the headings and pictures found. Everything goes into a zip at a
 * temporary path, which replaces the destination once it is closed. Chapter indexes tie the parts
 * together: file names, manifest ids and link targets are all derived from them.
 */
#include "export/EpubWriter.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <variant>

#include <glib.h>
#include <libxml/tree.h>
#include <zip.h>

#include "book/BookPage.h"
#include "book/ChapterHeading.h"
#include "export/BookFiles.h"
#include "export/BookFonts.h"
#include "export/SvgPicture.h"
#include "export/XhtmlChapter.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/Markua.h"
#include "util/FileText.h"
#include "util/PageMedia.h"
#include "util/Paths.h"

namespace scrivlet::EpubWriter {

namespace {

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
// libxml2 takes its UTF-8 as unsigned bytes. The result points into the argument, so it lasts no
// longer than that; the tree functions used here copy it.
const xmlChar* x(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const xmlChar* x(const std::string& text) { return x(text.c_str()); }

// `write` puts this first in book.css, so the blurb colours and the chosen font that follow win
// over the defaults here.
constexpr const char* styleSheet = R"(body { font-family: serif; line-height: 1.5; margin: 0 5%; color: #222; }
h1, h2, h3 { line-height: 1.25; page-break-after: avoid; break-after: avoid; }
body.part h1 { text-align: center; margin-top: 30%; }
p { margin: 0 0 0.8em; }
blockquote, aside.blurb { margin: 1em 0; padding: 0 1em; border-left: 3px solid #b8b0a3; }
figure { margin: 1em 0; text-align: center; }
figure img, p img { max-width: 100%; }
figcaption { font-size: 0.9em; font-style: italic; }
pre { white-space: pre-wrap; font-family: monospace; font-size: 0.85em; background: #f4f1ea; padding: 0.6em; }
code { font-family: monospace; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #cfc8bb; padding: 0.2em 0.5em; }
ul.tasks { list-style: none; padding-left: 1em; }
div.pagebreak { page-break-after: always; break-after: page; }
section.footnotes { font-size: 0.9em; margin-top: 2em; }
)";

// Each kind of blurb's rule in its own colour, as the editor and the preview show it.
std::string blurbRules() {
    // "aside.x" weighs as much as the style sheet's "aside.blurb", so these rules work only when
    // they come after it.
    std::string rules;
    for (const Markua::BlurbKind& kind : Markua::blurbKinds()) {
        if (const auto color = Markua::cssColor(kind)) {
            rules += "aside." + std::string(kind.cssClass) + " { border-left-color: " + *color + "; }\n";
        }
    }
    return rules;
}

// "007" for 7: file names that sort in reading order.
std::string numbered(size_t number) {
    // The size is tested first because 3 - size is unsigned and would wrap for four digits; 1000
    // is written as it is.
    std::string digits = std::to_string(number);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// Index 0 is "chapter-001.xhtml". The links, the contents, the manifest and the archive all take
// the name from here, so they agree.
std::string chapterFile(size_t index) { return "chapter-" + numbered(index + 1) + ".xhtml"; }

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The "Z" in the stamp means UTC, so local time would be wrong here. The result has 20
    // characters and fits the buffer.
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return stamp;
}

std::string serialize(xmlDoc* doc) {
    // libxml2 allocates the output; it is copied into a string and then given back with xmlFree,
    // as its own allocator requires.
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    std::string out(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    xmlFree(memory);
    return out;
}

std::string containerXml() {
    DocPtr doc(xmlNewDoc(x("1.0")), &xmlFreeDoc);
    xmlNode* container = xmlNewDocNode(doc.get(), nullptr, x("container"), nullptr);
    xmlDocSetRootElement(doc.get(), container);
    // A namespace is declared on an element, so the element is made first and then put in it; the
    // children take it from `container->ns`.
    xmlSetNs(container, xmlNewNs(container, x("urn:oasis:names:tc:opendocument:xmlns:container"), nullptr));
    xmlNewProp(container, x("version"), x("1.0"));
    xmlNode* rootfiles = xmlNewChild(container, container->ns, x("rootfiles"), nullptr);
    xmlNode* rootfile = xmlNewChild(rootfiles, container->ns, x("rootfile"), nullptr);
    // The reading system finds the package by this path, so it must be the name under which
    // `write` adds package.opf.
    xmlNewProp(rootfile, x("full-path"), x("OEBPS/package.opf"));
    xmlNewProp(rootfile, x("media-type"), x("application/oebps-package+xml"));
    return serialize(doc.get());
}

// The pictures every reading system shows (EPUB's core media types). WebP is not one of them.
bool isBookPicture(std::string_view mediaType) {
    return mediaType == "image/png" || mediaType == "image/jpeg" || mediaType == "image/gif" ||
           mediaType == "image/svg+xml";
}

// Whatever is not one of the first three types is taken for a GIF, so the type must have passed
// `isBookPicture` before.
std::string extensionFor(const std::string& mediaType) {
    return mediaType == "image/png"       ? ".png"
           : mediaType == "image/jpeg"    ? ".jpg"
           : mediaType == "image/svg+xml" ? ".svg"
                                          : ".gif";
}

struct Picture {
    // Relative to OEBPS: the manifest uses it as it stands, and `write` puts "OEBPS/" before it
    // for the archive.
    std::string file;      // inside the book, "images/picture-001.png"
    std::string mediaType; // as its bytes say
    std::string bytes;
};

// The pictures of the book, each taken once from inside the book's folder.
class Pictures {
public:
    // `locatePicture` compares this folder with a picture's real path, so links in it are resolved
    // first; a folder that can't be resolved is used as given.
    explicit Pictures(const std::string& folder) : folder_(util::realPath(folder).value_or(folder)) {}

    // Returns the picture's address as a chapter sees it, or none with a warning added. The
    // picture's bytes are kept in `pictures` until the archive is written.
    std::optional<std::string> take(const std::string& source, const std::string& entry,
                                    std::vector<std::string>& warnings) {
        auto located = BookFiles::locatePicture(source, folder_, entry);
        if (auto* leftOut = std::get_if<BookFiles::LeftOut>(&located)) {
            warnings.push_back(std::move(leftOut->warning));
            return std::nullopt;
        }
        const std::string& real = std::get<std::string>(located);
        // The key is the real path, so two addresses that lead to the same file share one copy. A
        // picture that was left out is not remembered, and its next use warns again.
        if (auto known = taken_.find(real); known != taken_.end()) {
            return known->second;
        }
        // Only a picture whose bytes say so, from inside the book's folder, links resolved.
        auto read = PageMedia::read(real, {folder_}, {PageMedia::Kind::picture});
        // Tested before the general case so that WebP, which is a picture, gets a warning that
        // says why it is missing.
        if (read && read->mimeType == "image/webp") {
            warnings.push_back(entry + ": " + real + " is a WebP picture, which not every e-book reader shows; left out");
            return std::nullopt;
        }
        if (!read || !isBookPicture(read->mimeType)) {
            warnings.push_back(entry + ": " + real + " is not a PNG, JPEG, GIF or SVG picture; left out");
            return std::nullopt;
        }
        if (read->mimeType == "image/svg+xml") {
            // The book carries the bytes `sanitized` returns, not the file's own; when it returns
            // none, the picture is left out.
            auto safe = SvgPicture::sanitized(read->bytes);
            if (!safe) {
                warnings.push_back(entry + ": " + real + " is not an SVG picture a book can carry; left out");
                return std::nullopt;
            }
            read->bytes = std::move(*safe);
        }
        const std::string mediaType = read->mimeType;
        // The number counts the pictures kept, not those asked for: after two kept and one left
        // out, the next is "images/picture-003" and its extension.
        const std::string file = "images/picture-" + numbered(pictures.size() + 1) + extensionFor(mediaType);
        pictures.push_back({file, mediaType, std::move(read->bytes)});
        // Chapters lie in "text/" and pictures in "images/" beside it, so the address goes up one
        // folder first.
        taken_.emplace(real, "../" + file);
        return "../" + file;
    }

    // In the order of first use. The manifest numbers its picture ids by this order, and `write`
    // moves the bytes out at the end.
    std::vector<Picture> pictures;

private:
    std::string folder_;
    // From a picture's real path to the address `take` returned for it.
    std::map<std::string, std::string> taken_;
};

// A chapter on its way into the book: `write` fills all but `document` in its first pass, and
// makes `document` from `fragment` in the second.
struct Chapter {
    std::string entry;
    std::string fragment;
    Matter matter = Matter::main;
    bool startsPart = false;
    std::string title;
    // The ids found in `fragment`, against which `bookLink` checks the fragment of a link.
    std::vector<std::string> ids;
    XhtmlChapter::Document document;
};

// Where a link of chapter `index` leads inside the book; an empty address for a file the book
// does not hold.
std::string bookLink(const std::string& href, size_t index, const std::vector<Chapter>& chapters,
                     const std::vector<std::string>& entries) {
    // An address with a scheme, such as "https:", leads out of the book and stays as it is.
    if (BookPage::hasScheme(href)) {
        return href;
    }
    const size_t hash = href.find('#');
    // "two.md#end" gives the path "two.md" and the fragment "end"; without a "#" the whole address
    // is the path.
    const std::string path = href.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : href.substr(hash + 1);
    auto holds = [&](size_t chapter) {
        const auto& ids = chapters[chapter].ids;
        return std::find(ids.begin(), ids.end(), fragment) != ids.end();
    };
    if (path.empty()) {
        // The chapter's own ids come first, so an id that several chapters use leads to the
        // nearest place. Only then are the others searched, in reading order; an id found nowhere
        // leaves the link unchanged.
        if (holds(index)) {
            return href;
        }
        for (size_t other = 0; other < chapters.size(); ++other) {
            if (holds(other)) {
                return chapterFile(other) + "#" + fragment;
            }
        }
        return href;
    }
    // The result is used as an index into `chapters`, so `entries` must hold the same chapters in
    // the same order.
    const auto target = BookPage::linkedChapter(path, chapters[index].entry, entries);
    if (!target) {
        return "";
    }
    // An id the target does not hold is dropped, and the link leads to the chapter's start:
    // "two.md#gone" becomes "chapter-002.xhtml" if two.md is the second chapter.
    return fragment.empty() || !holds(*target) ? chapterFile(*target) : chapterFile(*target) + "#" + fragment;
}

// Makes the contents page with two lists: the table of contents from the chapters' headings, and
// the landmarks. It reads `document.headings`, so the chapters must have been converted before.
std::string navigationDocument(const std::vector<Chapter>& chapters, const Metadata& metadata) {
    DocPtr doc(xmlNewDoc(x("1.0")), &xmlFreeDoc);
    // Without public and system ids this comes out as the plain "<!DOCTYPE html>".
    xmlCreateIntSubset(doc.get(), x("html"), nullptr, nullptr);
    xmlNode* html = xmlNewDocNode(doc.get(), nullptr, x("html"), nullptr);
    xmlDocSetRootElement(doc.get(), html);
    xmlSetNs(html, xmlNewNs(html, x("http://www.w3.org/1999/xhtml"), nullptr));
    xmlNs* epub = xmlNewNs(html, x("http://www.idpf.org/2007/ops"), x("epub"));
    xmlNewProp(html, x("lang"), x(metadata.language));
    xmlNewProp(html, x("xml:lang"), x(metadata.language));
    xmlNode* head = xmlNewChild(html, html->ns, x("head"), nullptr);
    xmlNewProp(xmlNewChild(head, html->ns, x("meta"), nullptr), x("charset"), x("utf-8"));
    // xmlNewTextChild escapes the text, where xmlNewChild would read an "&" in a title as the
    // start of an entity.
    xmlNewTextChild(head, html->ns, x("title"), x(metadata.title));
    xmlNode* body = xmlNewChild(html, html->ns, x("body"), nullptr);

    xmlNode* toc = xmlNewChild(body, html->ns, x("nav"), nullptr);
    xmlNewNsProp(toc, epub, x("type"), x("toc"));
    xmlNewProp(toc, x("id"), x("toc"));
    xmlNewTextChild(toc, html->ns, x("h1"), x("Contents"));
    xmlNode* list = xmlNewChild(toc, html->ns, x("ol"), nullptr);
    // Returns the list item and not its link, so that a sublist can be put inside it; the link is
    // the item's first child.
    auto addItem = [&](xmlNode* parent, const std::string& href, const std::string& text) {
        xmlNode* item = xmlNewChild(parent, html->ns, x("li"), nullptr);
        xmlNewProp(xmlNewTextChild(item, html->ns, x("a"), x(text)), x("href"), x(href));
        return item;
    };
    for (size_t i = 0; i < chapters.size(); ++i) {
        const auto& headings = chapters[i].document.headings;
        // A chapter without headings still gets its line, under the title found when it was read.
        if (headings.empty()) {
            addItem(list, chapterFile(i), chapters[i].title);
            continue;
        }
        xmlNode* top = nullptr;
        xmlNode* sublist = nullptr;
        for (size_t h = 0; h < headings.size(); ++h) {
            // The first heading stands for the chapter, so its link leads to the top of the file;
            // the later ones lead to their ids.
            const std::string href = chapterFile(i) + (h == 0 ? "" : "#" + headings[h].id);
            // The contents have two levels. A level 1 heading, or the chapter's first whatever its
            // level, starts an item; all others go flat beneath it. Levels 2, 3, 1, 2 give two
            // items with one line under each.
            if (headings[h].level == 1 || !top) {
                top = addItem(list, href, headings[h].text);
                // Without this, the headings after a new item would be added to the list of the
                // item before.
                sublist = nullptr;
            } else {
                // The list is made when its first line comes, because an empty "ol" is not valid
                // in a navigation document.
                if (!sublist) {
                    sublist = xmlNewChild(top, html->ns, x("ol"), nullptr);
                }
                addItem(sublist, href, headings[h].text);
            }
        }
    }

    xmlNode* landmarks = xmlNewChild(body, html->ns, x("nav"), nullptr);
    xmlNewNsProp(landmarks, epub, x("type"), x("landmarks"));
    // The list is there for the reading system, not to be shown on the contents page.
    xmlNewProp(landmarks, x("hidden"), x("hidden"));
    xmlNewTextChild(landmarks, html->ns, x("h2"), x("Landmarks"));
    xmlNode* marks = xmlNewChild(landmarks, html->ns, x("ol"), nullptr);
    xmlNode* contents = addItem(marks, "nav.xhtml#toc", "Contents");
    // The landmark's type belongs on the "a" element, which is the item's only child.
    xmlNewNsProp(contents->children, epub, x("type"), x("toc"));
    for (size_t i = 0; i < chapters.size(); ++i) {
        // Only the first chapter of the main matter is marked as the start; a book without one
        // gets no such mark.
        if (chapters[i].matter == Matter::main) {
            xmlNode* start = addItem(marks, chapterFile(i), "Start of the book");
            xmlNewNsProp(start->children, epub, x("type"), x("bodymatter"));
            break;
        }
    }
    return serialize(doc.get());
}

// Lists everything in the book and its reading order. All chapters must have been converted
// before, or `pictures` would lack those still to be taken.
std::string packageDocument(const Book& book, const std::vector<Chapter>& chapters, const Pictures& pictures,
                            const std::vector<BookFonts::Font>& fonts, const Metadata& metadata) {
    DocPtr doc(xmlNewDoc(x("1.0")), &xmlFreeDoc);
    xmlNode* package = xmlNewDocNode(doc.get(), nullptr, x("package"), nullptr);
    xmlDocSetRootElement(doc.get(), package);
    xmlSetNs(package, xmlNewNs(package, x("http://www.idpf.org/2007/opf"), nullptr));
    xmlNewProp(package, x("version"), x("3.0"));
    // Names the id of the element that holds the book's identifier, so it must match the "book-id"
    // set on dc:identifier below.
    xmlNewProp(package, x("unique-identifier"), x("book-id"));
    xmlNewProp(package, x("xml:lang"), x(metadata.language));
    xmlNode* meta = xmlNewChild(package, package->ns, x("metadata"), nullptr);
    xmlNs* dc = xmlNewNs(meta, x("http://purl.org/dc/elements/1.1/"), x("dc"));
    xmlNewProp(xmlNewTextChild(meta, dc, x("identifier"), x(identifierFor(book))), x("id"), x("book-id"));
    xmlNewTextChild(meta, dc, x("title"), x(metadata.title));
    if (!metadata.author.empty()) {
        xmlNewTextChild(meta, dc, x("creator"), x(metadata.author));
    }
    xmlNewTextChild(meta, dc, x("language"), x(metadata.language));
    // The time changes with each export while the identifier stays, which lets a reading system
    // tell a newer copy of the same book.
    xmlNewProp(xmlNewTextChild(meta, package->ns, x("meta"), x(utcStamp())), x("property"), x("dcterms:modified"));

    xmlNode* manifest = xmlNewChild(package, package->ns, x("manifest"), nullptr);
    // `href` is relative to the package file in OEBPS: "text/nav.xhtml" here is
    // "OEBPS/text/nav.xhtml" in the archive.
    auto item = [&](const std::string& id, const std::string& href, const std::string& type) {
        xmlNode* node = xmlNewChild(manifest, package->ns, x("item"), nullptr);
        xmlNewProp(node, x("id"), x(id));
        xmlNewProp(node, x("href"), x(href));
        xmlNewProp(node, x("media-type"), x(type));
        return node;
    };
    xmlNewProp(item("nav", "text/nav.xhtml", "application/xhtml+xml"), x("properties"), x("nav"));
    item("style", "style/book.css", "text/css");
    for (size_t i = 0; i < chapters.size(); ++i) {
        // The letter is needed because an XML id can't begin with a digit. The spine below builds
        // the same ids, so the two must change together.
        item("c" + std::to_string(i + 1), "text/" + chapterFile(i), "application/xhtml+xml");
    }
    for (size_t i = 0; i < pictures.pictures.size(); ++i) {
        item("p" + std::to_string(i + 1), pictures.pictures[i].file, pictures.pictures[i].mediaType);
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        item("f" + std::to_string(i + 1), "fonts/" + fonts[i].file, fonts[i].mediaType);
    }
    xmlNode* spine = xmlNewChild(package, package->ns, x("spine"), nullptr);
    // The contents page is read where the reader asks for it, not in the flow of the text.
    xmlNode* contents = xmlNewChild(spine, package->ns, x("itemref"), nullptr);
    xmlNewProp(contents, x("idref"), x("nav"));
    xmlNewProp(contents, x("linear"), x("no"));
    // The order of these references is the order in which the book is read.
    for (size_t i = 0; i < chapters.size(); ++i) {
        xmlNewProp(xmlNewChild(spine, package->ns, x("itemref"), nullptr), x("idref"), x("c" + std::to_string(i + 1)));
    }
    return serialize(doc.get());
}

// The zip container: "mimetype" first and stored, everything else compressed.
class Container {
public:
    // On failure `zip_` stays null, so `opened` must be asked before anything is added. An
    // existing file at the path is treated as empty.
    explicit Container(const std::string& path) {
        int error = 0;
        zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    ~Container() {
        // Reached with an archive still open when `close` was not called or failed; what was added
        // is then dropped.
        if (zip_) {
            zip_discard(zip_);
        }
    }
    bool opened() const { return zip_ != nullptr; }

    bool add(const std::string& name, std::string content, bool stored = false) {
        // libzip reads the buffer when the archive is closed, so the content has to live until
        // then. A deque leaves its elements in place as it grows; a vector would move them, and
        // the short strings' bytes with them.
        const std::string& kept = contents_.emplace_back(std::move(content));
        zip_source_t* source = zip_source_buffer(zip_, kept.data(), kept.size(), 0);
        if (!source) {
            return false;
        }
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful zip_file_add hands the source to the archive; after a failed one it
            // still belongs to the caller.
            zip_source_free(source);
            return false;
        }
        return zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                        stored ? 0 : 9) == 0;
    }

    // Why the archive could not be finished; none once it is on disk.
    std::optional<std::string> close() {
        // A failed zip_close leaves the archive open, so its message can still be read and the
        // destructor discards it. After success the handle is gone and must be cleared.
        if (zip_close(zip_) != 0) {
            std::string why = zip_strerror(zip_);
            return why;
        }
        zip_ = nullptr;
        return std::nullopt;
    }

private:
    zip_t* zip_ = nullptr;
    std::deque<std::string> contents_;
};

} // namespace

Metadata defaultMetadata(const Book& book) {
    Metadata metadata;
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            continue;
        }
        auto text = util::readTextFile(chapter.path);
        if (const auto* markdown = std::get_if<std::string>(&text)) {
            if (auto heading = firstHeading(*markdown)) {
                metadata.title = heading->title;
            }
        }
        // Only the first present chapter is asked for a title. If it can't be read or has no
        // heading, the folder's name is used, not a later chapter's heading.
        break;
    }
    if (metadata.title.empty()) {
        metadata.title = std::string(util::lastComponent(book.folder));
    }
    const char* name = g_get_real_name();
    // GLib answers "Unknown" when it can't find the user's name, and that should not be printed as
    // the author.
    metadata.author = name && std::string_view(name) != "Unknown" ? name : "";
    for (const char* const* language = g_get_language_names(); *language; ++language) {
        std::string tag = *language;
        // "de_DE.UTF-8" becomes "de_DE" and then "de-DE", the form a language tag has in XML. "C"
        // and "POSIX" name no language; if nothing else is listed, the language stays as
        // `Metadata` sets it.
        tag = tag.substr(0, tag.find_first_of(".@"));
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (!tag.empty() && tag != "C" && tag != "POSIX") {
            metadata.language = tag;
            break;
        }
    }
    return metadata;
}

// The identifier depends on the folder's real path alone: exporting again gives the same one, and
// a moved or renamed folder gives another.
std::string identifierFor(const Book& book) {
    const std::string key = "scrivlet book " + util::realPath(book.folder).value_or(book.folder);
    gchar* sha1 = g_compute_checksum_for_string(G_CHECKSUM_SHA1, key.c_str(), static_cast<gssize>(key.size()));
    std::string hex(sha1);
    g_free(sha1);
    // A name-based UUID (version 5) from the first 128 bits.
    hex[12] = '5';
    // The digit's upper two bits become binary 10, as the UUID variant asks, and its lower two are
    // kept: "f" is 15, 15 & 3 is 3, which gives "b"; "4" gives "8".
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
    return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20, 12);
}

// A chapter or picture that can't be used adds a warning and the export goes on; an error ends it.
// The destination is touched only by the `commit` at the end, so every earlier return leaves it as
// it was.
Result write(const Book& book, const Metadata& metadata, const std::string& destination, const Options& options) {
    Result result;
    std::vector<Chapter> chapters;
    std::vector<std::string> entries;
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            result.warnings.push_back(chapter.entry + ": " + chapter.problem + "; left out");
            continue;
        }
        auto text = util::readTextFile(chapter.path);
        if (const auto* error = std::get_if<util::ReadError>(&text)) {
            result.warnings.push_back(chapter.entry + ": " + error->reason + "; left out");
            continue;
        }
        const std::string& markdown = std::get<std::string>(text);
        const auto heading = firstHeading(markdown);
        // The title falls back to the entry when there is no heading. The last two fields start
        // empty: `ids` is filled just below, `document` in the second pass.
        Chapter rendered{chapter.entry,
                         MarkdownRenderer::documentHTML(markdown, util::parentPath(chapter.path), false,
                                                        MarkdownRenderer::LocalAddresses::file),
                         chapter.matter,
                         heading && heading->startsPart,
                         heading ? heading->title : chapter.entry,
                         {},
                         {}};
        rendered.ids = BookPage::idsIn(rendered.fragment);
        chapters.push_back(std::move(rendered));
        // Added together with the chapter, so that both lists keep the same indexes even when
        // chapters are left out.
        entries.push_back(chapter.entry);
    }
    if (chapters.empty()) {
        result.error = "the book has no chapter that can be read";
        return result;
    }

    Pictures pictures(book.folder);
    for (size_t i = 0; i < chapters.size(); ++i) {
        // Both callbacks are optional, so each is tested before it is called. No temporary file
        // exists yet at this point.
        if (options.cancelled && options.cancelled()) {
            result.error = "cancelled";
            return result;
        }
        if (options.progress) {
            options.progress(i + 1, chapters.size(), chapters[i].entry);
        }
        XhtmlChapter::Rules rules;
        rules.title = chapters[i].title;
        rules.language = metadata.language;
        // Relative to "text/", where the chapter will lie.
        rules.styleSheet = "../style/book.css";
        rules.bodyType = chapters[i].matter == Matter::front  ? "frontmatter"
                         : chapters[i].matter == Matter::back ? "backmatter"
                                                              : "bodymatter";
        rules.startsPart = chapters[i].startsPart;
        rules.keepWritersNotes = options.keepWritersNotes;
        // Both callbacks refer to `i` and to local variables of this function, so they may be used
        // only during the `make` call below.
        rules.picture = [&](const std::string& source) {
            return pictures.take(source, chapters[i].entry, result.warnings);
        };
        rules.link = [&](const std::string& href) { return bookLink(href, i, chapters, entries); };
        chapters[i].document = XhtmlChapter::make(chapters[i].fragment, rules);
        // The fragment has served its purpose; links from later chapters need just `ids`.
        chapters[i].fragment.clear();
    }

    BookFonts::Embedded fonts;
    if (options.family) {
        fonts = BookFonts::forBook(*options.family, "../fonts/");
    }
    std::string error;
    auto replacement = BookFiles::Replacement::begin(destination, error);
    if (!replacement) {
        result.error = error;
        return result;
    }
    {
        // The block closes the archive's scope before the commit. On an early return the container
        // goes first and discards the archive, then `replacement` removes its file.
        Container container(replacement->temporary());
        if (!container.opened()) {
            result.error = "can't write in " + util::parentPath(replacement->temporary());
            return result;
        }
        // The EPUB container format wants "mimetype" as the first entry, uncompressed, so this
        // call must stay in front. The chain stops at the first failure.
        bool added = container.add("mimetype", "application/epub+zip", true) &&
                     container.add("META-INF/container.xml", containerXml()) &&
                     container.add("OEBPS/package.opf", packageDocument(book, chapters, pictures, fonts.fonts, metadata)) &&
                     container.add("OEBPS/text/nav.xhtml", navigationDocument(chapters, metadata)) &&
                     container.add("OEBPS/style/book.css", styleSheet + blurbRules() + fonts.css);
        for (size_t i = 0; added && i < chapters.size(); ++i) {
            added = container.add("OEBPS/text/" + chapterFile(i), std::move(chapters[i].document.xhtml));
        }
        // Once something has failed, `added` stays false and `add` is not called again.
        for (Picture& picture : pictures.pictures) {
            added = added && container.add("OEBPS/" + picture.file, std::move(picture.bytes));
        }
        for (BookFonts::Font& font : fonts.fonts) {
            // Fonts are compressed already.
            added = added && container.add("OEBPS/fonts/" + font.file, std::move(font.bytes), true);
        }
        if (!added) {
            result.error = "the book could not be put together";
            return result;
        }
        // The last chance to cancel before the real work of compressing and writing, which libzip
        // does in `close`.
        if (options.cancelled && options.cancelled()) {
            result.error = "cancelled";
            return result;
        }
        // Must come before the commit, since the temporary file is not complete until the archive
        // is closed.
        if (auto failed = container.close()) {
            result.error = *failed;
            return result;
        }
    }
    if (auto failed = replacement->commit()) {
        result.error = *failed;
    }
    return result;
}

} // namespace scrivlet::EpubWriter
