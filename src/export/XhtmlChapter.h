#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A chapter of an e-book as an XHTML content document, made from the render core's HTML.
namespace scrivlet::XhtmlChapter {

struct Rules {
    // The document's title, language and the style sheet it links to.
    std::string title;
    std::string language = "en";
    std::string styleSheet;
    // "frontmatter", "bodymatter" or "backmatter": what the body is.
    std::string bodyType = "bodymatter";
    bool startsPart = false;
    // Notes and footnotes marked for e-book readers (epub:type), the footnotes as one aside
    // each; without, the render core's footnote list stays as it is.
    bool epubTypes = true;
    // Writer's notes ("[TODO: …]") are the writer's: left out unless asked for.
    bool keepWritersNotes = false;
    // The address a picture gets in the book; none leaves the picture out (its description
    // stays as text).
    std::function<std::optional<std::string>(const std::string& source)> picture;
    // The address a link gets in the book.
    std::function<std::string(const std::string& href)> link;
};

struct Heading {
    int level = 1;
    std::string id;
    std::string text;
};

struct Document {
    // Well-formed XHTML without any script, whatever the manuscript held.
    std::string xhtml;
    // Headings of levels 1 and 2, in order.
    std::vector<Heading> headings;
};

Document make(const std::string& fragment, const Rules& rules);

// The same cleaning for a fragment that goes into a page of its own making: well-formed XHTML
// elements without a document around them, written so that an HTML parser reads them the same
// (an empty element is opened and closed, never "<a/>"). The render core's footnote list stays;
// the rules' title, language, style sheet, body type and e-book marks do not apply.
Document fragment(const std::string& html, const Rules& rules);

} // namespace scrivlet::XhtmlChapter
