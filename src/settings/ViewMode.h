#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace scrivlet {

// What the detail area shows, in toolbar order.
enum class ViewMode { write, split, preview };
inline constexpr std::array<ViewMode, 3> allViewModes = {ViewMode::write, ViewMode::split, ViewMode::preview};

std::string_view rawValue(ViewMode mode);
std::optional<ViewMode> viewModeFromRaw(std::string_view raw);
std::string_view displayName(ViewMode mode);
// The symbolic icon name.
std::string_view iconName(ViewMode mode);

// The width of the text column, in menu order.
enum class LineWidth { narrow, medium, wide };
inline constexpr std::array<LineWidth, 3> allLineWidths = {LineWidth::narrow, LineWidth::medium, LineWidth::wide};

std::string_view rawValue(LineWidth width);
std::optional<LineWidth> lineWidthFromRaw(std::string_view raw);
std::string_view displayName(LineWidth width);
// The column width in points: the editor's text column and the preview's maximum content width.
double points(LineWidth width);

} // namespace scrivlet
