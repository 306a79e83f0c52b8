#include "editor/EditorScrollSync.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

int64_t feedLineAt(std::u16string_view text, int64_t offset) {
    const auto end = text.begin() + std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text.size()));
    return std::count(text.begin(), end, u'\n');
}

int64_t feedLineStart(std::u16string_view text, int64_t line) {
    size_t start = 0;
    for (int64_t i = 0; i < line; ++i) {
        const size_t feed = text.find(u'\n', start);
        if (feed == std::u16string_view::npos) {
            break;
        }
        start = feed + 1;
    }
    return static_cast<int64_t>(start);
}

EditorScrollSync::EditorScrollSync(ScrollableText& text, Scheduler& scheduler) : text_(text), scheduler_(scheduler) {
    text_.setScrollListener([this] { scrolled(); });
}

EditorScrollSync::~EditorScrollSync() { text_.setScrollListener(nullptr); }

void EditorScrollSync::setBridge(std::shared_ptr<ScrollBridge> bridge) {
    bridge_ = std::move(bridge);
    if (bridge_) {
        // Held weakly: a pane made later for another document installs its own.
        bridge_->onPreviewScroll = [this, alive = std::weak_ptr<bool>(alive_)](double line) {
            if (alive.lock()) {
                scrollTo(line);
            }
        };
    }
}

void EditorScrollSync::scrolled() {
    if (onScrolled) {
        onScrolled();
    }
    if (!bridge_ || scheduler_.now() <= bridge_->editorSuppressedUntil || !bridge_->onEditorScroll) {
        return;
    }
    if (auto line = topVisibleLine()) {
        bridge_->onEditorScroll(*line);
    }
}

std::optional<double> EditorScrollSync::topVisibleLine() const {
    const LineTable& lines = text_.lines();
    if (lines.length() == 0) {
        return ScrollBridge::top;
    }
    const auto top = text_.visibleTop();
    if (!top) {
        return std::nullopt;
    }
    if (top->atStart) {
        return ScrollBridge::top;
    }
    if (top->atEnd) {
        return ScrollBridge::bottom;
    }
    const int64_t line = std::clamp<int64_t>(top->line, 0, lines.lineCount() - 1);
    return static_cast<double>(feedLineAt(lines.units(), lines.lineStart(line)) + 1) +
           std::clamp(top->fraction, 0.0, 1.0);
}

void EditorScrollSync::scrollTo(double line) {
    if (!std::isfinite(line)) {
        return;
    }
    const LineTable& lines = text_.lines();
    // Set before moving, so the scroll that follows is not reported back.
    if (bridge_) {
        bridge_->editorSuppressedUntil = scheduler_.now() + echoDelay;
    }
    if (line <= 1 || lines.length() == 0) {
        text_.scrollToTop();
        return;
    }
    if (line >= ScrollBridge::bottomFrom) {
        text_.scrollToEnd();
        return;
    }
    const double whole = std::floor(line);
    const int64_t start = feedLineStart(lines.units(), static_cast<int64_t>(whole) - 1);
    text_.scrollToLine(lines.lineAt(std::min(start, lines.length() - 1)), line - whole);
}

} // namespace scrivlet
