#pragma once

#include "appearance/AppTheme.h"
#include "appearance/FontFamily.h"
#include "appearance/ViewMode.h"

namespace scrivlet {

class Settings;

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
