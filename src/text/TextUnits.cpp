#include "text/TextUnits.h"

#include <cstdint>

#include <unicode/unistr.h>

#include "util/Utf16.h"

namespace scrivlet::TextUnits {

std::string toUtf8(std::u16string_view units) {
    std::string out;
    icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
    return out;
}

std::u16string fromUtf8(std::string_view utf8) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return std::u16string(units.getBuffer(), static_cast<size_t>(units.length()));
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
