/*
 * Maps view modes and column widths to fixed strings, icon names and sizes, and raw strings back
 * to values. The forward direction is a switch over literals, so the returned views stay valid for
 * the whole run. The reverse hands the list of values to fromRawValue, so a new enumerator belongs
 * in that list as well as in the switches.
 */
#include "settings/ViewMode.h"

#include "settings/RawValue.h"

namespace scrivlet {

std::string_view rawValue(ViewMode mode) {
    switch (mode) {
    case ViewMode::write: return "write";
    case ViewMode::split: return "split";
    case ViewMode::preview: return "preview";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "write";
}

std::optional<ViewMode> viewModeFromRaw(std::string_view raw) { return fromRawValue(allViewModes, raw); }

std::string_view displayName(ViewMode mode) {
    switch (mode) {
    case ViewMode::write: return "Write";
    case ViewMode::split: return "Split";
    case ViewMode::preview: return "Preview";
    }
    return "Write";
}

std::string_view iconName(ViewMode mode) {
    switch (mode) {
    case ViewMode::write: return "document-edit-symbolic";
    case ViewMode::split: return "view-dual-symbolic";
    case ViewMode::preview: return "view-reveal-symbolic";
    }
    return "document-edit-symbolic";
}

std::string_view rawValue(LineWidth width) {
    switch (width) {
    case LineWidth::narrow: return "narrow";
    case LineWidth::medium: return "medium";
    case LineWidth::wide: return "wide";
    }
    return "medium";
}

std::optional<LineWidth> lineWidthFromRaw(std::string_view raw) { return fromRawValue(allLineWidths, raw); }

std::string_view displayName(LineWidth width) {
    switch (width) {
    case LineWidth::narrow: return "Narrow";
    case LineWidth::medium: return "Medium";
    case LineWidth::wide: return "Wide";
    }
    return "Medium";
}

double points(LineWidth width) {
    switch (width) {
    case LineWidth::narrow: return 580;
    case LineWidth::medium: return 700;
    case LineWidth::wide: return 880;
    }
    // Equals medium, the width that rawValue and displayName also fall back to.
    return 700;
}

} // namespace scrivlet
