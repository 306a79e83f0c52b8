#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "editor/TextSystem.h"
#include "util/ScrollBridge.h"
#include "util/Scheduler.h"

namespace scrivlet {

// The editor's side of scrolling together with the preview: reports the line position at the
// top of the editor when it scrolls, and scrolls to a line position the preview reports.
class EditorScrollSync final {
public:
    // How long after following the preview the editor's own scroll reports are held back.
    static constexpr double echoDelay = 0.25;

    EditorScrollSync(ScrollableText& text, Scheduler& scheduler);
    ~EditorScrollSync();
    EditorScrollSync(const EditorScrollSync&) = delete;
    EditorScrollSync& operator=(const EditorScrollSync&) = delete;

    // The split view's bridge, or none: without one the editor reports nothing.
    void setBridge(std::shared_ptr<ScrollBridge> bridge);

    // Told first of every scroll, by the writer or by the program, bridge or none.
    std::function<void()> onScrolled;

    // The editor scrolled.
    void scrolled();
    // The line position at the top of the visible area; none while the view is not laid out.
    std::optional<double> topVisibleLine() const;
    void scrollTo(double line);

private:
    ScrollableText& text_;
    Scheduler& scheduler_;
    std::shared_ptr<ScrollBridge> bridge_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Lines counted at line feeds only (a lone carriage return or U+2028 does not end one), 0-based:
// the line holding `offset`, and the offset at which `line` starts (a line past the last gives
// the last line's start).
int64_t feedLineAt(std::u16string_view text, int64_t offset);
int64_t feedLineStart(std::u16string_view text, int64_t line);

} // namespace scrivlet
