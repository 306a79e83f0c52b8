/*
 * Converts text between UTF-16 and UTF-8 by way of ICU's UnicodeString, which counts in int32_t,
 * hence the casts.
 */
#include "editor/TextUnits.h"

#include <cstdint>

#include <unicode/unistr.h>

namespace scrivlet::TextUnits {

std::string toUtf8(std::u16string_view units) {
    std::string out;
    // The string reads the caller's units in place; `false` says they need not end in a null.
    icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
    return out;
}

std::u16string fromUtf8(std::string_view utf8) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return std::u16string(units.getBuffer(), static_cast<size_t>(units.length()));
}

} // namespace scrivlet::TextUnits
