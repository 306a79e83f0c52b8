/*
 * Turns a parsed cmark-gfm tree into an HTML string by answering the iterator's enter and exit
 * events with opening and closing tags. walk() drives the loop, enter() and exit() choose by node
 * type, and the helpers below them append to one shared result string. Attributes, blurb classes,
 * directives and footnotes come from the preprocessor's side tables, matched to nodes by source
 * line. Table position, slug counts and the next directive are kept as state between events, so
 * nodes must be visited in document order. continueDocument() belongs before rendering, and
 * renderFootnotes() after the document for its section to stand last.
 */
#include "rendering/HTMLWalker.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include "rendering/Escape.h"
#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/Markua.h"
#include "util/LocalAddress.h"
#include "util/UnicodeText.h"

// Node types of the table and strikethrough extensions; the library exports them but installs
// no header that declares them.
extern "C" {
// These are variables, not enumerators. They get their values when the extensions are registered,
// which CmarkTree does before it makes its first parser.
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace scrivlet {

namespace {

int startLine(cmark_node* node) { return cmark_node_get_start_line(node); }

// The tasklist extension leaves the node type as an ordinary item and reports the difference
// through the type string alone, so the string has to be compared.
bool isTaskItem(cmark_node* item) {
    return cmark_node_get_type(item) == CMARK_NODE_ITEM && std::strcmp(cmark_node_get_type_string(item), "tasklist") == 0;
}

// A string_view must not be built from a null pointer, so a missing literal becomes an empty view.
// The view points into the node and is good only while the tree lives.
std::string_view literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? std::string_view(text) : std::string_view();
}

std::string_view stringOrEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// Null means the key is absent, which callers tell apart from a key with an empty value. The
// pointer leads into the list itself, so nothing is copied and the list must outlive it.
const std::string* find(const Markua::AttributeList& attrs, const char* key) {
    auto it = attrs.find(key);
    return it == attrs.end() ? nullptr : &it->second;
}

// Reads a width or height such as "50%" as a whole percentage in 1…100; none when absent or not
// positive.
std::optional<int> percentage(const std::string* value) {
    const auto number = value ? Markua::attributeNumber(*value) : std::nullopt;
    // The negated comparison also turns away NaN, for which "number <= 0" would be false. Numbers
    // above 100 are capped below, so 250 gives 100.
    if (!number || !(*number > 0)) {
        return std::nullopt;
    }
    return static_cast<int>(std::trunc(std::min(*number, 100.0) / 100.0 * 100.0));
}

// Whether the first paragraph of a list item is written bare.
bool isBareParagraph(cmark_node* paragraph) {
    // Only the position counts, not whether the list is tight or loose: the second paragraph of an
    // item gets its own p element. enter() and exit() both ask this, so the tags stay paired.
    cmark_node* parent = cmark_node_parent(paragraph);
    return parent && cmark_node_get_type(parent) == CMARK_NODE_ITEM && cmark_node_first_child(parent) == paragraph;
}

// Text beside the image, or a link around it, makes the paragraph an ordinary one: the first child
// then has a sibling or is not an image itself.
cmark_node* loneImage(cmark_node* paragraph) {
    cmark_node* child = cmark_node_first_child(paragraph);
    if (child && !cmark_node_next(child) && cmark_node_get_type(child) == CMARK_NODE_IMAGE) {
        return child;
    }
    return nullptr;
}

// The tags the preprocessor writes for a footnote reference; they always come as a whole.
bool isFootnoteReferenceTag(std::string_view tag) {
    return tag.starts_with("<sup class=\"fn\" id=\"fnref-") || tag.starts_with("<a href=\"#fn-") || tag == "</a>" ||
           tag == "</sup>";
}

} // namespace

// Uses an iterator of its own, so it can be called in the middle of a walk without disturbing that
// walk. Links, emphasis and nested images add no characters themselves, but the text inside them
// is still collected.
std::string plainText(cmark_node* node) {
    std::string text;
    cmark_iter* iter = cmark_iter_new(node);
    while (cmark_iter_next(iter) != CMARK_EVENT_DONE) {
        cmark_node* current = cmark_iter_get_node(iter);
        // The starting node's own events are skipped; for an image, what remains is its
        // description.
        if (current == node) {
            continue;
        }
        const cmark_node_type type = cmark_node_get_type(current);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_HTML_INLINE) {
            text.append(literal(current));
        } else if (type == CMARK_NODE_CODE) {
            text.push_back('`');
            text.append(literal(current));
            text.push_back('`');
        } else if (type == CMARK_NODE_SOFTBREAK) {
            text.push_back(' ');
        } else if (type == CMARK_NODE_LINEBREAK) {
            text.push_back('\n');
        } else if (type == CMARK_NODE_STRIKETHROUGH) {
            // Written on entering and on leaving.
            text.push_back('~');
        }
    }
    cmark_iter_free(iter);
    return text;
}

