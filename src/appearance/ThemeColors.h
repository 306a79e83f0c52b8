#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/AppTheme.h"

namespace scrivlet {

// The colours that are not optional, by name; `Palette::color` takes one.
enum class ColorField {
    background,
    text,
    heading,
    syntax,
    marker,
    dimmed,
    accent,
    link,
    codeBackground,
    codeText,
    quote,
    placeholder,
    highlight,
    rule,
    blurbBackground,
};

// One theme's colours as 0xRRGGBB sRGB values.
struct ThemeColors {
    uint32_t background;
    uint32_t text;
    uint32_t heading;
    uint32_t syntax;
    uint32_t marker;
    uint32_t dimmed;
    uint32_t accent;
    uint32_t link;
    uint32_t codeBackground;
    uint32_t codeText;
    uint32_t quote;
    uint32_t placeholder;
    uint32_t highlight;
    uint32_t rule;
    uint32_t blurbBackground;
    // Absent: the desktop's own sidebar background stays.
    std::optional<uint32_t> sidebar;

    uint32_t operator[](ColorField field) const;

    // The colours as CSS custom properties for the preview page (no selector, no braces).
    std::string css() const;

    static const ThemeColors light;
    static const ThemeColors paper;
    static const ThemeColors sepia;
    static const ThemeColors dark;
};

// The theme's table; `system` gives the light one.
const ThemeColors& colorsOf(AppTheme theme);

} // namespace scrivlet
