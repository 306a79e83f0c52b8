#pragma once

#include <cstdint>
#include <string_view>

// Positions in the editor are UTF-16 code units; GTK counts characters (code points). These
// convert between the two over a UTF-8 text. Offsets past the end are clamped.
namespace scrivlet::Utf16 {

// The number of UTF-16 code units of a UTF-8 text.
int64_t length(std::string_view utf8);
// The code-point offset of a UTF-16 offset (an offset inside a surrogate pair rounds down).
int64_t toCodePoints(std::string_view utf8, int64_t utf16Offset);
// The UTF-16 offset of a code-point offset.
int64_t fromCodePoints(std::string_view utf8, int64_t codePointOffset);

} // namespace scrivlet::Utf16
