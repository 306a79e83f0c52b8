/*
 * Chains the preprocessor, a cmark tree and an HTMLWalker, then rewrites the resulting HTML string
 * twice, first for writer's notes and then for highlights. Whole documents and parts both end in
 * finish(), which gathers the walker's results and the preprocessing facts; a part brings its own
 * starting state and renders no footnote section. Both rewrites lengthen or shorten the text, so
 * they shift the block start offsets as they go. Plain character searches pick the candidate
 * windows, and a regular expression decides on those alone. Verbatim source and inline snippets
 * take separate paths without decoration.
 */
#include "rendering/MarkdownRenderer.h"

#include <cmark-gfm.h>

#include "rendering/CmarkTree.h"
#include "rendering/Escape.h"
#include "rendering/HTMLWalker.h"
#include "rendering/Markua.h"
#include "rendering/MarkuaPreprocessor.h"
#include "util/IcuRegex.h"

namespace scrivlet::MarkdownRenderer {

namespace {

// The inner text may hold neither "=" nor "<", so a highlight never reaches across a tag, and it
// must begin and end with a non-space: "==a b==" matches, "== a==" does not.
const util::IcuRegex& highlight() {
    static const util::IcuRegex pattern(R"(==(?=\S)([^=<]+?)(?<=\S)==)");
    return pattern;
}

const util::IcuRegex& openingParagraphTag() {
    static const util::IcuRegex pattern(R"(^<p[^>]*>)");
    return pattern;
}

bool isSpaceOrBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The position of the first `c` at or after `from`, remembered between calls: the scans below
// ask with growing `from`, so each character is looked at once.
class NextOf final {
public:
    NextOf(std::string_view text, char c) : text_(text), c_(c) {}
    // `from` must not shrink between calls. With the text "a]b]", at(0) finds 1, at(1) answers 1
    // from memory and at(2) searches on to 3; a later at(0) would still answer 3.
    size_t at(size_t from) {
        if (from > found_ || found_ == 0) {
            found_ = text_.find(c_, from);
            // Storing the text's size for "none" stops further searches and compares as later than
            // every real position, so callers can use it in comparisons as it is.
            if (found_ == std::string_view::npos) {
                found_ = text_.size();
            }
        }
        return found_;
    }

private:
    std::string_view text_;
    char c_;
    size_t found_ = 0;
};

// Builds a copy of a text with some ranges replaced; the copy is made only once the first
// replacement comes, so a text without any is handed back untouched. Positions in `marks`
// (ascending, none inside a replaced range) are moved along with the text.
class Rewrite final {
public:
    Rewrite(std::string text, std::vector<size_t>& marks) : text_(std::move(text)), marks_(marks) {}
    // The view points into `text_` and holds until finish(). Replacements go to `out_`, so they
    // don't disturb a scan of the view.
    std::string_view text() const { return text_; }
    // Copies what lies before `begin` and returns the output to append the replacement to.
    std::string& replace(size_t begin, size_t end) {
        if (!started_) {
            out_.reserve(text_.size() + text_.size() / 16);
            started_ = true;
        }
        // Must run before the append: the new position is counted from the current end of `out_`,
        // which still corresponds to `copied_`. With 30 characters written and `copied_` at 5, a
        // mark at 7 moves to 32.
        moveMarks(begin);
        out_.append(std::string_view(text_).substr(copied_, begin - copied_));
        copied_ = end;
        return out_;
    }
    std::string finish() {
        if (!started_) {
            return std::move(text_);
        }
        moveMarks(text_.size());
        out_.append(std::string_view(text_).substr(copied_));
        return std::move(out_);
    }

private:
    void moveMarks(size_t upTo) {
        // A mark exactly at `upTo` is included, so a block that begins with a replaced range
        // points to the start of its replacement. `nextMark_` only grows, which keeps a mark from
        // being shifted twice.
        for (; nextMark_ < marks_.size() && marks_[nextMark_] <= upTo; ++nextMark_) {
            marks_[nextMark_] = out_.size() + (marks_[nextMark_] - copied_);
        }
    }

