#pragma once

#include <gdkmm/rgba.h>

#include "appearance/Palette.h"
#include "settings/AppTheme.h"

// The desktop side of themes: libadwaita's style manager forces or follows the light or dark
// look, and themed colours are turned into GDK colours at the moment they are drawn.
namespace scrivlet::StyleManager {

// Follow the desktop, force light or force dark, as the theme asks.
void apply(Appearance appearance);

// Whether the application is drawn dark right now.
bool isDark();

Gdk::RGBA toGdk(const Rgba& color);
// The colour to draw now.
Gdk::RGBA resolve(const ThemedColor& color);

} // namespace scrivlet::StyleManager
