#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace scrivlet {

// The colour themes, in menu order. The raw value is what the "theme" setting stores.
enum class AppTheme { system, light, paper, sepia, dark };

// What a theme does to the window's light or dark look.
enum class Appearance { followDesktop, light, dark };

inline constexpr std::array<AppTheme, 5> allThemes = {AppTheme::system, AppTheme::light, AppTheme::paper, AppTheme::sepia,
                                                      AppTheme::dark};

std::string_view rawValue(AppTheme theme);
std::optional<AppTheme> appThemeFromRaw(std::string_view raw);
std::string_view displayName(AppTheme theme);
Appearance appearanceOf(AppTheme theme);

} // namespace scrivlet
