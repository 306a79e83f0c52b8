#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/FontFamily.h"

// The chosen font family inside an e-book.
namespace scrivlet::BookFonts {

struct Font {
    // The file's name, "iAWriterQuattroS-Regular.ttf".
    std::string file;
    std::string mediaType;
    std::string bytes;
};

struct Embedded {
    // "@font-face" rules for `fonts`, then the body's font.
    std::string css;
    std::vector<Font> fonts;
};

// Whether an sfnt font's embedding permissions (the OS/2 table's fsType) let a document carry it:
// installable, preview and print, or editable; not restricted or bitmap only. A font without the
// table makes no restriction.
bool allowsEmbedding(std::string_view sfnt);

// The packaged faces of `family` that allow embedding, addressed as `folder` + their file's name,
// and the family's font stack for the body; a face that forbids it is left out, and the text
// falls back as the stack says.
Embedded forBook(FontFamily family, const std::string& folder);

} // namespace scrivlet::BookFonts
