/*
 * Keeps the current theme for the whole process and makes colours from its table. A colour already
 * handed out keeps the theme it was made under, so views must fetch theirs again after setTheme.
 */
#include "appearance/Palette.h"

#include "appearance/ThemeColors.h"

namespace scrivlet {

namespace {
AppTheme currentTheme = AppTheme::system;
}

Rgba Rgba::fromRGB(uint32_t rgb, double alpha) {
    // 0x0A9DFF gives red 10/255, green 157/255 and blue 1.
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

namespace Palette {

AppTheme theme() { return currentTheme; }

void setTheme(AppTheme theme) { currentTheme = theme; }

ThemedColor color(ColorField field, double alpha) {
    // Under system both tables go into the colour, and the choice between them waits until
    // resolved is called.
    if (currentTheme == AppTheme::system) {
        return dynamic(Rgba::fromRGB(ThemeColors::light[field], alpha), Rgba::fromRGB(ThemeColors::dark[field], alpha));
    }
    const Rgba fixed = Rgba::fromRGB(colorsOf(currentTheme)[field], alpha);
    return {fixed, fixed, false};
}

ThemedColor dynamic(Rgba light, Rgba dark) { return {light, dark, true}; }

double selectionAlpha() { return currentTheme == AppTheme::dark ? 0.3 : 0.22; }

} // namespace Palette
} // namespace scrivlet
