#pragma once

#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "util/Scheduler.h"
#include "workspace/FileSystem.h"

namespace scrivlet {

// The one text file open for editing. It saves itself 1.5 s after the last edit and takes over
// the file's content when another program changes it, unless there are unsaved edits: unsaved
// edits always win. Main thread only.
class MarkdownDocument final : public std::enable_shared_from_this<MarkdownDocument> {
public:
    static constexpr double autosaveDelay = 1.5;

    // None when the file cannot be read or is not UTF-8.
    static std::shared_ptr<MarkdownDocument> load(const std::string& path, Scheduler& scheduler);

    MarkdownDocument(const MarkdownDocument&) = delete;
    MarkdownDocument& operator=(const MarkdownDocument&) = delete;
    ~MarkdownDocument();

    const std::string& path() const { return path_; }
    const std::string& text() const { return text_; }
    bool isDirty() const { return isDirty_; }
    // Grows by one each time the text is replaced from disk; edits never change it.
    int64_t revision() const { return revision_; }
    const std::optional<FileSystem::ModDate>& lastKnownModDate() const { return lastKnownModDate_; }

    // Emitted on every assignment to the text, the dirty flag or the revision.
    sigc::signal<void()>& signalChanged() { return changed_; }

    // The editor's complete text after an edit.
    void editorDidChange(const std::string& text);
    // Writes the text if there are unsaved edits; cancels a pending autosave. A failure is
    // logged, and the edits stay unsaved. Returns false only when a write failed.
    bool save();
    // Takes over the file's content if it changed on disk and there are no unsaved edits.
    void reloadIfChangedOnDisk();

private:
    MarkdownDocument(std::string path, std::string text, Scheduler& scheduler);
    void scheduleAutosave();
    void setText(std::string text);
    void setDirty(bool dirty);

    const std::string path_;
    std::string text_;
    bool isDirty_ = false;
    int64_t revision_ = 0;
    std::optional<FileSystem::ModDate> lastKnownModDate_;
    Scheduler& scheduler_;
    Scheduler::TaskId autosave_ = Scheduler::noTask;
    sigc::signal<void()> changed_;
};

} // namespace scrivlet
