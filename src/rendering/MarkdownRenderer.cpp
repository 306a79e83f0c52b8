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

const util::IcuRegex& highlight() {
    static const util::IcuRegex pattern(R"(==(?=\S)([^=<]+?)(?<=\S)==)");
    return pattern;
}

const util::IcuRegex& openingParagraphTag() {
    static const util::IcuRegex pattern(R"(^<p[^>]*>)");
    return pattern;
}

bool isSpaceOrBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::string documentHTML(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks) {
    const MarkuaPreprocessor::Result meta = MarkuaPreprocessor::process(text);
    const CmarkTree tree(meta.markdown);
    HTMLWalker walker(meta, directory, keepLineBreaks);
    walker.renderDocument(tree.root());
    walker.renderFootnotes();
    return decorate(walker.result());
}

std::string sourceHTML(std::string_view text) {
    std::string html = "<div class=\"source\">";
    html.reserve(text.size() + text.size() / 4 + 32);
    int lineNo = 0;
    auto writeLine = [&](std::string_view line) {
        html += "<div data-line=\"" + std::to_string(++lineNo) + "\">";
        if (line.empty()) {
            html += "&#8203;";
        } else {
            appendEscaped(html, line);
        }
        html += "</div>";
    };
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t terminator = 0;
        if (b == '\n') {
            terminator = 1;
        } else if (b == '\r') {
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
    std::string_view html = walker.result();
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
    std::string notes;
    if (html.find('[') != std::string_view::npos) {
        notes = Markua::placeholder().replaceAll(html, [&](const util::IcuRegex::Match& m, std::string& out) {
            out += "<span class=\"placeholder\">";
            out += m.group(html, 0);
            out += "</span>";
        });
        html = notes;
    }
    if (html.find("==") == std::string_view::npos) {
        return std::string(html);
    }
    return highlight().replaceAll(html, [&](const util::IcuRegex::Match& m, std::string& out) {
        out += "<mark>";
        out += m.group(html, 1);
        out += "</mark>";
    });
}

} // namespace scrivlet::MarkdownRenderer
