#pragma once

#include <string_view>
#include <vector>

#include "text/TextSystem.h"

namespace scrivlet::SpellRanges {

// The words of one line that spelling is checked on, as ranges of UTF-16 units from the line's
// start. `line` is the line's text without its terminator.
//
// Words are Unicode words made of letters; underscores split them (so "_word_" is the word
// "word"), and pieces with digits are left out. Never checked: lines of fenced code blocks
// (`inCodeBlock`), attribute lines and directives such as "{pagebreak}", code spans, link
// destinations ("(…)" after "]("), bare http(s) addresses, autolinks and HTML tags ("<…>"),
// HTML comments and character references ("&nbsp;"), footnote ids ("[^id]"), and the label of
// a writer's note ("[TODO: …]" keeps "TODO" out; the words after the label are checked).
std::vector<TextRange> wordsToCheck(std::u16string_view line, bool inCodeBlock);

} // namespace scrivlet::SpellRanges
