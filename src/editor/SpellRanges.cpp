#include "editor/SpellRanges.h"

#include <algorithm>
#include <compare>
#include <memory>
#include <string>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include "rendering/Markua.h"
#include "text/LineMatcher.h"
#include "text/TextUnits.h"
#include "util/UnicodeText.h"

namespace scrivlet::SpellRanges {
namespace {

using View = std::u16string_view;
constexpr size_t npos = View::npos;

// Ranges of the line that are never checked: added in any order, possibly overlapping; then
// merged once, so that each word's test is a binary search.
class Exclusions final {
public:
    void add(size_t begin, size_t end) { ranges_.push_back({begin, end}); }

    void merge() {
        std::sort(ranges_.begin(), ranges_.end());
        std::vector<Range> merged;
        for (const Range& range : ranges_) {
            if (!merged.empty() && range.begin <= merged.back().end) {
                merged.back().end = std::max(merged.back().end, range.end);
            } else {
                merged.push_back(range);
            }
        }
        ranges_ = std::move(merged);
    }

    // Whether [begin, end) overlaps a range; after `merge`.
    bool touches(size_t begin, size_t end) const {
        const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), begin,
                                            [](size_t at, const Range& range) { return at < range.end; });
        return after != ranges_.end() && after->begin < end;
    }

private:
    struct Range {
        size_t begin = 0;
        size_t end = 0;
        auto operator<=>(const Range&) const = default;
    };
    std::vector<Range> ranges_;
};

size_t runEnd(View line, size_t from, char16_t c) {
    while (from < line.size() && line[from] == c) {
        ++from;
    }
    return from;
}

// A run of backticks opens a code span that the next run of the same length closes; a run
// without its partner is literal text.
void excludeCodeSpans(View line, Exclusions& out) {
    size_t at = line.find(u'`');
    while (at != npos) {
        const size_t openEnd = runEnd(line, at, u'`');
        const size_t width = openEnd - at;
        size_t close = line.find(u'`', openEnd);
        while (close != npos && runEnd(line, close, u'`') - close != width) {
            close = line.find(u'`', runEnd(line, close, u'`'));
        }
        if (close == npos) {
            at = line.find(u'`', openEnd);
            continue;
        }
        out.add(at, close + width);
        at = line.find(u'`', close + width);
    }
}

// "(…)" right after "](", up to the parenthesis that balances it; parentheses are paired in one
// pass, so that a line full of unclosed openers costs linear time.
void excludeLinkDestinations(View line, Exclusions& out) {
    std::vector<size_t> open;
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] == u'(') {
            open.push_back(at);
        } else if (line[at] == u')' && !open.empty()) {
            const size_t opener = open.back();
            open.pop_back();
            if (opener > 0 && line[opener - 1] == u']') {
                out.add(opener, at + 1);
            }
        }
    }
}

void excludeBareAddresses(View line, Exclusions& out) {
    for (const View scheme : {View(u"http://"), View(u"https://")}) {
        for (size_t at = line.find(scheme); at != npos; at = line.find(scheme, at)) {
            const size_t begin = at;
            while (at < line.size() && !u_isUWhiteSpace(line[at])) {
                ++at;
            }
            out.add(begin, at);
        }
    }
}

// Comments run to "-->" (or the line's end); a "<" followed by a letter, "/", "!" or "?" is a tag
// or an autolink when a ">" closes it before another "<" opens. Each closer is looked for only up
// to the next opener, so the scan stays linear.
void excludeAngleBrackets(View line, Exclusions& out) {
    for (size_t at = line.find(u'<'); at != npos; at = line.find(u'<', at + 1)) {
        if (line.substr(at).starts_with(u"<!--")) {
            const size_t close = line.find(u"-->", at + 4);
            out.add(at, close == npos ? line.size() : close + 3);
            if (close == npos) {
                return;
            }
            at = close + 2;
            continue;
        }
        const char16_t next = at + 1 < line.size() ? line[at + 1] : u' ';
        if (!u_isalpha(next) && next != u'/' && next != u'!' && next != u'?') {
            continue;
        }
        const size_t close = line.substr(0, line.find(u'<', at + 1)).find(u'>', at);
        if (close != npos) {
            out.add(at, close + 1);
        }
    }
}

bool isReferenceCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'#';
}

