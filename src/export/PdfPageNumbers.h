#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/FontFamily.h"

// A printed book's page numbers, put on pages a printer made without them: each page is drawn
// again as it was (its text stays text, its fonts stay embedded) with its number centred at its
// foot.
namespace scrivlet::PdfPageNumbers {

// "xiv" for 14: front matter's numbers. Numbers from 1 to 3999.
std::string roman(int number);

// A PDF file whose pages are numbered on their own, from 1.
struct Part {
    std::string file;
    // i, ii, iii… rather than 1, 2, 3….
    bool roman = false;
};

// Writes the pages of `parts`, in order, to `destination` (overwritten), numbered in `family`'s
// regular face; the first part's title is the book's. Why not, when a part is no readable PDF or
// the destination cannot be written.
std::optional<std::string> write(const std::vector<Part>& parts, FontFamily family, const std::string& destination);

} // namespace scrivlet::PdfPageNumbers
