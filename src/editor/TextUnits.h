#pragma once

#include <string>
#include <string_view>

// Conversions between the editor's UTF-16 units and the UTF-8 the text system takes. Ill-formed
// input converts to U+FFFD.
namespace scrivlet::TextUnits {

std::string toUtf8(std::u16string_view units);
std::u16string fromUtf8(std::string_view utf8);

} // namespace scrivlet::TextUnits
