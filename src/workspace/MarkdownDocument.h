#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "util/FileText.h"
#include "util/Scheduler.h"
#include "workspace/FileSystem.h"
#include "workspace/RecoveryStore.h"

namespace scrivlet {

// The one text file open for editing. It saves itself 1.5 s after the last edit, and at the
// latest 10 s after the first unsaved one, however steady the typing. It takes over the file's
// content when another program changes it, unless there are unsaved edits: unsaved edits always
// win, and the other program's version is kept in a copy beside the file before it is
// overwritten. While saving fails, the save is tried again every 10 s and the unsaved text is
// kept in the recovery store, until it is saved or discarded. Main thread only.
class MarkdownDocument final : public std::enable_shared_from_this<MarkdownDocument> {
public:
    static constexpr double autosaveDelay = 1.5;
    static constexpr double autosaveMaxDelay = 10;
    static constexpr double retryDelay = 10;

    // None when the file cannot be read, is not UTF-8 or holds a NUL byte; `why` then says why.
    static std::shared_ptr<MarkdownDocument> load(const std::string& path, Scheduler& scheduler,
                                                  util::ReadError* why = nullptr);

    MarkdownDocument(const MarkdownDocument&) = delete;
    MarkdownDocument& operator=(const MarkdownDocument&) = delete;
    ~MarkdownDocument();

    // Changes only when the file is followed to where it was moved, or saved under another name.
    const std::string& path() const { return path_; }
    // The whole text; after an edit reported without it, taken from the editor now.
    const std::string& text() const;
    bool isDirty() const { return isDirty_; }
    // Grows by one each time the text is replaced from disk; edits never change it.
    int64_t revision() const { return revision_; }
    const std::optional<FileSystem::ModDate>& lastKnownModDate() const { return lastKnownModDate_; }
    // The file may not be written: the editor shows it without letting it change.
    bool isReadOnly() const { return isReadOnly_; }
    // Why the last save failed; none once a save succeeded.
    const std::optional<std::string>& saveError() const { return saveError_; }
    // Where the last save kept the version another program had written meanwhile; none until
    // that happens or after `dismissKeptCopy`.
    const std::optional<std::string>& keptCopy() const { return keptCopy_; }
    // Which file this is, however it is renamed; none when unknown.
    const std::optional<FileSystem::FileId>& fileId() const { return fileId_; }

    // Emitted when the text changes: on every edit (with the text read lazily) and when it is
    // replaced from disk.
    sigc::signal<void()>& signalTextChanged() { return textChanged_; }
    // Emitted when anything but the text changes: the dirty flag, the revision, the path, the
    // save error, the kept copy.
    sigc::signal<void()>& signalStateChanged() { return stateChanged_; }

    // The editor's complete text after an edit.
    void editorDidChange(const std::string& text);
    // The editor's text changed; the document takes it from `source` only when it needs it (to
    // save or when `text()` is read), so an edit costs no copy of the whole text. `source` must
    // stay valid until the next edit or `settleText()`.
    void editorDidChange(std::function<std::string()> source);
    // Takes the editor's text now; called before the editor goes away.
    void settleText() const;
    // Writes the text if there are unsaved edits; cancels a pending autosave. A failure is
    // logged and kept in `saveError`, the edits stay unsaved, a copy goes to the recovery store
    // and the save is tried again in `retryDelay` seconds. Returns false only when a write failed.
    bool save();
    // Writes the text to `path` and makes that the document's file. The reason on failure.
    std::optional<std::string> saveAs(const std::string& path);
    // The file was moved or renamed by another program: the document follows it.
    void moveTo(const std::string& path);
    // Takes over the file's content if it changed on disk and there are no unsaved edits.
    void reloadIfChangedOnDisk();
    void dismissKeptCopy();

    // Where copies of unsaved text go while saving fails.
    void keepRecoveryCopiesIn(const RecoveryStore& store) { recovery_ = store; }
    // Takes a recovered text as unsaved edits, to be saved like any edit; its copy in the store
    // goes once the text is saved or discarded. When the file changed since the copy was made,
    // that version is kept beside it first. False, with nothing changed, when the text cannot be
    // taken: the file is read-only, the document holds edits that cannot be saved, or the
    // file's version could not be kept.
    bool adoptRecovered(const RecoveryStore::Entry& entry);
    // The writer chose to lose the unsaved edits: their recovery copy goes and nothing is saved
    // any more. The document is about to be let go.
    void discardUnsavedEdits();

private:
    MarkdownDocument(std::string path, std::string text, Scheduler& scheduler);
    void scheduleAutosave();
    void scheduleSave(double delay);
    void keepRecoveryCopy();
    void forgetRecoveryCopy();
    // `readFromDisk`: the text is what the file holds now.
    void setText(std::string text, bool readFromDisk = false);
    void setDirty(bool dirty);
    // After the text was read from the file or written to it: `text_` is what the file holds.
    void rememberDiskState();
    // Before `text_` changes: what the file holds is kept as a digest once the text no longer is.
    void leaveDiskText() const;
    // Whether `bytes` are what the file held when last read or written.
    bool matchesDisk(const std::string& bytes) const;
    // Before a write over the file: when another program changed it since it was loaded or last
    // saved, its version is kept beside it. False when that version could not be kept.
    bool keepOutsideVersion();

    std::string path_;
    mutable std::string text_;
    // Where the text comes from while the editor holds a newer one.
    mutable std::function<std::string()> pendingText_;
    bool isDirty_ = false;
    int64_t revision_ = 0;
    std::optional<FileSystem::ModDate> lastKnownModDate_;
    // The content last read from or written to the file: `text_` itself until the text changes,
    // then its size and digest (a second copy of a whole book would take as much memory as the text).
    mutable bool textIsOnDisk_ = false;
    mutable size_t diskSize_ = 0;
    mutable std::string diskDigest_;
    std::optional<FileSystem::FileId> fileId_;
    bool isReadOnly_ = false;
    std::optional<std::string> saveError_;
    std::optional<std::string> keptCopy_;
    Scheduler& scheduler_;
    Scheduler::TaskId autosave_ = Scheduler::noTask;
    // When the oldest unsaved edit was made (the scheduler's clock).
    std::optional<double> firstUnsavedEdit_;
    std::optional<RecoveryStore> recovery_;
    // The document's copy in the recovery store; empty while it has none.
    std::string recoveryId_;
    // The recovery copy holds the current text.
    bool recoveryCopyCurrent_ = false;
    sigc::signal<void()> textChanged_;
    sigc::signal<void()> stateChanged_;
};

} // namespace scrivlet
