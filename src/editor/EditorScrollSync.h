#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "text/TextSystem.h"
#include "util/Scheduler.h"
#include "util/ScrollBridge.h"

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
    // Tells the bridge where the editor is, as a scroll would: a preview shown beside it opens
    // there.
    void reportPosition();
    // The line position at the top of the visible area; none while the view is not laid out.
    std::optional<double> topVisibleLine() const;
    void scrollTo(double line);

private:
    // The offsets at which the lines counted at line feeds start. The engine's own lines are
    // those lines while every line ends at a feed; otherwise they are looked up here, worked out
    // again after each change of the text.
    const std::vector<int64_t>& feedLineStarts() const;
    int64_t feedLineOf(int64_t engineLine) const;
    int64_t feedLineStartOf(int64_t feedLine) const;
    // After the page moved the editor: tells the page where the editor is when it has moved on
    // its own since (the writer scrolled in that moment).
    void reportIfMovedOnItsOwn();
    void lookAfterEcho();

    ScrollableText& text_;
    Scheduler& scheduler_;
    std::shared_ptr<ScrollBridge> bridge_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The line the page last moved the editor to.
    std::optional<double> followed_;
    Scheduler::TaskId afterEcho_ = Scheduler::noTask;
    mutable std::vector<int64_t> feedStarts_;
    mutable std::optional<uint64_t> feedStartsRevision_;
};

} // namespace scrivlet
