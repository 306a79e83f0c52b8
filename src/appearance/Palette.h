#pragma once

#include "appearance/ThemeColors.h"
#include "settings/AppTheme.h"

namespace scrivlet {

// An sRGB colour with alpha, channels in 0…1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Rgba&) const = default;

    static Rgba fromRGB(uint32_t rgb, double alpha = 1.0);
};

// A colour as handed out to views: fixed, or one that follows the desktop's light or dark look
// at the moment it is drawn.
struct ThemedColor {
    Rgba light;
    Rgba dark;
    bool followsDesktop = false;

    // The colour to draw when the desktop is (or is not) dark.
    Rgba resolved(bool desktopIsDark) const { return followsDesktop && desktopIsDark ? dark : light; }
    bool operator==(const ThemedColor&) const = default;
};

// Turns theme table entries into colours. Main thread only.
namespace Palette {

// The current theme; views copy the "theme" setting here before they fetch colours.
AppTheme theme();
void setTheme(AppTheme theme);

// The field of the current theme's table; under `system` a colour that follows the desktop.
ThemedColor color(ColorField field, double alpha = 1.0);
ThemedColor dynamic(Rgba light, Rgba dark);

// The alpha of the selected-text tint: stronger on the dark theme.
double selectionAlpha();

} // namespace Palette
} // namespace scrivlet
