#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "text/LineTable.h"
#include "text/TextEdit.h"

// The edits the slash commands make, computed from the text without changing it. `trigger` is
// the "/" that opened the menu and the query typed after it; positions are UTF-16 units.
namespace scrivlet::SlashEdits {

// Text to insert with the caret between `before` and `after`.
struct Insertion {
    std::string before;
    std::string after;
};

// A command's text with "$0" marking the caret; every "$0" is removed, the first one places it
// (no marker: the caret goes after the text).
Insertion fromTemplate(std::string_view text);

// Replaces `range` by the insertion; the caret goes between its two parts.
SelectionEdit insert(TextRange range, const Insertion& insertion);

// The text as a block on lines of its own: a line feed before it when text other than blanks
// precedes the trigger on its line, and one after it when such text follows the query.
SelectionEdit block(const LineTable& lines, TextRange trigger, std::string_view text);

// The trigger's line with `prefix` in place of any block prefix it had (heading marker, list
// marker, task box, quote marker, blurb prefix), its indentation kept and the trigger removed;
// the caret stays where the slash was, relative to the text after the prefix.
SelectionEdit linePrefix(const LineTable& lines, TextRange trigger, std::string_view prefix);

// The footnote command: the reference of the next free number at the trigger, and its
// definition at the very end of the text (in the text after the reference is in).
struct Footnote {
    SelectionEdit reference;
    TextEdit definition;
};
Footnote footnote(const LineTable& lines, TextRange trigger);

// The number after the largest footnote label ("[^7]" or "[^7]:") in the text, 1 when there is
// none. Labels are ASCII digits; one too large to count on is passed over.
int64_t nextFootnoteNumber(std::u16string_view units);

// `target` relative to the folder `base`, with ".." where it goes up; the absolute path when
// there is no base.
std::string relativePath(const std::optional<std::string>& base, const std::string& target);

// A path written as a Markdown link destination that reads back as the same path: in angle
// brackets when it holds blanks, parentheses or angle brackets, backslashes and angle brackets
// escaped; "%" and "&" percent-encoded (image sources are percent-decoded, and an escaped "&"
// would still start a character reference), as are blanks at either end (sources are trimmed).
std::string destination(std::string_view path);

// Alternative text with "[", "]" and "\" escaped.
std::string escapedAltText(std::string_view text);

// The image command for the chosen file: the reference (the figure form with attributes when
// `leanpub`) on a line of its own at the trigger. A path that is not UTF-8 or holds a control
// character is refused with the reason, and nothing is inserted.
std::variant<SelectionEdit, std::string> image(const LineTable& lines, TextRange trigger, bool leanpub,
                                               const std::optional<std::string>& documentDirectory,
                                               const std::string& chosenPath);

} // namespace scrivlet::SlashEdits