HTMLWalker::HTMLWalker(const MarkuaPreprocessor::Result& meta, std::optional<std::string> directory, bool keepLineBreaks,
                       MarkdownRenderer::LocalAddresses addresses)
    : meta_(meta), directory_(std::move(directory)), keepLineBreaks_(keepLineBreaks), addresses_(addresses) {
    // The fragment is usually somewhat longer than its source; growing a large string step by
    // step costs more than the whole walk.
    result_.reserve(meta.markdown.size() + meta.markdown.size() / 2 + 256);
}

void HTMLWalker::continueDocument(int linesAbove, std::unordered_map<std::string, int> slugsAbove) {
    linesAbove_ = linesAbove;
    usedSlugs_ = std::move(slugsAbove);
}

void HTMLWalker::renderDocument(cmark_node* document) {
    walk(document, true);
    // Directives below the last block have no block to precede, so they get one of their own. The
    // check keeps an empty block from being recorded when none are left.
    if (directiveIndex_ < meta_.directives.size()) {
        startBlock(meta_.directives.back().line + linesAbove_);
    }
    flushDirectives(INT_MAX);
}

// The two vectors grow together, so one index names the same block in both. It must be called
// before anything of the block is written, since the start is the current length of the result.
void HTMLWalker::startBlock(int endLine) {
    blockStarts_.push_back(result_.size());
    blockEnds_.push_back(endLine);
}

void HTMLWalker::flushDirectives(int line) {
    // Stops at the first directive that is not above the line, so it relies on the table being in
    // line order. The index never moves back, so each directive is written once. The comparison
    // uses lines of this part; linesAbove_ is added only to the number written out.
    while (directiveIndex_ < meta_.directives.size() && meta_.directives[directiveIndex_].line < line) {
        const auto& directive = meta_.directives[directiveIndex_];
        result_ += "<div class=\"directive\" data-line=\"";
        result_ += std::to_string(directive.line + linesAbove_);
        result_ += "\"><span>";
        appendEscaped(result_, directive.name);
        result_ += "</span></div>\n";
        ++directiveIndex_;
    }
}

void HTMLWalker::renderFootnotes() {
    if (meta_.footnotes.empty()) {
        return;
    }
    startBlock(0);
    result_ += "<section class=\"footnotes\"><hr><ol>\n";
    for (const auto& footnote : meta_.footnotes) {
        // The footnote's text is rendered apart from this walker's enter(), so raw HTML in it
        // would go unnoticed there. Any "<" counts, even one in "a < b", which errs towards
        // reporting raw HTML.
        rawHTML_ = rawHTML_ || footnote.text.find('<') != std::string::npos;
        // The same converted id serves the list item and the link back, so that the link back
        // names the "fnref-" id of the reference in the text.
        const std::string hid = MarkuaPreprocessor::htmlID(footnote.id);
        result_ += "<li id=\"fn-" + hid + "\" value=\"" + std::to_string(footnote.number) + "\">";
        result_ += MarkdownRenderer::inlineHTML(footnote.text);
        result_ += " <a class=\"back\" href=\"#fnref-" + hid + "\">\u21A9</a></li>\n";
    }
    result_ += "</ol></section>\n";
}

void HTMLWalker::visit(cmark_node* node) { walk(node, false); }

