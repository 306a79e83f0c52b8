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

} // namespace scrivlet::XhtmlChapter
