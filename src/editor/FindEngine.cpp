#include "editor/FindEngine.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include "text/TextUnits.h"

namespace scrivlet {
namespace {

// Simple case folding of every character in place. A folding that would change a character's
// number of units (none in Unicode 15) leaves it as it is, so positions stay those of `units`.
std::u16string folded(std::u16string_view units) {
    std::u16string out(units);
    const auto length = static_cast<int32_t>(out.size());
    for (int32_t at = 0; at < length;) {
        const char16_t unit = out[static_cast<size_t>(at)];
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z') {
                out[static_cast<size_t>(at)] = static_cast<char16_t>(unit + (u'a' - u'A'));
            }
            ++at;
            continue;
        }
        const int32_t start = at;
        UChar32 c = 0;
        U16_NEXT(out.data(), at, length, c);
        const UChar32 fold = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (fold != c && U16_LENGTH(fold) == at - start) {
            int32_t write = start;
            U16_APPEND_UNSAFE(out.data(), write, fold);
        }
    }
    return out;
}

constexpr size_t npos = std::u16string_view::npos;

// Where `needle` next occurs in `text` at or after `from`. Short needles are compared in place,
// which is fastest for the words people look for; long ones use Boyer-Moore, whose shifts keep a
// long query over repetitive text (a run of one letter) from costing its length at every position.
size_t findFrom(std::u16string_view text, std::u16string_view needle, size_t from) {
    constexpr size_t longNeedle = 32;
    if (needle.size() <= longNeedle) {
        return text.find(needle, from);
    }
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                   std::boyer_moore_searcher(needle.begin(), needle.end()));
    return found == text.end() ? npos : static_cast<size_t>(found - text.begin());
}

// Word boundaries of a text, for whole-word matching.
class WordBoundaries final {
public:
    explicit WordBoundaries(std::u16string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        text_ = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        iterator_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status)) {
            iterator_->setText(text_, status);
        }
        if (U_FAILURE(status)) {
            iterator_.reset();
        }
    }
    ~WordBoundaries() { utext_close(text_); }
    WordBoundaries(const WordBoundaries&) = delete;
    WordBoundaries& operator=(const WordBoundaries&) = delete;

    // Without ICU's word rules every position counts as a boundary.
    bool isBoundary(int64_t position) const { return !iterator_ || iterator_->isBoundary(static_cast<int32_t>(position)); }

private:
    UText* text_ = nullptr;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

// The index of the first match starting at or after `position`; the count when there is none.
size_t firstAtOrAfter(const std::vector<TextRange>& matches, int64_t position) {
    const auto startsBefore = [](const TextRange& match, int64_t at) { return match.location < at; };
    const auto found = std::lower_bound(matches.begin(), matches.end(), position, startsBefore);
    return static_cast<size_t>(found - matches.begin());
}

} // namespace

void FindEngine::search(std::u16string_view text, std::string_view query, Options options) {
    matches_.clear();
    std::u16string needle = TextUnits::fromUtf8(query);
    if (needle.empty() || needle.size() > text.size()) {
        return;
    }
    std::u16string foldedText;
    std::u16string_view haystack = text;
    if (!options.matchCase) {
        needle = folded(needle);
        foldedText = folded(text);
        haystack = foldedText;
    }
    // Boundaries come from the text as written.
    std::optional<WordBoundaries> words;
    if (options.wholeWords) {
        words.emplace(text);
    }
    const auto size = static_cast<int64_t>(needle.size());
    for (size_t at = findFrom(haystack, needle, 0); at != npos; at = findFrom(haystack, needle, at)) {
        const auto location = static_cast<int64_t>(at);
        if (words && !(words->isBoundary(location) && words->isBoundary(location + size))) {
            ++at;
            continue;
        }
        matches_.push_back({location, size});
        at += needle.size();
    }
}

std::optional<size_t> FindEngine::next(int64_t position) const {
    if (matches_.empty()) {
        return std::nullopt;
    }
    const size_t found = firstAtOrAfter(matches_, position);
    return found == matches_.size() ? 0 : found;
}

std::optional<size_t> FindEngine::previous(int64_t position) const {
    if (matches_.empty()) {
        return std::nullopt;
    }
    const size_t found = firstAtOrAfter(matches_, position);
    return found == 0 ? matches_.size() - 1 : found - 1;
}

std::string FindEngine::countText(std::optional<size_t> current) const {
    const size_t total = matches_.size();
    if (total == 0) {
        return "No matches";
    }
    if (current) {
        return std::to_string(*current + 1) + " of " + std::to_string(total);
    }
    return std::to_string(total) + (total == 1 ? " match" : " matches");
}

TextEdit FindEngine::replace(size_t index, std::string_view replacement) const {
    return {matches_.at(index), std::string(replacement)};
}

std::optional<TextEdit> FindEngine::replaceAll(std::u16string_view text, std::string_view replacement) const {
    if (matches_.empty()) {
        return std::nullopt;
    }
    const std::u16string with = TextUnits::fromUtf8(replacement);
    const int64_t first = matches_.front().location;
    const int64_t end = matches_.back().location + matches_.back().length;
    std::u16string span;
    int64_t copied = first;
    for (const TextRange& match : matches_) {
        const auto gap = static_cast<size_t>(match.location - copied);
        span.append(text.substr(static_cast<size_t>(copied), gap));
        span.append(with);
        copied = match.location + match.length;
    }
    return TextEdit{{first, end - first}, TextUnits::toUtf8(span)};
}

} // namespace scrivlet