// Character references: "&" and a name or number, closed by ";" ("&nbsp;", "&#8212;").
void excludeCharacterReferences(View line, Exclusions& out) {
    for (size_t at = line.find(u'&'); at != npos; at = line.find(u'&', at + 1)) {
        size_t end = at + 1;
        while (end < line.size() && isReferenceCharacter(line[end])) {
            ++end;
        }
        if (end > at + 1 && end < line.size() && line[end] == u';') {
            out.add(at, end + 1);
        }
    }
}

// An id holds no "[": its "]" is looked for only up to the next one.
void excludeFootnoteIds(View line, Exclusions& out) {
    for (size_t at = line.find(u"[^"); at != npos; at = line.find(u"[^", at + 1)) {
        const size_t close = line.substr(0, line.find(u'[', at + 1)).find(u']', at);
        if (close != npos) {
            out.add(at, close + 1);
        }
    }
}

bool isLabelCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-';
}

// A note's label is "[" and its name up to the colon ("[NOTE TO SELF:"), or the keyword alone
// ("[TODO" of "[TODO check]").
void excludeNoteLabels(std::string_view utf8, Exclusions& out) {
    TextUnits::OffsetCounter units(utf8);
    LineMatcher(utf8).forEach(Markua::placeholder(), [&](const util::IcuRegex::Match& match) {
        const std::string_view note = match.group(utf8, 0);
        size_t label = 1;
        while (label < note.size() && isLabelCharacter(note[label])) {
            ++label;
        }
        if (label < note.size() && note[label] == ':') {
            ++label;
        } else {
            label = 1;
            while (label < note.size() && note[label] >= 'A' && note[label] <= 'Z') {
                ++label;
            }
        }
        const size_t begin = match.ranges[0].begin;
        const auto labelStart = static_cast<size_t>(units.at(begin));
        out.add(labelStart, static_cast<size_t>(units.at(begin + label)));
    });
}

// One iterator per thread, made once: making a word iterator costs far more than one line's work.
icu::BreakIterator* wordIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

bool hasDigit(View word) {
    for (int32_t at = 0; at < static_cast<int32_t>(word.size());) {
        UChar32 c = 0;
        U16_NEXT(word.data(), at, static_cast<int32_t>(word.size()), c);
        if (u_isdigit(c)) {
            return true;
        }
    }
    return false;
}

// Splits a word at underscores and keeps the pieces without digits that touch no exclusion.
void addPieces(View line, size_t begin, size_t end, const Exclusions& excluded, std::vector<TextRange>& out) {
    while (begin < end) {
        const size_t underscore = std::min(line.substr(0, end).find(u'_', begin), end);
        const View piece = line.substr(begin, underscore - begin);
        if (!piece.empty() && !hasDigit(piece) && !excluded.touches(begin, underscore)) {
            out.push_back({static_cast<int64_t>(begin), static_cast<int64_t>(piece.size())});
        }
        begin = underscore + 1;
    }
}

} // namespace

std::vector<TextRange> wordsToCheck(std::u16string_view line, bool inCodeBlock) {
    std::vector<TextRange> words;
    icu::BreakIterator* iterator = wordIterator();
    if (inCodeBlock || !iterator) {
        return words;
    }
    const std::string utf8 = TextUnits::toUtf8(line);
    if (Markua::attributeLine().firstMatch(util::trimSpaces(utf8))) {
        return words;
    }
    Exclusions excluded;
    excludeCodeSpans(line, excluded);
    excludeLinkDestinations(line, excluded);
    excludeBareAddresses(line, excluded);
    excludeAngleBrackets(line, excluded);
    excludeFootnoteIds(line, excluded);
    excludeCharacterReferences(line, excluded);
    excludeNoteLabels(utf8, excluded);
    excluded.merge();

    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUChars(nullptr, line.data(), static_cast<int64_t>(line.size()), &status);
    iterator->setText(text, status);
    if (U_SUCCESS(status)) {
        int32_t begin = iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; begin = end, end = iterator->next()) {
            const int32_t kind = iterator->getRuleStatus();
            if (kind >= UBRK_WORD_LETTER && kind < UBRK_WORD_IDEO_LIMIT) {
                addPieces(line, static_cast<size_t>(begin), static_cast<size_t>(end), excluded, words);
            }
        }
    }
    // The iterator keeps its own shallow clone of `text`; it must not outlive this call's line.
    iterator->setText(icu::UnicodeString());
    utext_close(text);
    return words;
}

} // namespace scrivlet::SpellRanges
