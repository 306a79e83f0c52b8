/*
 * Collects paint calls as one style per UTF-8 byte, then folds equal neighbours into runs measured
 * in UTF-16 units. The setters go through paint(), so the order of calls matters only where they
 * change the same attribute; runs() reads the result and changes nothing.
 */
#include "editor/LinePainter.h"

namespace scrivlet {

namespace {

// The UTF-16 code units that a UTF-8 byte starts: none for a continuation byte, two for the lead
// byte of a code point outside the Basic Multilingual Plane.
int64_t unitsStartedBy(char byte) {
    // Plain char may be signed; without the cast a lead byte of 0xF0 would compare as a negative
    // number and count one unit.
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) == 0x80) {
        return 0;
    }
    return b >= 0xF0 ? 2 : 1;
}

} // namespace

LinePainter::LinePainter(std::string_view text, const CharStyle& base) : text_(text), styles_(text.size(), base) {}

void LinePainter::setFont(size_t begin, size_t end, FontRole font) {
    paint(begin, end, [font](CharStyle& style) { style.font = font; });
}

void LinePainter::setForeground(size_t begin, size_t end, StyleColor color) {
    paint(begin, end, [color](CharStyle& style) { style.foreground = color; });
}

void LinePainter::setBackground(size_t begin, size_t end, StyleColor color) {
    paint(begin, end, [color](CharStyle& style) { style.background = color; });
}

void LinePainter::setLinkUnderline(size_t begin, size_t end) {
    paint(begin, end, [](CharStyle& style) { style.linkUnderline = true; });
}

void LinePainter::setStrikethrough(size_t begin, size_t end) {
    paint(begin, end, [](CharStyle& style) { style.strikethrough = true; });
}

void LinePainter::addTraits(size_t begin, size_t end, uint8_t traits) {
    paint(begin, end, [traits](CharStyle& style) {
        if (!style.hidden) {
            style.traits |= traits;
        }
    });
}

void LinePainter::syntax(size_t begin, size_t end, bool hide, StyleColor shown) {
    // Hiding leaves the colour as it was, and no setter makes a byte visible again.
    if (hide) {
        paint(begin, end, [](CharStyle& style) { style.hidden = true; });
    } else {
        setForeground(begin, end, shown);
    }
}

std::vector<StyleRun> LinePainter::runs() const {
    std::vector<StyleRun> runs;
    int64_t unit = 0;
    for (size_t i = 0; i < styles_.size();) {
        const int64_t start = unit;
        size_t j = i;
        // A one-byte letter, a two-byte letter and a four-byte emoji in one style make 7 bytes but
        // a run of 4 units.
        for (; j < styles_.size() && styles_[j] == styles_[i]; ++j) {
            unit += unitsStartedBy(text_[j]);
        }
        runs.push_back({start, unit - start, styles_[i]});
        i = j;
    }
    return runs;
}

} // namespace scrivlet
