/*
 * Holds the fixed colour tables of the themes and gives them out by field, as CSS variables, or as
 * a whole table for a theme. The tables are constants, so references to them stay valid while the
 * program runs.
 */
#include "appearance/ThemeColors.h"

#include <cstdio>

namespace scrivlet {

// The values are positional: inserting or swapping one shifts colours without a compile error. The
// last is optional, and neither operator[] nor css gives it out.
const ThemeColors ThemeColors::light = {0xFBFBFA, 0x2A2A2A, 0x111111, 0xBDBDB8, 0x9A9A95, 0xC9C9C4, 0x0A9DFF, 0x1C76C9,
                                        0xEFEFEC, 0x5B4A8A, 0x6D6D68, 0xFFE3A1, 0xFFF29A, 0xE2E2DE, 0xF3F3F0, std::nullopt};
const ThemeColors ThemeColors::paper = {0xFFFFFF, 0x1E1E1E, 0x000000, 0xC6C6C6, 0x9A9A9A, 0xD2D2D2, 0x1F6FEB, 0x1F5FAF,
                                        0xF4F4F4, 0x5A3E8A, 0x666666, 0xFFE08A, 0xFFF3A0, 0xE6E6E6, 0xF6F6F6, 0xFFFFFF};
const ThemeColors ThemeColors::sepia = {0xF4ECD8, 0x5B4636, 0x3B2A1E, 0xC8B597, 0x9F8A6C, 0xD3C4A6, 0xB0651E, 0x985A1F,
                                        0xEADDBF, 0x7A4B2A, 0x7E6852, 0xE9C578, 0xEFD98A, 0xDCCAA8, 0xEDE2C8, 0xEAE0C8};
const ThemeColors ThemeColors::dark = {0x1A1A1C, 0xD4D4D2, 0xEDEDEB, 0x56565A, 0x7A7A7E, 0x4A4A4E, 0x2BAAFF, 0x5AB0F5,
                                       0x26262A, 0xC2B3F0, 0x9A9A9E, 0x5C4716, 0x5A5216, 0x333336, 0x222225, std::nullopt};

uint32_t ThemeColors::operator[](ColorField field) const {
    // There is no default case, so compilers that check enum switches can warn when a new field
    // has no entry here. The return below serves values outside the enum.
    switch (field) {
    case ColorField::background: return background;
    case ColorField::text: return text;
    case ColorField::heading: return heading;
    case ColorField::syntax: return syntax;
    case ColorField::marker: return marker;
    case ColorField::dimmed: return dimmed;
    case ColorField::accent: return accent;
    case ColorField::link: return link;
    case ColorField::codeBackground: return codeBackground;
    case ColorField::codeText: return codeText;
    case ColorField::quote: return quote;
    case ColorField::placeholder: return placeholder;
    case ColorField::highlight: return highlight;
    case ColorField::rule: return rule;
    case ColorField::blurbBackground: return blurbBackground;
    }
    return text;
}

std::string ThemeColors::css() const {
    auto hex = [](uint32_t v) {
        // Room for "#", six digits and the closing zero; the mask keeps the number to six digits,
        // and the padding writes 0 as "#000000".
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "#%06X", v & 0xFFFFFF);
        return std::string(buffer);
    };
    // Bare declarations without a selector: the caller has to place them inside a rule. Some names
    // differ from the fields, with marker written as --muted and highlight as --mark.
    return "--bg: " + hex(background) + "; --text: " + hex(text) + "; --heading: " + hex(heading) +
           "; --muted: " + hex(marker) + ";\n--rule: " + hex(rule) + "; --link: " + hex(link) +
           "; --code-bg: " + hex(codeBackground) + "; --code: " + hex(codeText) + ";\n--placeholder: " + hex(placeholder) +
           "; --mark: " + hex(highlight) + "; --blurb-bg: " + hex(blurbBackground) + ";\n--accent: " + hex(accent) + ";";
}

const ThemeColors& colorsOf(AppTheme theme) {
    switch (theme) {
    case AppTheme::paper: return ThemeColors::paper;
    case AppTheme::sepia: return ThemeColors::sepia;
    case AppTheme::dark: return ThemeColors::dark;
    // The system theme lands here too and gets the light table; Palette::color handles system
    // before calling this, so that its colours can follow the desktop.
    default: return ThemeColors::light;
    }
}

} // namespace scrivlet
