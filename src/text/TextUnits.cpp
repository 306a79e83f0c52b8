#include "text/TextUnits.h"

#include <cstdint>

#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "util/Utf16.h"

namespace scrivlet::TextUnits {

std::string toUtf8(std::u16string_view units) {
    std::string out;
    icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
    return out;
}

std::u16string fromUtf8(std::string_view utf8) {
    // A byte never makes more than one unit, and ASCII, most of a manuscript, is copied as it is;
    // an ill-formed sequence becomes U+FFFD, as ICU's converter makes it.
    std::u16string units(utf8.size(), u'\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int64_t>(utf8.size());
    size_t out = 0;
    for (int64_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            units[out++] = bytes[i++];
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            c = 0xFFFD;
        }
        if (U_IS_BMP(c)) {
            units[out++] = static_cast<char16_t>(c);
        } else {
            units[out++] = U16_LEAD(c);
            units[out++] = U16_TRAIL(c);
        }
    }
    units.resize(out);
    return units;
}

int64_t OffsetCounter::at(size_t byteOffset) {
    if (byteOffset < byte_) {
        byte_ = 0;
        units_ = 0;
    }
    units_ += Utf16::length(utf8_.substr(byte_, byteOffset - byte_));
    byte_ = byteOffset;
    return units_;
}

} // namespace scrivlet::TextUnits
