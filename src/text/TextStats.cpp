#include "text/TextStats.h"

#include <algorithm>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "text/LineMatcher.h"
#include "rendering/Markua.h"

namespace scrivlet {
namespace {

bool isWordCharacter(UChar32 c) {
    if (c == U'\'' || c == U'\u2019') {
        return true;
    }
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

int64_t countWords(std::string_view text) {
    int64_t words = 0;
    bool inWord = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        if (bytes[i] < 0x80) {
            c = bytes[i++];
        } else {
            U8_NEXT(bytes, i, length, c);
        }
        const bool word = c >= 0 && isWordCharacter(c);
        words += word && !inWord ? 1 : 0;
        inWord = word;
    }
    return words;
}

// Notes never span lines, so each line is matched on its own with the styler's bounded work;
// lines without a bracket are skipped unread.
int64_t countNotes(std::string_view text) {
    int64_t notes = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        if (line.find('[') != std::string_view::npos) {
            LineMatcher(line).forEach(Markua::placeholder(), [&](const util::IcuRegex::Match&) { ++notes; });
        }
        start = end + 1;
    }
    return notes;
}

} // namespace

TextStats TextStats::of(std::string_view text) {
    return {countWords(text), countNotes(text)};
}

int64_t TextStats::wordsIn(std::string_view text) { return countWords(text); }

int64_t TextStats::readingMinutes() const {
    const int64_t minutes = (2 * words + wordsPerMinute) / (2 * wordsPerMinute);
    return std::max<int64_t>(1, minutes);
}

} // namespace scrivlet