    std::string text_;
    std::vector<size_t>& marks_;
    size_t nextMark_ = 0;
    std::string out_;
    size_t copied_ = 0;
    bool started_ = false;
};

// Writer's notes: a match starts at a "[" and ends at the first "]" after it, with no line feed
// in between, so only those windows need the pattern.
std::string wrapNotes(std::string input, std::vector<size_t>& marks) {
    Rewrite rewrite(std::move(input), marks);
    const std::string_view html = rewrite.text();
    util::IcuRegex::WindowMatcher matcher(Markua::placeholder());
    NextOf close(html, ']');
    NextOf newline(html, '\n');
    for (size_t open = html.find('['); open != std::string_view::npos;) {
        const size_t end = close.at(open + 1);
        // Without another "]" no later "[" can be closed either, so the scan ends.
        if (end == html.size()) {
            break;
        }
        const std::string_view window = html.substr(open, end + 1 - open);
        if (newline.at(open + 1) > end && matcher.matchWhole(window)) {
            std::string& out = rewrite.replace(open, end + 1);
            out += "<span class=\"placeholder\">";
            out += window;
            out += "</span>";
            open = html.find('[', end + 1);
        } else {
            // Going on just behind this "[" lets an inner bracket be tried against the same "]"
            // when the outer window did not match.
            open = html.find('[', open + 1);
        }
    }
    return rewrite.finish();
}

// Highlights: a match starts at "==" and its inner text holds no "=", so it ends at the first
// "=" after the opening pair, which must start the closing pair.
std::string markHighlights(std::string input, std::vector<size_t>& marks) {
    Rewrite rewrite(std::move(input), marks);
    const std::string_view html = rewrite.text();
    util::IcuRegex::WindowMatcher matcher(highlight());
    NextOf equals(html, '=');
    // In "===a==" the pair at 0 has an "=" right behind it, so `closing` equals `inner` and it
    // fails. The pair at 1 has `inner` 3 and `closing` 4, which gives the window "==a==" and
    // leaves the first "=" in the text.
    for (size_t open = html.find("=="); open != std::string_view::npos;) {
        const size_t inner = open + 2;
        const size_t closing = inner < html.size() ? equals.at(inner) : html.size();
        if (closing + 1 < html.size() && closing > inner && html[closing + 1] == '=') {
            if (auto m = matcher.matchWhole(html.substr(open, closing + 2 - open))) {
                std::string& out = rewrite.replace(open, closing + 2);
                out += "<mark>";
                // The match's ranges count from the start of the window, hence the added `open`.
                out += html.substr(open + m->ranges[1].begin, m->ranges[1].end - m->ranges[1].begin);
                out += "</mark>";
                open = html.find("==", closing + 2);
                continue;
            }
        }
        open = html.find("==", open + 1);
    }
    return rewrite.finish();
}

std::string decorateOwned(std::string html, std::vector<size_t>& marks) {
    // The first pass leaves the marks as positions in its own output, which is exactly the text
    // the second pass scans.
    return markHighlights(wrapNotes(std::move(html), marks), marks);
}

// The walker's result, decorated, and what it tells about the document.
RenderedDocument finish(HTMLWalker& walker, const MarkuaPreprocessor::Result& meta) {
    RenderedDocument document;
    document.blockStarts = walker.blockStarts();
    document.blockEnds = walker.blockEnds();
    document.separable = !walker.hasRawHTML();
    // Decoration shifts the copied block starts in place, so they must be in the document before
    // this call. The block ends are source lines and need no shift.
    document.html = decorateOwned(walker.takeResult(), document.blockStarts);
    document.slugs = walker.takeSlugs();
    document.freshLines = meta.freshLines;
    for (const MarkuaPreprocessor::Footnote& footnote : meta.footnotes) {
        document.footnoteNumbers.emplace(footnote.id, footnote.number);
    }
    document.mayDefineLinks = mayDefineLinks(meta.markdown);
    return document;
}

} // namespace

RenderedDocument renderDocument(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks,
                                LocalAddresses addresses) {
    const MarkuaPreprocessor::Result meta = MarkuaPreprocessor::process(text);
    const CmarkTree tree(meta.markdown, CmarkTree::Memory::arena);
    HTMLWalker walker(meta, directory, keepLineBreaks, addresses);
    walker.renderDocument(tree.root());
    // Comes before finish(), so the footnote section is decorated with the rest and its block
    // start is shifted too.
    walker.renderFootnotes();
    return finish(walker, meta);
}

RenderedDocument renderPart(const MarkuaPreprocessor::Result& meta, const std::optional<std::string>& directory,
                            bool keepLineBreaks, Surroundings surroundings) {
    const CmarkTree tree(meta.markdown, CmarkTree::Memory::arena);
    HTMLWalker walker(meta, directory, keepLineBreaks);
    // Has to precede the walk, which continues from the lines and heading ids above the part.
    walker.continueDocument(surroundings.linesAbove, std::move(surroundings.slugsAbove));
    walker.renderDocument(tree.root());
    return finish(walker, meta);
}

// Only a false answer is certain: "see [1]: below" inside a code block also gives true.
bool mayDefineLinks(std::string_view markdown) {
    // A definition's label ends in "]:"; a text without that pair defines none.
    return markdown.find("]:") != std::string_view::npos;
}

std::string documentHTML(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks,
                         LocalAddresses addresses) {
    return renderDocument(text, directory, keepLineBreaks, addresses).html;
}

// A terminator ends a line but does not open another: "a\n\nb" gives three elements, "a\n" gives
// one, and an empty text gives an empty container.
std::string sourceHTML(std::string_view text) {
    std::string html = "<div class=\"source\">";
    html.reserve(text.size() + text.size() / 4 + 32);
    int lineNo = 0;
    auto writeLine = [&](std::string_view line) {
        html += "<div data-line=\"" + std::to_string(++lineNo) + "\">";
        if (line.empty()) {
            // A zero-width space gives the element content, without which it would collapse to no
            // height.
            html += "&#8203;";
        } else {
            appendEscaped(html, line);
        }
        html += "</div>";
    };
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        // `char` may be signed, and then a byte such as 0xC2 would never equal the constants
        // below.
        const auto b = static_cast<unsigned char>(text[i]);
        size_t terminator = 0;
        if (b == '\n') {
            terminator = 1;
        } else if (b == '\r') {
            // A CR LF pair counts as one terminator; taken singly it would add an empty line.
            terminator = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            terminator = 2; // U+0085 next line
        } else if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            terminator = 3; // U+2028 line separator, U+2029 paragraph separator
        }
        if (terminator == 0) {
            ++i;
            continue;
        }
        writeLine(text.substr(start, i - start));
        i += terminator;
        start = i;
    }
    if (start < text.size()) {
        writeLine(text.substr(start));
    }
    html += "</div>";
    return html;
}