void HTMLWalker::walk(cmark_node* node, bool document) {
    cmark_iter* iter = cmark_iter_new(node);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* current = cmark_iter_get_node(iter);
        // The document node has no tag of its own, so both its enter and its exit event are passed
        // over.
        if (document && current == node) {
            continue;
        }
        // Only direct children of the document open a block. A directive whose line falls inside a
        // long list or quote therefore waits until the next top-level block, or the end.
        if (document && ev == CMARK_EVENT_ENTER && cmark_node_parent(current) == node) {
            // The block is opened before the directives are flushed, so the directives above it
            // count as part of it.
            startBlock(cmark_node_get_end_line(current) + linesAbove_);
            flushDirectives(startLine(current));
        }
        if (ev == CMARK_EVENT_ENTER) {
            if (!enter(current)) {
                // The reset makes the exit event the current one, so the next step goes past it.
                // Neither the children nor exit() see this node, which is why whatever returns
                // false from enter() must also write its closing tag.
                cmark_iter_reset(iter, current, CMARK_EVENT_EXIT);
            }
        } else {
            exit(current);
        }
    }
    cmark_iter_free(iter);
}

void HTMLWalker::appendLineAttr(cmark_node* node) {
    const int line = startLine(node);
    if (line > 0) {
        result_ += " data-line=\"";
        result_ += std::to_string(line + linesAbove_);
        result_ += '"';
    }
}

const Markua::AttributeList& HTMLWalker::attributesAbove(cmark_node* node) const {
    static const Markua::AttributeList none;
    const int line = startLine(node);
    for (int above : {line - 1, line - 2}) {
        if (auto it = meta_.attributes.find(above); it != meta_.attributes.end()) {
            return it->second;
        }
    }
    return none;
}

std::string HTMLWalker::makeSlug(std::string_view text, int line) {
    std::string base;
    // Works on whole grapheme clusters, so a combining mark stays with its letter. Spaces and
    // hyphens become hyphens and other characters are dropped: "What's New?" gives "whats-new".
    util::forEachGrapheme(util::lowercased(text), [&](std::string_view cluster, char32_t first) {
        if (util::isLetterOrNumber(first)) {
            base.append(cluster);
        } else if (cluster == " " || cluster == "-") {
            base.push_back('-');
        }
    });
    // The count is taken before it is raised, so the first "whats-new" stays bare and the second
    // becomes "whats-new-1".
    const int used = usedSlugs_[base]++;
    std::string slug = used == 0 ? base : base + "-" + std::to_string(used);
    // The base is recorded without its suffix, since the counts are kept by base. It is moved from
    // here, so the slug has to be built first.
    slugs_.push_back({line + linesAbove_, std::move(base)});
    return slug;
}

// Looked up by the quote's start line on entering and again on leaving; both give the same answer,
// so aside and blockquote tags always match.
const std::string* HTMLWalker::blurbClassOf(cmark_node* quote) const {
    auto it = meta_.blurbClass.find(startLine(quote));
    return it == meta_.blurbClass.end() ? nullptr : &it->second;
}

