/*
 * Copies the current settings into plain values for the editor and the preview, and steps the text
 * size. The snapshots do not follow later changes: a caller builds a new one and can compare it
 * with the old.
 */
#include "appearance/EditorConfig.h"

#include <algorithm>

#include "settings/Settings.h"

namespace scrivlet {

EditorConfig editorConfig(const Settings& settings, bool wysiwyg, bool plain) {
    EditorConfig config;
    config.theme = settings.theme();
    config.family = settings.fontFamily();
    config.fontSize = settings.fontSize();
    config.lineWidth = settings.lineWidth();
    config.focusMode = settings.flag(Settings::Key::focusMode);
    config.typewriter = settings.flag(Settings::Key::typewriter);
    config.hideSyntax = wysiwyg && settings.flag(Settings::Key::hideSyntax);
    config.inlineImages = wysiwyg && settings.flag(Settings::Key::inlineImages);
    config.scaleHeadings = true;
    config.checkSpelling = settings.flag(Settings::Key::checkSpelling);
    config.plainText = false;
    // Comes last because it overrides values taken from the settings above; a plain file gets the
    // wide line and no syntax hiding, images or spelling check, whatever the user chose.
    if (plain) {
        config.lineWidth = LineWidth::wide;
        config.hideSyntax = false;
        config.inlineImages = false;
        config.plainText = true;
        config.checkSpelling = false;
    }
    return config;
}

PreviewLook previewLook(const Settings& settings, bool plain) {
    PreviewLook look;
    look.theme = settings.theme();
    look.family = settings.fontFamily();
    look.fontSize = settings.fontSize();
    look.lineWidth = plain ? LineWidth::wide : settings.lineWidth();
    look.keepLineBreaks = settings.flag(Settings::Key::keepLineBreaks);
    return look;
}

namespace FontSizes {

// The bound also pulls in a size already outside the range: 27.5 and 30 both give 28.
double bigger(double size) { return std::min(size + 1, largest); }

double smaller(double size) { return std::max(size - 1, smallest); }

double nextInCycle(double size) {
    for (double step : {14.0, 16.0, 18.0, 20.0, 22.0, 24.0, 28.0}) {
        // Strictly greater, so a size on a step moves on: 16 gives 18, as does 17, while 28 finds
        // no step and wraps to 14.
        if (step > size) {
            return step;
        }
    }
    return 14.0;
}

} // namespace FontSizes
} // namespace scrivlet