std::string inlineHTML(std::string_view text) {
    static const MarkuaPreprocessor::Result emptyMeta;
    const CmarkTree tree(text);
    HTMLWalker walker(emptyMeta, std::nullopt, false);
    for (cmark_node* child = cmark_node_first_child(tree.root()); child; child = cmark_node_next(child)) {
        walker.visit(child);
    }
    // A view into the walker's own string, trimmed without copying; the return makes the only
    // copy, while the walker still lives.
    std::string_view html = walker.result();
    // Blanks have to go first, since the paragraph tags are looked for at the very ends.
    while (!html.empty() && isSpaceOrBreak(html.front())) {
        html.remove_prefix(1);
    }
    while (!html.empty() && isSpaceOrBreak(html.back())) {
        html.remove_suffix(1);
    }
    if (html.starts_with("<p")) {
        if (auto m = openingParagraphTag().firstMatch(html)) {
            html.remove_prefix(m->ranges[0].end);
        }
    }
    if (html.ends_with("</p>")) {
        html.remove_suffix(4);
    }
    return std::string(html);
}

std::string decorate(std::string_view html) {
    // The caller has no block positions to keep, so an empty list of marks is passed.
    std::vector<size_t> none;
    return decorateOwned(std::string(html), none);
}

} // namespace scrivlet::MarkdownRenderer