bool HTMLWalker::enter(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    switch (type) {
    case CMARK_NODE_HEADING: enterHeading(node); return true;
    case CMARK_NODE_PARAGRAPH:
        // Tested before the lone image, so an image alone in an item's first paragraph is written
        // inline without a figure, and without attributes from the lines above.
        if (isBareParagraph(node)) {
            return true;
        }
        if (cmark_node* image = loneImage(node)) {
            renderFigure(node, image);
            return false;
        }
        result_ += "<p";
        appendLineAttr(node);
        result_ += '>';
        return true;
    case CMARK_NODE_BLOCK_QUOTE:
        if (const std::string* cls = blurbClassOf(node)) {
            result_ += "<aside class=\"blurb ";
            appendEscaped(result_, *cls);
            result_ += '"';
        } else {
            result_ += "<blockquote";
        }
        appendLineAttr(node);
        result_ += ">\n";
        return true;
    case CMARK_NODE_CODE_BLOCK: enterCodeBlock(node); return true;
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_HTML_INLINE:
        // Once set, the flag stays set. Tags that the preprocessor wrote for footnote references
        // open and close within one block, so they do not count.
        rawHTML_ = rawHTML_ || !isFootnoteReferenceTag(literal(node));
        result_.append(literal(node));
        return true;
    case CMARK_NODE_THEMATIC_BREAK:
        result_ += "<hr";
        appendLineAttr(node);
        result_ += ">\n";
        return true;
    case CMARK_NODE_LIST: enterList(node); return true;
    case CMARK_NODE_ITEM: enterItem(node); return true;
    case CMARK_NODE_TEXT: appendEscaped(result_, literal(node)); return true;
    case CMARK_NODE_SOFTBREAK: result_ += keepLineBreaks_ ? "<br>\n" : "\n"; return true;
    case CMARK_NODE_LINEBREAK: result_ += "<br>\n"; return true;
    case CMARK_NODE_CODE:
        result_ += "<code>";
        appendEscaped(result_, literal(node));
        result_ += "</code>";
        return true;
    case CMARK_NODE_EMPH: result_ += "<em>"; return true;
    case CMARK_NODE_STRONG: result_ += "<strong>"; return true;
    case CMARK_NODE_LINK:
        result_ += "<a href=\"";
        appendEscaped(result_, stringOrEmpty(cmark_node_get_url(node)));
        result_ += "\">";
        return true;
    case CMARK_NODE_IMAGE: renderImage(node, {}); return false;
    default: break;
    }
    // The extension types are not compile-time constants and cannot be case labels, so they are
    // compared here. A type that matches nothing writes no tag, but its children are still
    // visited.
    if (type == CMARK_NODE_STRIKETHROUGH) {
        result_ += "<del>";
    } else if (type == CMARK_NODE_TABLE) {
        enterTable(node);
    } else if (type == CMARK_NODE_TABLE_ROW) {
        // Each row counts its cells from zero again, to line them up with the column alignments.
        // Table cells hold only inline content, so tables cannot nest and one set of fields is
        // enough.
        cellIndex_ = 0;
        inTableHead_ = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
        if (inTableHead_) {
            result_ += "<thead><tr>";
        } else {
            result_ += "<tr";
            appendLineAttr(node);
            result_ += '>';
        }
    } else if (type == CMARK_NODE_TABLE_CELL) {
        enterCell();
    }
    return true;
}

void HTMLWalker::exit(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    switch (type) {
    case CMARK_NODE_HEADING: exitHeading(node); return;
    case CMARK_NODE_PARAGRAPH:
        if (isBareParagraph(node)) {
            // Separates the bare text from a nested list or a further paragraph; an item with
            // nothing more closes right after its text.
            if (cmark_node_next(node)) {
                result_ += '\n';
            }
        } else {
            result_ += "</p>\n";
        }
        return;
    case CMARK_NODE_BLOCK_QUOTE: result_ += blurbClassOf(node) ? "</aside>\n" : "</blockquote>\n"; return;
    case CMARK_NODE_LIST: result_ += cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? "</ol>\n" : "</ul>\n"; return;
    case CMARK_NODE_ITEM: result_ += "</li>\n"; return;
    case CMARK_NODE_EMPH: result_ += "</em>"; return;
    case CMARK_NODE_STRONG: result_ += "</strong>"; return;
    case CMARK_NODE_LINK: result_ += "</a>"; return;
    default: break;
    }
    if (type == CMARK_NODE_STRIKETHROUGH) {
        result_ += "</del>";
    } else if (type == CMARK_NODE_TABLE) {
        // The body is opened when the header row ends, not by the first body row, so the tags are
        // balanced even in a table with a header alone.
        result_ += "</tbody>\n</table>\n";
    } else if (type == CMARK_NODE_TABLE_ROW) {
        if (inTableHead_) {
            result_ += "</tr></thead>\n<tbody>\n";
            // Cleared only when the row ends, because each cell of the header still needs it to
            // choose between th and td.
            inTableHead_ = false;
        } else {
            result_ += "</tr>\n";
        }
    } else if (type == CMARK_NODE_TABLE_CELL) {
        result_ += inTableHead_ ? "</th>" : "</td>";
        ++cellIndex_;
    }
}

