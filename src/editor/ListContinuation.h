#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace scrivlet::ListContinuation {

// Where Return is pressed.
struct Context {
    bool selectionEmpty = true;
    // The open file is plain text: no Markdown aids.
    bool plainText = false;
    // The caret's line lies inside a fenced code block.
    bool inCodeBlock = false;
};

// The text view's own line break.
struct Newline {
    bool operator==(const Newline&) const = default;
};
// Replace the selection by `text` (UTF-8, starting with a line feed), as if typed.
struct Insert {
    std::string text;
    bool operator==(const Insert&) const = default;
};
// Remove the `length` UTF-16 units before the caret (an empty item's marker); no line break.
struct EndList {
    int64_t length = 0;
    bool operator==(const EndList&) const = default;
};

using Action = std::variant<Newline, Insert, EndList>;

// What Return does, given the caret's line up to the caret (`prefix`, UTF-16; the text after the
// caret is never looked at).
//  - Plain text, and lines of fenced code: a line feed and the line's leading spaces and tabs.
//  - A selection: the ordinary line break.
//  - A list item, task or quote ("- ", "3. ", "4) ", "- [x] ", "> ", indented or not): an empty
//    item ends the list; otherwise the next item's marker follows the line feed, with the number
//    counted up, the blanks after the marker kept as typed and an open task box.
//  - Anything else: the ordinary line break.
// Numbers are ASCII digits; one that would not fit a signed 64-bit integer after counting up is
// repeated unchanged.
Action onReturn(std::u16string_view prefix, Context context);

} // namespace scrivlet::ListContinuation
