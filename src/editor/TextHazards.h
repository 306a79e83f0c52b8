#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextSystem.h"

// Text the editor's layout cannot take in time. The text engine lays a paragraph out whole, and
// its work grows faster than the length of a grapheme cluster (10,000 combining marks on one
// letter took seconds, 100,000 minutes) and with the length of a line (a 10 MB line took seconds
// per keystroke); text it hides still costs it time in proportion. Such runs are found when a
// text loads, and the editor shows a shortened copy, read-only: the document, and so the file,
// stays as it is.
namespace scrivlet::TextHazards {

// The code points of a grapheme cluster that are shown; the marks after them are not.
inline constexpr int64_t maxClusterCodePoints = 32;
// The UTF-16 units of a line that are shown; the rest of the line is not.
inline constexpr int64_t maxLineLength = 20000;

struct Found {
    // Ranges not to show, in UTF-16 units of the text, ascending and apart.
    std::vector<TextRange> concealed;
    int64_t longClusters = 0;
    int64_t longLines = 0;
    bool any() const { return !concealed.empty(); }
};

// Lines are paragraphs as the text engine breaks them: at "\n", "\r", "\r\n" and U+2029.
Found find(std::u16string_view text);

// The text as the editor shows it: each concealed range replaced by "…", so every line keeps its
// place. None when the text can be shown whole.
struct Shortened {
    std::string text;
    Found found;
};
std::optional<Shortened> shorten(std::string_view utf8);

// What the writer is told about a text with such runs, for a file named `name`; none without.
std::optional<std::string> notice(const Found& found, std::string_view name);

} // namespace scrivlet::TextHazards
