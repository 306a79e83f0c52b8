#pragma once

#include <array>

#include "settings/AppTheme.h"
#include "settings/FontFamily.h"
#include "settings/Settings.h"
#include "settings/ViewMode.h"

namespace scrivlet {

// A snapshot of the settings the editor is configured with.
struct EditorConfig {
    AppTheme theme = AppTheme::system;
    FontFamily family = FontFamily::quattro;
    double fontSize = 16.0;
    LineWidth lineWidth = LineWidth::medium;
    bool hideSyntax = false;
    bool inlineImages = false;
    bool focusMode = false;
    bool typewriter = false;
    bool scaleHeadings = true;
    bool plainText = false;
    bool checkSpelling = true;

    bool operator==(const EditorConfig&) const = default;
};

// The editor's configuration: `wysiwyg` in Write mode (not Split), `plain` when the open file is
// not a Markdown file.
EditorConfig editorConfig(const Settings& settings, bool wysiwyg, bool plain);
// Every setting `editorConfig` reads: the open editor follows a change of any of them at once.
// A setting read there and missing here would reach the editor only when something else
// changes (a test compares the two).
inline constexpr std::array editorConfigKeys = {
    Settings::Key::theme,      Settings::Key::fontFamily,   Settings::Key::fontSize,
    Settings::Key::lineWidth,  Settings::Key::focusMode,    Settings::Key::typewriter,
    Settings::Key::hideSyntax, Settings::Key::inlineImages, Settings::Key::checkSpelling,
};

// What the preview takes from the settings.
struct PreviewLook {
    AppTheme theme = AppTheme::system;
    FontFamily family = FontFamily::quattro;
    double fontSize = 16.0;
    // `wide` for a file that is not Markdown.
    LineWidth lineWidth = LineWidth::medium;
    bool keepLineBreaks = true;

    bool operator==(const PreviewLook&) const = default;
};
PreviewLook previewLook(const Settings& settings, bool plain);
// Every setting `previewLook` reads, as `editorConfigKeys` for the editor.
inline constexpr std::array previewLookKeys = {
    Settings::Key::theme,     Settings::Key::fontFamily,     Settings::Key::fontSize,
    Settings::Key::lineWidth, Settings::Key::keepLineBreaks,
};

// Text-size commands. Sizes are points; only these writers bound them.
namespace FontSizes {
inline constexpr double defaultSize = 16.0;
inline constexpr double smallest = 11.0;
inline constexpr double largest = 28.0;
double bigger(double size);
double smaller(double size);
// The status bar's size item: the first of 14, 16, 18, 20, 22, 24, 28 above `size`, else 14.
double nextInCycle(double size);
} // namespace FontSizes

} // namespace scrivlet
