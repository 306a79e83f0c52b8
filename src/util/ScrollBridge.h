#pragma once

#include <functional>

namespace scrivlet {

// Connects the editor and the preview of the split view so that each follows the other's
// scrolling. Both speak in line positions: a 1-based document line (lines counted at line feeds)
// plus how far into that line's paragraph the view has moved. 0 is the very top; 1e9 is reported
// at the very bottom, and any position of at least 1e8 means the bottom. Main thread only.
struct ScrollBridge {
    static constexpr double top = 0;
    static constexpr double bottom = 1e9;
    static constexpr double bottomFrom = 1e8;

    // Installed by the preview; the editor calls it when the writer scrolls the editor.
    std::function<void(double line)> onEditorScroll;
    // Installed by the editor; the preview calls it when the page reports a scroll.
    std::function<void(double line)> onPreviewScroll;
    // Editor scrolls are not reported until this time (the scheduler's clock), so that following
    // the preview does not echo back.
    double editorSuppressedUntil = -1e300;
};

} // namespace scrivlet
