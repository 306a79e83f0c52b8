#pragma once

namespace scrivlet::ExtensionCharacters {

// cmark-gfm keeps one table, for the whole process, of the characters that stop a run of plain
// text while inlines are parsed. Around each inline pass (in cmark_parser_finish, and for each table
// row as the text is fed) it adds the characters of the parser's extensions ("~" for
// strikethrough, "|" for tables) to that table and then clears them again, so the clearing at the
// end of one parse could take "~" away from another parse still reading its inlines.
//
// This file defines that add-and-clear function for the program; the library's calls come here
// instead of to its own. Every parser here attaches the same extensions (rendering/CmarkTree), so
// the characters are added once, with the library's own function, and never cleared: the table then
// holds the same characters for every parse, and no parse writes to it while another one reads.
// (A parser without those extensions would read them too: its text split at "~" and "|", which
// changes no output, but also "~" passed over when it decides whether "*" or "_" next to it opens
// or closes emphasis, which can. There is none here.)
//
// That holds only if the library's calls do come here (a library linked to bind its own calls
// directly would bypass this definition). Until a removal made from inside cmark_parser_finish
// has arrived here, every call is handed on to the library unchanged and `kept` is false: parses
// must then take turns.

// True once the characters stay in the table, so that parses may run at the same time.
bool kept();

// Marks the calling thread as inside cmark_parser_finish while it lives.
class Finishing final {
public:
    Finishing();
    ~Finishing();
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;
};

} // namespace scrivlet::ExtensionCharacters