void HTMLWalker::enterHeading(cmark_node* heading) {
    const auto& attrs = attributesAbove(heading);
    const std::string* id = find(attrs, "id");
    const std::string level = std::to_string(cmark_node_get_heading_level(heading));
    result_ += "<h" + level + " id=\"";
    // The slug is needed before the heading's text is written, so the text is collected ahead of
    // the walk. A given id wins and leaves the slug counts untouched.
    appendEscaped(result_, id ? MarkuaPreprocessor::htmlID(*id) : makeSlug(plainText(heading), startLine(heading)));
    result_ += '"';
    appendLineAttr(heading);
    result_ += '>';
}

void HTMLWalker::exitHeading(cmark_node* heading) {
    // Badges are added on leaving, behind the heading's text. The slug was made from the tree on
    // entering, so they do not become part of it.
    const auto& attrs = attributesAbove(heading);
    if (const std::string* sample = find(attrs, "sample"); sample && *sample == "true") {
        result_ += " <span class=\"badge\">sample</span>";
    }
    if (const std::string* cls = find(attrs, "class")) {
        result_ += " <span class=\"badge\">";
        appendEscaped(result_, *cls);
        result_ += "</span>";
    }
    result_ += "</h" + std::to_string(cmark_node_get_heading_level(heading)) + ">\n";
}

void HTMLWalker::enterCodeBlock(cmark_node* code) {
    // The language on the fence wins over the attributes, and "lang" over "format". The view
    // points into the tree or the side table, both of which outlive this call.
    std::string_view language = stringOrEmpty(cmark_node_get_fence_info(code));
    if (language.empty()) {
        const auto& attrs = attributesAbove(code);
        if (const std::string* lang = find(attrs, "lang")) {
            language = *lang;
        } else if (const std::string* format = find(attrs, "format")) {
            language = *format;
        }
    }
    result_ += "<pre";
    appendLineAttr(code);
    result_ += "><code";
    if (!language.empty()) {
        result_ += " class=\"language-";
        appendEscaped(result_, language);
        result_ += '"';
    }
    result_ += '>';
    appendEscaped(result_, literal(code));
    // A code block is a leaf for the iterator and gets no exit event, so it is closed here.
    result_ += "</code></pre>\n";
}

void HTMLWalker::enterList(cmark_node* list) {
    if (cmark_node_get_list_type(list) == CMARK_ORDERED_LIST) {
        result_ += "<ol";
        // HTML counts from 1 by default, so only another start is written; a list beginning with 0
        // or 3 needs the attribute.
        if (const int start = cmark_node_get_list_start(list); start != 1) {
            result_ += " start=\"" + std::to_string(start) + '"';
        }
    } else {
        result_ += "<ul";
        // One task item is enough to mark the whole list; the plain items in it stay unmarked,
        // since enterItem() decides for each item.
        for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item)) {
            if (isTaskItem(item)) {
                result_ += " class=\"tasks\"";
                break;
            }
        }
    }
    appendLineAttr(list);
    result_ += ">\n";
}

void HTMLWalker::enterItem(cmark_node* item) {
    const bool task = isTaskItem(item);
    result_ += task ? "<li class=\"task\"" : "<li";
    appendLineAttr(item);
    result_ += '>';
    if (task) {
        result_ += cmark_gfm_extensions_get_tasklist_item_checked(item) ? "<input type=\"checkbox\" disabled checked> "
                                                                        : "<input type=\"checkbox\" disabled> ";
    }
}

void HTMLWalker::enterTable(cmark_node* table) {
    // Clears what the previous table left behind. Without an alignment array the list stays empty,
    // and enterCell() then writes cells without a style.
    columnAlignments_.clear();
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(table);
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    for (uint16_t i = 0; alignments && i < columns; ++i) {
        switch (alignments[i]) {
        case 'l': columnAlignments_.push_back(Alignment::left); break;
        case 'c': columnAlignments_.push_back(Alignment::center); break;
        case 'r': columnAlignments_.push_back(Alignment::right); break;
        default: columnAlignments_.push_back(Alignment::none);
        }
    }
    result_ += "<table";
    appendLineAttr(table);
    result_ += ">\n";
}

