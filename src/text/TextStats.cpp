#include "text/TextStats.h"

#include <algorithm>
#include <array>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "rendering/Markua.h"
#include "text/LineMatcher.h"

namespace scrivlet {
namespace {

bool isWordCharacter(UChar32 c) {
    if (c == U'\'' || c == U'\u2019') {
        return true;
    }
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// ASCII word characters (letters, digits and the apostrophe), looked up without asking ICU: most
// of a manuscript is ASCII, and a book is counted whole.
constexpr std::array<bool, 128> asciiWordCharacters = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[static_cast<size_t>(c)] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
    }
    return table;
}();

int64_t countWords(std::string_view text) {
    int64_t words = 0;
    bool inWord = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        bool word = false;
        if (bytes[i] < 0x80) {
            word = asciiWordCharacters[bytes[i++]];
        } else {
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            word = c >= 0 && isWordCharacter(c);
        }
        words += word && !inWord ? 1 : 0;
        inWord = word;
    }
    return words;
}

// A writer's note opens with "[" and a capital letter; a line without one has none to match.
bool mayHoldNote(std::string_view line) {
    for (size_t at = line.find('['); at != std::string_view::npos && at + 1 < line.size(); at = line.find('[', at + 1)) {
        if (line[at + 1] >= 'A' && line[at + 1] <= 'Z') {
            return true;
        }
    }
    return false;
}

// Notes never span lines, so each line is matched on its own with the styler's bounded work;
// lines that cannot hold one are skipped unread.
int64_t countNotes(std::string_view text) {
    int64_t notes = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        if (mayHoldNote(line)) {
            LineMatcher(line).forEach(Markua::placeholder(), [&](const util::IcuRegex::Match&) { ++notes; });
        }
        start = end + 1;
    }
    return notes;
}

} // namespace

TextStats TextStats::of(std::string_view text) { return {countWords(text), countNotes(text)}; }

int64_t TextStats::wordsIn(std::string_view text) { return countWords(text); }

int64_t TextStats::readingMinutes() const {
    const int64_t minutes = (2 * words + wordsPerMinute) / (2 * wordsPerMinute);
    return std::max<int64_t>(1, minutes);
}

} // namespace scrivlet
