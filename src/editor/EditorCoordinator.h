#pragma once

#include <memory>
#include <optional>
#include <string>

#include "appearance/EditorConfig.h"
#include "editor/TextSystem.h"
#include "util/Scheduler.h"
#include "workspace/MarkdownDocument.h"

namespace scrivlet {

// Moves text between the open document and the text system: loads a document when it is new
// or was replaced from disk, and reports every edit back to it. A text system that could not
// take a document's text never reports anything back, so it cannot write over the file.
class EditorCoordinator final : public TextSystem::Delegate {
public:
    EditorCoordinator(TextSystem& text, Scheduler& scheduler);
    ~EditorCoordinator() override;
    EditorCoordinator(const EditorCoordinator&) = delete;
    EditorCoordinator& operator=(const EditorCoordinator&) = delete;

    // The pane's inputs changed: loads the document when it is another one or its revision moved.
    void update(const std::shared_ptr<MarkdownDocument>& document, const EditorConfig& config);
    const EditorConfig& config() const { return config_; }
    bool loadFailed() const { return loadFailed_; }

    bool shouldChangeText(TextRange range, const std::string& replacement) override;
    void textDidChange() override;
    void selectionDidChange() override {}

private:
    void load(const std::shared_ptr<MarkdownDocument>& document);

    TextSystem& text_;
    Scheduler& scheduler_;
    std::shared_ptr<MarkdownDocument> document_;
    std::optional<std::string> documentPath_;
    int64_t revision_ = -1;
    EditorConfig config_;
    bool isLoading_ = false;
    // The text system could not take the document's text: it shows nothing that may be saved.
    bool loadFailed_ = false;
    Scheduler::TaskId secondScroll_ = Scheduler::noTask;
};

} // namespace scrivlet