void HTMLWalker::enterCell() {
    result_ += inTableHead_ ? "<th" : "<td";
    if (cellIndex_ < columnAlignments_.size()) {
        switch (columnAlignments_[cellIndex_]) {
        case Alignment::left: result_ += " style=\"text-align:left\""; break;
        case Alignment::center: result_ += " style=\"text-align:center\""; break;
        case Alignment::right: result_ += " style=\"text-align:right\""; break;
        case Alignment::none: break;
        }
    }
    result_ += '>';
}

void HTMLWalker::renderFigure(cmark_node* paragraph, cmark_node* image) {
    // The attributes are looked up by the paragraph's line and handed on to renderImage(), which
    // does no lookup itself.
    const auto& attrs = attributesAbove(paragraph);
    const std::string* floatValue = find(attrs, "float");
    std::string_view floatStyle;
    if (floatValue && (*floatValue == "left" || *floatValue == "inside")) {
        floatStyle = "float:left;margin-right:1.2em;max-width:50%;";
    } else if (floatValue && (*floatValue == "right" || *floatValue == "outside")) {
        floatStyle = "float:right;margin-left:1.2em;max-width:50%;";
    }
    const std::string* align = find(attrs, "align");
    result_ += "<figure class=\"align-";
    appendEscaped(result_, align ? std::string_view(*align) : "middle");
    result_ += "\" style=\"";
    result_ += floatStyle;
    result_ += '"';
    appendLineAttr(paragraph);
    result_ += '>';
    renderImage(image, attrs);
    const std::string* caption = find(attrs, "caption");
    // A caption attribute wins even when empty, so an empty one suppresses the caption that the
    // image's description would otherwise give.
    const std::string text = caption ? *caption : plainText(image);
    if (!text.empty()) {
        result_ += "<figcaption>";
        appendEscaped(result_, text);
        result_ += "</figcaption>";
    }
    result_ += "</figure>\n";
}

void HTMLWalker::renderImage(cmark_node* image, const Markua::AttributeList& attrs) {
    const std::string_view source = stringOrEmpty(cmark_node_get_url(image));
    const auto resolved = ImageCache::resolve(source, directory_);
    std::string style;
    if (auto width = percentage(find(attrs, "width"))) {
        // The style is put together from fixed words and whole numbers, so it needs no escaping
        // later. A width of 50 gives "width:50%;", while a height limits the image relative to the
        // window.
        style += "width:" + std::to_string(*width) + "%;";
    }
    if (auto height = percentage(find(attrs, "height"))) {
        style += "max-height:" + std::to_string(*height) + "vh;";
    }
    result_ += "<img src=\"";
    // An address that does not resolve to a local file is kept as written in the manuscript.
    std::string src(source);
    if (resolved) {
        switch (addresses_) {
        case MarkdownRenderer::LocalAddresses::mdlocal: src = LocalAddress::url(*resolved); break;
        case MarkdownRenderer::LocalAddresses::file: src = LocalAddress::fileURL(*resolved); break;
        case MarkdownRenderer::LocalAddresses::embedded: {
            const auto folder = ImageCache::manuscriptFolder(directory_);
            const std::vector<std::string> folders = folder ? std::vector{*folder} : std::vector<std::string>{};
            // When the image cannot be given as a data URL, its file address is used instead.
            src = LocalAddress::dataURL(*resolved, folders).value_or(LocalAddress::fileURL(*resolved));
            break;
        }
        }
    }
    appendEscaped(result_, src);
    result_ += "\" alt=\"";
    const std::string* alt = find(attrs, "alt");
    // As with the caption, an empty alt attribute still wins over the image's description.
    appendEscaped(result_, alt ? *alt : plainText(image));
    result_ += '"';
    if (!style.empty()) {
        result_ += " style=\"" + style + '"';
    }
    if (const std::string_view title = stringOrEmpty(cmark_node_get_title(image)); !title.empty()) {
        result_ += " title=\"";
        appendEscaped(result_, title);
        result_ += '"';
    }
    result_ += '>';
}

} // namespace scrivlet
