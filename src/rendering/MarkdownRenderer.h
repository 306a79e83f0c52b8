#pragma once

#include <optional>
#include <string>
#include <string_view>

// Turns manuscript text into the preview's HTML fragment.
namespace scrivlet::MarkdownRenderer {

// How local image files are addressed: through the preview's mdlocal scheme, as file URLs for
// pages that are opened outside the app, or embedded as data URLs in pages that must work
// wherever they are moved (a file that cannot be embedded keeps its file URL).
enum class LocalAddresses { mdlocal, file, embedded };

// The whole-document pipeline: Markua preprocessing, parsing, walking, decoration.
// `directory` is the folder of the document, for image resolution. Never fails.
std::string documentHTML(std::string_view text, const std::optional<std::string>& directory, bool keepLineBreaks,
                         LocalAddresses addresses = LocalAddresses::mdlocal);

// Shows `text` verbatim, one element per line; for files that are not Markdown.
std::string sourceHTML(std::string_view text);

// Renders a short snippet (a footnote text) without its enclosing paragraph tag.
std::string inlineHTML(std::string_view text);

// Wraps writer's notes in placeholder spans and turns "==text==" into marks.
std::string decorate(std::string_view html);

} // namespace scrivlet::MarkdownRenderer
