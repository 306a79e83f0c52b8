#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rendering/MarkuaPreprocessor.h"

// Turns manuscript text into the preview's HTML fragment.
namespace scrivlet::MarkdownRenderer {

// How local image files are addressed: through the preview's mdlocal scheme, as file URLs for
// pages that are opened outside the app, or embedded as data URLs in pages that must work
// wherever they are moved (a file that cannot be embedded keeps its file URL).
enum class LocalAddresses { mdlocal, file, embedded };

// An id made from a heading's text: the heading's line and the id before it was made unique.
struct Slug {
    int line = 0;
    std::string base;
    bool operator==(const Slug&) const = default;
};

// A rendered document and where its top-level blocks start in the fragment (each block with the
// directives above it; the footnote section is the last block).
struct RenderedDocument {
    std::string html;
    std::vector<size_t> blockStarts;
    // The last source line of each block (see HTMLWalker::blockEnds).
    std::vector<int> blockEnds;
    // False when the manuscript's own HTML is in the fragment: a tag opened in one block may
    // close in another, so only the whole fragment has a meaning.
    bool separable = true;
    // What a later render of a part of the same text needs to know about the whole.
    std::vector<Slug> slugs;
    std::vector<bool> freshLines; // see MarkuaPreprocessor::Result
    MarkuaPreprocessor::FootnoteNumbers footnoteNumbers;
    // Whether the text may define link references, which any block may use.
    bool mayDefineLinks = false;
};

// Where a part of a document stands in it.
struct Surroundings {
    int linesAbove = 0;
    // How often each heading id was made above the part.
    std::unordered_map<std::string, int> slugsAbove;
};

// The whole-document pipeline: Markua preprocessing, parsing, walking, decoration.
// `directory` is the folder of the document, for image resolution. Never fails.
RenderedDocument renderDocument(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks,
                                LocalAddresses addresses = LocalAddresses::mdlocal);
// A part of a document, preprocessed, rendered as it renders in place: its blocks and the
// directives among them, without the footnote section.
RenderedDocument renderPart(const MarkuaPreprocessor::Result& meta, const std::optional<std::string>& directory,
                            bool keepLineBreaks, Surroundings surroundings);
// Whether a preprocessed text may define link references.
bool mayDefineLinks(std::string_view markdown);
// The same, the fragment only.
std::string documentHTML(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks,
                         LocalAddresses addresses = LocalAddresses::mdlocal);

// Shows `text` verbatim, one element per line; for files that are not Markdown.
std::string sourceHTML(std::string_view text);

// Renders a short snippet (a footnote text) without its enclosing paragraph tag.
std::string inlineHTML(std::string_view text);

// Wraps writer's notes in placeholder spans and turns "==text==" into marks.
std::string decorate(std::string_view html);

} // namespace scrivlet::MarkdownRenderer
