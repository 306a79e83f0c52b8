/*
 * Works on UTF-8 bytes held in string views, handling plain ASCII by simple byte tests and turning
 * to ICU only where a byte of 0x80 or above appears. Trimming and cluster walking return slices of
 * the caller's text, so those are valid only as long as that text; lower-casing builds a new
 * string. Malformed bytes make the validity check fail, while elsewhere they are treated as U+FFFD
 * or simply as something that is not a space. The one shared state is a break iterator prototype,
 * cloned for each walk.
 */
#include "util/UnicodeText.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace scrivlet::util {

namespace {

// Tab is named separately because its category is control, not space separator. Line feeds and
// carriage returns are controls too, so they fail both tests.
bool isSpace(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Decodes the code point at `i`; advances `i`. Invalid sequences decode as U+FFFD.
UChar32 next(std::string_view text, int32_t& i) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : c;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int64_t>(text.size());
    for (int64_t i = 0; i < size;) {
        // Runs of ASCII, most of a manuscript, are passed over eight bytes at a time.
        uint64_t eight = 0;
        // The mask picks the top bit of each of the eight bytes, which is clear exactly when a
        // byte is ASCII. The copy avoids reading a 64-bit value from an unaligned address.
        while (i + 8 <= size && (std::memcpy(&eight, bytes + i, 8), (eight & 0x8080808080808080) == 0)) {
            i += 8;
        }
        if (i == size) {
            break;
        }
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        int32_t offset = 0;
        UChar32 c;
        // Four bytes hold the longest sequence. Decoding from a small local offset keeps ICU's
        // 32-bit index in range while `i` is 64-bit; a sequence cut off by the end of the text
        // comes out negative.
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(size - i, 4));
        U8_NEXT(bytes + i, offset, chunk, c);
        if (c < 0) {
            return false;
        }
        i += offset;
    }
    return true;
}

std::string_view trimSpaces(std::string_view text) {
    // Fast path for ASCII ends, which is nearly every line.
    size_t begin = 0;
    while (begin < text.size()) {
        const auto b = static_cast<unsigned char>(text[begin]);
        if (b == ' ' || b == '\t') {
            ++begin;
            continue;
        }
        if (b < 0x80) {
            break;
        }
        int32_t i = static_cast<int32_t>(begin);
        if (!isSpace(next(text, i))) {
            break;
        }
        begin = static_cast<size_t>(i);
    }
    size_t end = text.size();
    while (end > begin) {
        const auto b = static_cast<unsigned char>(text[end - 1]);
        if (b == ' ' || b == '\t') {
            --end;
            continue;
        }
        if (b < 0x80) {
            break;
        }
        int32_t i = static_cast<int32_t>(end);
        UChar32 c;
        // `begin` is the lower limit, so the backward step never enters what the first loop
        // removed. For "a" plus a no-break space (61 C2 A0), `end` goes from 3 to 1.
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(begin), i, c);
        if (c < 0 || !isSpace(c)) {
            break;
        }
        end = static_cast<size_t>(i);
    }
    return text.substr(begin, end - begin);
}

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::string out;
    if (ascii) {
        out.reserve(text.size());
        for (char ch : text) {
            out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
        }
        return out;
    }
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The length may change: "İ" (two bytes) becomes "i" plus a combining dot (three bytes).
    unicode.toLower(icu::Locale::getRoot());
    unicode.toUTF8String(out);
    return out;
}

void forEachGrapheme(std::string_view text, const std::function<void(std::string_view, char32_t)>& visit) {
    if (text.empty()) {
        return;
    }
    // In ASCII text every character is a cluster of its own, except a carriage return followed
    // by a line feed.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            visit(text.substr(i, length), static_cast<char32_t>(text[i]));
            // For "\r\n" this adds 1 and the loop adds another, so the line feed is not visited
            // again.
            i += length - 1;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Creating a break iterator is costly; clone a prototype made once per process.
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode s = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), s));
        if (U_FAILURE(s)) {
            std::abort();
        }
        return it;
    }();
    std::unique_ptr<icu::BreakIterator> breaks(prototype->clone());
    // Over a UTF-8 UText the boundaries are byte offsets, so they can slice `text` directly.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    breaks->setText(ut, status);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        int32_t i = start;
        const UChar32 first = next(text, i);
        visit(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), static_cast<char32_t>(first));
    }
    utext_close(ut);
}

bool isLetterOrNumber(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    // The numeric type also admits characters such as "½", which is not alphabetic.
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace scrivlet::util
