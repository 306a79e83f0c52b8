/*
 * Keeps the editor and a preview at the same place without each answering the other's scrolls. A
 * scroll of the text goes out through the bridge as a line position counted from 1, whose fraction
 * tells how far into the line the visible area begins. A position from the bridge comes in through
 * scrollTo, which first sets a time until which outgoing reports are held back. Scrolls within
 * that time lead to one delayed look, which reports only if the editor has left the place the page
 * gave it.
 */
#include "editor/EditorScrollSync.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

EditorScrollSync::EditorScrollSync(ScrollableText& text, Scheduler& scheduler) : text_(text), scheduler_(scheduler) {
    text_.setScrollListener([this] { scrolled(); });
}

EditorScrollSync::~EditorScrollSync() {
    // The listener and the pending look both capture this, so they are withdrawn here. The bridge
    // is shared and may live longer; its callback then finds alive_ expired and does nothing.
    text_.setScrollListener(nullptr);
    scheduler_.cancel(afterEcho_);
}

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
    if (!bridge_ || !bridge_->onEditorScroll) {
        return;
    }
    if (scheduler_.now() <= bridge_->editorSuppressedUntil) {
        // Following the page, or the writer moving in that moment: which one is seen when the
        // moment is over.
        lookAfterEcho();
        return;
    }
    if (auto line = topVisibleLine()) {
        bridge_->onEditorScroll(*line);
    }
}

void EditorScrollSync::lookAfterEcho() {
    // A burst of scrolls shares one pending look.
    if (afterEcho_ != Scheduler::noTask) {
        return;
    }
    // The extra 0.01 s carries the look past the limit, which itself still counts as held back:
    // with 0.1 s left it is due after 0.11 s.
    afterEcho_ = scheduler_.schedule(bridge_->editorSuppressedUntil - scheduler_.now() + 0.01,
                                     [this, alive = std::weak_ptr<bool>(alive_)] {
                                         if (alive.lock()) {
                                             // Cleared before the look, which may need to schedule
                                             // another one when the page has moved the editor
                                             // again and extended the time.
                                             afterEcho_ = Scheduler::noTask;
                                             reportIfMovedOnItsOwn();
                                         }
                                     });
}

void EditorScrollSync::reportIfMovedOnItsOwn() {
    if (!bridge_ || !bridge_->onEditorScroll) {
        return;
    }
    if (scheduler_.now() <= bridge_->editorSuppressedUntil) {
        lookAfterEcho();
        return;
    }
    // After the page asked for 12.4, a top at 12.9 counts as unmoved, while 13.5 is reported.
    const auto line = topVisibleLine();
    // Where the page put it: nothing to tell.
    if (!line || (followed_ && std::abs(*line - *followed_) < 1)) {
        return;
    }
    bridge_->onEditorScroll(*line);
}

void EditorScrollSync::reportPosition() {
    if (!bridge_ || !bridge_->onEditorScroll) {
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
    return static_cast<double>(feedLineOf(line) + 1) + std::clamp(top->fraction, 0.0, 1.0);
}

void EditorScrollSync::scrollTo(double line) {
    if (!std::isfinite(line)) {
        return;
    }
    const LineTable& lines = text_.lines();
    followed_ = line;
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
    const int64_t start = feedLineStartOf(static_cast<int64_t>(whole) - 1);
    text_.scrollToLine(lines.lineAt(std::min(start, lines.length() - 1)), line - whole);
}

const std::vector<int64_t>& EditorScrollSync::feedLineStarts() const {
    const LineTable& lines = text_.lines();
    if (feedStartsRevision_ != lines.revision()) {
        const std::u16string_view units = lines.units();
        // The first line starts at 0 even in an empty text, so the list always has an entry to
        // index. For "a\nb\rc\n" the starts are 0, 2 and 6.
        feedStarts_.assign(1, 0);
        for (size_t feed = units.find(u'\n'); feed != std::u16string_view::npos; feed = units.find(u'\n', feed + 1)) {
            feedStarts_.push_back(static_cast<int64_t>(feed + 1));
        }
        feedStartsRevision_ = lines.revision();
    }
    return feedStarts_;
}

int64_t EditorScrollSync::feedLineOf(int64_t engineLine) const {
    const LineTable& lines = text_.lines();
    if (lines.otherLineEnds() == 0) {
        return engineLine;
    }
    const std::vector<int64_t>& starts = feedLineStarts();
    return (std::upper_bound(starts.begin(), starts.end(), lines.lineStart(engineLine)) - starts.begin()) - 1;
}

int64_t EditorScrollSync::feedLineStartOf(int64_t feedLine) const {
    const LineTable& lines = text_.lines();
    if (lines.otherLineEnds() == 0) {
        return lines.lineStart(std::clamp<int64_t>(feedLine, 0, lines.lineCount() - 1));
    }
    const std::vector<int64_t>& starts = feedLineStarts();
    return starts[static_cast<size_t>(std::clamp<int64_t>(feedLine, 0, static_cast<int64_t>(starts.size()) - 1))];
}

} // namespace scrivlet
