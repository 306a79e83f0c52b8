/*
 * Walks UTF-8 one sequence at a time, looking at lead bytes alone: a four-byte sequence is a
 * surrogate pair, two UTF-16 units, and a shorter one is one unit. The text must be well-formed,
 * and each call counts from its start.
 */
#include "util/Utf16.h"

namespace scrivlet::Utf16 {

namespace {

// The byte length of the UTF-8 sequence that starts with `lead`.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    return 4;
}

} // namespace

int64_t length(std::string_view utf8) {
    int64_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const int n = sequenceLength(static_cast<unsigned char>(utf8[i]));
        units += n == 4 ? 2 : 1;
        i += static_cast<size_t>(n);
    }
    return units;
}

int64_t toCodePoints(std::string_view utf8, int64_t utf16Offset) {
    int64_t units = 0;
    int64_t points = 0;
    for (size_t i = 0; i < utf8.size();) {
        const int n = sequenceLength(static_cast<unsigned char>(utf8[i]));
        const int width = n == 4 ? 2 : 1;
        // In "a", U+1F600, "b", offset 2 falls inside the pair: 1 + 2 exceeds 2, so the answer is
        // 1. Offset 3 gives 2.
        if (units + width > utf16Offset) {
            break;
        }
        units += width;
        ++points;
        i += static_cast<size_t>(n);
    }
    return points;
}

int64_t fromCodePoints(std::string_view utf8, int64_t codePointOffset) {
    int64_t units = 0;
    int64_t points = 0;
    for (size_t i = 0; i < utf8.size() && points < codePointOffset; ++points) {
        const int n = sequenceLength(static_cast<unsigned char>(utf8[i]));
        units += n == 4 ? 2 : 1;
        i += static_cast<size_t>(n);
    }
    return units;
}

} // namespace scrivlet::Utf16
