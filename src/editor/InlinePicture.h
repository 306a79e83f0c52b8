#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/TextStyle.h"
#include "util/IcuRegex.h"

namespace scrivlet::InlinePicture {

// A line that holds nothing but an image: group 1 the alternative text, group 2 the source.
const util::IcuRegex& imageLine();
// The path the image line's source (its group 2) names: angle brackets and escapes taken off.
std::string source(std::string_view written);

// Whether a line may be an image line: after blanks it starts with "![". A cheap test before the
// pattern, and what decides which lines depend on the column's width.
bool mayShowPicture(std::string_view line);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The size a picture of `natural` size is shown at in a column `maxWidth` wide: never wider than
// the column nor taller than 460 points, its proportions kept; enlarged only when a width
// fraction (0 < fraction) asks for a share of the column.
Size displaySize(Size natural, double maxWidth, double widthFraction);

// The width fraction a Markua attribute line such as "{width: 60%}" declares for the image line
// `line`: looked for on the line above, or above one or two blank lines. 0 when there is none.
double attributeWidth(const StyledTextStorage& storage, int64_t line);

} // namespace scrivlet::InlinePicture
