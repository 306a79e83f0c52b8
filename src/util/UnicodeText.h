#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Small Unicode helpers over UTF-8 strings, shared by the rendering and workspace code.
namespace scrivlet::util {

// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Removes leading and trailing tabs and space separators (general category Zs).
// Line breaks are not removed.
std::string_view trimSpaces(std::string_view text);

// Full Unicode lower-casing in the root locale.
std::string lowercased(std::string_view text);

// Calls `visit` with each extended grapheme cluster of `text` and its first code point.
void forEachGrapheme(std::string_view text, const std::function<void(std::string_view, char32_t)>& visit);

// A code point counts as a letter when it has the Alphabetic property and as a number when it
// has a numeric type.
bool isLetterOrNumber(char32_t c);

} // namespace scrivlet::util
