#include "editor/TextHazards.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace scrivlet::TextHazards {

namespace {

bool isParagraphBreak(char16_t u) { return u == u'\n' || u == u'\r' || u == u'\u2029'; }

// A position at or after `at` that does not split a surrogate pair.
int64_t unitBoundary(std::u16string_view text, int64_t at) {
    return at < static_cast<int64_t>(text.size()) && U16_IS_TRAIL(text[static_cast<size_t>(at)]) ? at + 1 : at;
}

// The position `count` code points after `from`.
int64_t advanceCodePoints(std::u16string_view text, int64_t from, int64_t count) {
    int64_t at = from;
    for (int64_t i = 0; i < count && at < static_cast<int64_t>(text.size()); ++i) {
        at += U16_IS_LEAD(text[static_cast<size_t>(at)]) && at + 1 < static_cast<int64_t>(text.size()) &&
                      U16_IS_TRAIL(text[static_cast<size_t>(at) + 1])
                  ? 2
                  : 1;
    }
    return at;
}

// Where the clusters of more than `maxClusterCodePoints` code points are. A cluster that long
// holds that many code points outside ASCII in a row (ASCII forms no cluster longer than "\r\n"),
// so the break iterator is only run over such stretches.
void findLongClusters(std::u16string_view text, std::vector<TextRange>& clusters) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return;
    }
    const auto size = static_cast<int64_t>(text.size());
    int64_t at = 0;
    while (at < size) {
        if (text[static_cast<size_t>(at)] < 0x80) {
            ++at;
            continue;
        }
        int64_t end = at;
        while (end < size && text[static_cast<size_t>(end)] >= 0x80) {
            ++end;
        }
        if (end - at >= maxClusterCodePoints - 1) {
            // The cluster may start with the ASCII letter before the stretch.
            const int64_t from = at > 0 ? at - 1 : at;
            const icu::UnicodeString stretch(false, reinterpret_cast<const UChar*>(text.data() + from),
                                             static_cast<int32_t>(end - from));
            breaks->setText(stretch);
            for (int32_t start = breaks->first(), next = breaks->next(); next != icu::BreakIterator::DONE;
                 start = next, next = breaks->next()) {
                if (next - start > maxClusterCodePoints &&
                    stretch.countChar32(start, next - start) > maxClusterCodePoints) {
                    clusters.push_back({from + start, next - start});
                }
            }
        }
        at = end;
    }
}

} // namespace

Found find(std::u16string_view text) {
    Found found;
    std::vector<TextRange> clusters;
    findLongClusters(text, clusters);
    auto cluster = clusters.begin();
    const auto size = static_cast<int64_t>(text.size());
    for (int64_t lineStart = 0; lineStart <= size;) {
        int64_t lineEnd = lineStart;
        while (lineEnd < size && !isParagraphBreak(text[static_cast<size_t>(lineEnd)])) {
            ++lineEnd;
        }
        const int64_t cut = lineEnd - lineStart > maxLineLength ? unitBoundary(text, lineStart + maxLineLength) : lineEnd;
        for (; cluster != clusters.end() && cluster->location < lineEnd; ++cluster) {
            const int64_t shownEnd = advanceCodePoints(text, cluster->location, maxClusterCodePoints);
            if (shownEnd < cut) {
                found.concealed.push_back({shownEnd, std::min(cluster->location + cluster->length, cut) - shownEnd});
                ++found.longClusters;
            }
        }
        if (cut < lineEnd) {
            found.concealed.push_back({cut, lineEnd - cut});
            ++found.longLines;
        }
        if (lineEnd >= size) {
            break;
        }
        lineStart = lineEnd + (text[static_cast<size_t>(lineEnd)] == u'\r' && lineEnd + 1 < size &&
                                       text[static_cast<size_t>(lineEnd) + 1] == u'\n'
                                   ? 2
                                   : 1);
    }
    // Runs that meet (the marks of a cluster up to the cut of its long line) are one.
    std::vector<TextRange> merged;
    for (const TextRange& range : found.concealed) {
        if (!merged.empty() && merged.back().location + merged.back().length >= range.location) {
            merged.back().length = range.location + range.length - merged.back().location;
        } else {
            merged.push_back(range);
        }
    }
    found.concealed = std::move(merged);
    return found;
}

namespace {

// Whether `utf8` may hold a hazard, read as bytes without converting it: a line of more than
// `maxLineLength` units has more bytes than that, and the stretch outside ASCII that `find` looks
// at for a long cluster (`maxClusterCodePoints - 1` units or more) takes at least two bytes a unit.
// Ordinary prose is done with in one pass over its bytes.
bool mayHoldHazard(std::string_view utf8) {
    int64_t lineBytes = 0;
    int64_t highBytes = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        lineBytes = byte == '\n' || byte == '\r' ? 0 : lineBytes + 1;
        highBytes = byte >= 0x80 ? highBytes + 1 : 0;
        if (lineBytes > maxLineLength || highBytes >= 2 * (maxClusterCodePoints - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<Shortened> shorten(std::string_view utf8) {
    if (!mayHoldHazard(utf8)) {
        return std::nullopt;
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.getBuffer()),
                                    static_cast<size_t>(text.length()));
    Found found = find(units);
    if (!found.any()) {
        return std::nullopt;
    }
    icu::UnicodeString shown;
    int64_t copied = 0;
    for (const TextRange& range : found.concealed) {
        shown.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(range.location - copied));
        shown.append(static_cast<UChar>(0x2026));
        copied = range.location + range.length;
    }
    shown.append(text, static_cast<int32_t>(copied), static_cast<int32_t>(units.size() - copied));
    Shortened result{{}, std::move(found)};
    shown.toUTF8String(result.text);
    return result;
}

std::optional<std::string> notice(const Found& found, std::string_view name) {
    if (!found.any()) {
        return std::nullopt;
    }
    std::string what;
    if (found.longLines > 0) {
        what = found.longLines == 1 ? "a line too long" : std::to_string(found.longLines) + " lines too long";
    }
    if (found.longClusters > 0) {
        what += what.empty() ? "" : " and ";
        what += found.longClusters == 1 ? "a character with too many accent marks"
                                        : std::to_string(found.longClusters) + " characters with too many accent marks";
    }
    return "\u201c" + std::string(name) + "\u201d has " + what +
           " to show in full. It is shown shortened and read-only; the file stays as it is.";
}

} // namespace scrivlet::TextHazards
