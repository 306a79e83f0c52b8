/*
 * Maps each colour theme to its stored string, its display name and its light or dark look, and
 * finds the theme again from the stored string.
 */
#include "settings/AppTheme.h"

#include "settings/RawValue.h"

namespace scrivlet {

// Changing one of these strings makes settings already stored with it unreadable.
std::string_view rawValue(AppTheme theme) {
    switch (theme) {
    case AppTheme::system: return "system";
    case AppTheme::light: return "light";
    case AppTheme::paper: return "paper";
    case AppTheme::sepia: return "sepia";
    case AppTheme::dark: return "dark";
    }
    return "system";
}

std::optional<AppTheme> appThemeFromRaw(std::string_view raw) { return fromRawValue(allThemes, raw); }

std::string_view displayName(AppTheme theme) {
    switch (theme) {
    case AppTheme::system: return "System";
    case AppTheme::light: return "Light";
    case AppTheme::paper: return "Paper";
    case AppTheme::sepia: return "Sepia";
    case AppTheme::dark: return "Dark";
    }
    return "System";
}

Appearance appearanceOf(AppTheme theme) {
    switch (theme) {
    case AppTheme::system: return Appearance::followDesktop;
    case AppTheme::dark: return Appearance::dark;
    // Light, paper and sepia end here; a new dark theme needs a case of its own.
    default: return Appearance::light;
    }
}

} // namespace scrivlet
