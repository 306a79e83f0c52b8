#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turns manuscript text into the preview's HTML fragment.
namespace scrivlet::MarkdownRenderer {

// How local image files are addressed: through the preview's mdlocal scheme, as file URLs for
// pages that are opened outside the app, or embedded as data URLs in pages that must work
// wherever they are moved (a file that cannot be embedded keeps its file URL).
enum class LocalAddresses { mdlocal, file, embedded };

// A rendered document and where its top-level blocks start in the fragment (each block with the
// directives above it; the footnote section is the last block).
struct RenderedDocument {
    std::string html;
    std::vector<size_t> blockStarts;
    // False when the manuscript's own HTML is in the fragment: a tag opened in one block may
    // close in another, so only the whole fragment has a meaning.
    bool separable = true;
};

// The whole-document pipeline: Markua preprocessing, parsing, walking, decoration.
// `directory` is the folder of the document, for image resolution. Never fails.
RenderedDocument renderDocument(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks,
                                LocalAddresses addresses = LocalAddresses::mdlocal);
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
