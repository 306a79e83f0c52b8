/*
 * Passes the theme's appearance to libadwaita's default style manager and asks that same manager
 * which side of a themed colour to draw, so a forced look also decides the colours.
 */
#include "appearance/StyleManager.h"

#include <adwaita.h>

namespace scrivlet::StyleManager {

void apply(Appearance appearance) {
    AdwColorScheme scheme = ADW_COLOR_SCHEME_DEFAULT;
    if (appearance == Appearance::light) {
        scheme = ADW_COLOR_SCHEME_FORCE_LIGHT;
    } else if (appearance == Appearance::dark) {
        scheme = ADW_COLOR_SCHEME_FORCE_DARK;
    }
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), scheme);
}

bool isDark() { return adw_style_manager_get_dark(adw_style_manager_get_default()); }

Gdk::RGBA toGdk(const Rgba& color) { return Gdk::RGBA(color.red, color.green, color.blue, color.alpha); }

// The result holds only for the present look; resolve again after it changes.
Gdk::RGBA resolve(const ThemedColor& color) { return toGdk(color.resolved(isDark())); }

} // namespace scrivlet::StyleManager
