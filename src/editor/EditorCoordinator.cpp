/*
 * Carries text both ways between one document and the text system: update() loads when the path or
 * revision differs from what was last loaded, and textDidChange() hands the text back after an
 * edit. load() keeps isLoading_ up around setText(), because document_ still names the previous
 * document then and must not receive the new text.
 */
#include "editor/EditorCoordinator.h"

#include <algorithm>

#include "appearance/Palette.h"

namespace scrivlet {

EditorCoordinator::EditorCoordinator(TextSystem& text, Scheduler& scheduler) : text_(text), scheduler_(scheduler) {
    text_.setDelegate(this);
}

EditorCoordinator::~EditorCoordinator() {
    // The pending task captures this, so it must not outlive the object.
    scheduler_.cancel(secondScroll_);
    text_.setDelegate(nullptr);
}

void EditorCoordinator::update(const std::shared_ptr<MarkdownDocument>& document, const EditorConfig& config) {
    config_ = config;
    Palette::setTheme(config.theme);
    const std::optional<std::string> path = document ? std::optional(document->path()) : std::nullopt;
    if (path != documentPath_ || (document && document->revision() != revision_)) {
        load(document);
    }
    document_ = document;
    text_.setEditable(document && !document->isReadOnly() && !loadFailed_);
}

void EditorCoordinator::load(const std::shared_ptr<MarkdownDocument>& document) {
    const bool same = document && documentPath_ == document->path();
    const int64_t caret = same ? text_.selectedRange().location : 0;
    isLoading_ = true;
    documentPath_ = document ? std::optional(document->path()) : std::nullopt;
    revision_ = document ? document->revision() : -1;
    loadFailed_ = !text_.setText(document ? document->text() : std::string(), same);
    isLoading_ = false;
    // A reloaded text may be shorter: a caret at 500 in a text now 120 long lands at 120. Another
    // document starts at 0.
    text_.setSelectedRange({std::min(caret, text_.length()), 0});
    if (!same) {
        text_.scrollToTop();
        // Layout may move the view once more after the first pass.
        scheduler_.cancel(secondScroll_);
        secondScroll_ = scheduler_.schedule(0, [this] {
            secondScroll_ = Scheduler::noTask;
            text_.scrollToTop();
        });
    }
}

bool EditorCoordinator::shouldChangeText(TextRange, const std::string&) { return true; }

void EditorCoordinator::textDidChange() {
    if (isLoading_ || loadFailed_ || !document_) {
        return;
    }
    document_->editorDidChange(text_.text());
}

} // namespace scrivlet
