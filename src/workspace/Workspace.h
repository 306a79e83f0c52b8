#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "util/Scheduler.h"
#include "workspace/DirectoryWatcher.h"
#include "workspace/FileNode.h"
#include "workspace/MarkdownDocument.h"
#include "workspace/RecoveryStore.h"
#include "workspace/Trash.h"
#include "workspace/TreeWorker.h"

namespace scrivlet {

class Settings;

// The application's shared state: the open folder and its tree, the selected file, the open
// document or image, and the recent folders. Opening a file always goes through `select`; the
// open document is saved before anything replaces it. Main thread only.
class Workspace final : public std::enable_shared_from_this<Workspace> {
public:
    // Restores the last folder and file; on the very first start, opens the welcome document
    // one main-loop pass later unless something was handed over from outside by then.
    // `treeWorker` reads the tree after changes on disk; by default at once, on the main thread.
    // With a recovery store, unsaved text that cannot be saved is kept there, and the copies an
    // earlier run left are offered.
    static std::shared_ptr<Workspace> create(Settings& settings, Scheduler& scheduler,
                                             std::shared_ptr<TreeWorker> treeWorker = std::make_shared<InlineTreeWorker>(),
                                             std::optional<RecoveryStore> recovery = std::nullopt);

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // One signal for each thing that happens; the open document's own changes (its text, its
    // save state) are on the document.
    // The open folder changed: another folder, or the same one moved.
    sigc::signal<void()>& signalRootChanged() { return rootChanged_; }
    // The tree was read again.
    sigc::signal<void()>& signalTreeChanged() { return treeChanged_; }
    // What the window shows changed: another document or picture, none, or why one could not
    // be opened.
    sigc::signal<void()>& signalShownChanged() { return shownChanged_; }
    // The open document's save state changed (not its text: edits are on the document).
    sigc::signal<void()>& signalDocumentStateChanged() { return documentStateChanged_; }
    // The selected file changed, or a change of selection was refused and views that moved
    // ahead should come back to it.
    sigc::signal<void()>& signalSelectionChanged() { return selectionChanged_; }
    sigc::signal<void()>& signalRecentFoldersChanged() { return recentFoldersChanged_; }
    // A recovered text was opened or discarded.
    sigc::signal<void()>& signalRecoveredChanged() { return recoveredChanged_; }

    const std::optional<std::string>& rootFolder() const { return root_; }
    const std::vector<FileNode>& tree() const { return tree_; }
    // Grows by one on every reload of the tree, so views can skip comparing trees.
    uint64_t treeGeneration() const { return treeGeneration_; }
    const std::shared_ptr<MarkdownDocument>& document() const { return document_; }
    const std::optional<std::string>& imagePath() const { return image_; }
    const std::optional<std::string>& selection() const { return selection_; }
    const std::vector<std::string>& recentFolders() const { return recentFolders_; }
    bool openedExternally() const { return openedExternally_; }
    // The file that was selected last but could not be opened, and why; none otherwise.
    struct OpenFailure {
        std::string path;
        std::string reason;
    };
    const std::optional<OpenFailure>& openFailure() const { return openFailure_; }

    // Opens `path` (a document or an image) when it differs from the current selection.
    void select(const std::optional<std::string>& path);
    void openFolder(const std::string& folder);
    // Files or folders handed over by the desktop or the command line: absolute paths or file
    // URIs. Only the last one opens.
    void openExternal(const std::vector<std::string>& items);
    // Makes "Untitled.md", or else "Untitled N.md" with the first free N from 2, in `folder` and
    // selects it. Anything at a name takes it, a link that leads nowhere too. The file made, or
    // why none could be made, as a sentence.
    struct NewFile {
        std::string path;
    };
    std::variant<NewFile, std::string> createMarkdownFile(const std::string& folder);
    // Renames a file or folder in place. The open document, or one inside a renamed folder, stays
    // open with its unsaved edits and follows it. The reason on failure, as a sentence.
    std::optional<std::string> rename(const std::string& path, const std::string& newName);
    // Moves a file or folder to the desktop's trash, never deleting it. The open document inside
    // it is saved first and then closed; when it cannot be saved nothing moves.
    struct Trashed {
        Trash::Item item;
        std::optional<std::string> selection; // the selected file it held, which a restore opens again
    };
    std::variant<Trashed, std::string> moveToTrash(const std::string& path);
    // Puts a trashed item back where it was. The reason on failure.
    std::optional<std::string> restoreFromTrash(const Trashed& trashed);
    // Copies the welcome document into the documents folder, unless it is there, and opens it.
    void openWelcome();
    // Reads the tree again, at once.
    void reloadTree();
    // After each batch of changes on disk below the root. The tree is read by the tree worker;
    // the open document and the selection are checked once the new tree is there. Batches that
    // come while a tree is being read are answered by one read of the newest state.
    void fileSystemChanged();
    // Forgets the recent folders.
    void clearRecentFolders();

    // The path shown for a file: relative to the root when inside it, else its name.
    std::string relativePath(const std::string& path) const;
    std::vector<FileNode> allFiles() const;

    // The application lost focus, or is about to quit: the open document is saved. False when
    // it has edits that could not be saved.
    void applicationDeactivated();
    bool applicationWillQuit();

    // The writer chose to lose the open document's unsaved edits (closing without saving).
    void discardUnsavedEdits();

    // Text that an earlier run could not save, newest first, until it is opened or discarded.
    const std::vector<RecoveryStore::Entry>& recoveredTexts() const { return recovered_; }
    // Puts a recovered text where the writer can save it: into its file, as unsaved edits, when
    // the file is still there and can take them; else into a new Untitled document in the file's
    // folder, or in the documents folder when that is gone too. Its copy stays in the store until
    // the text is saved. False when the open document's unsaved edits stood in the way.
    bool openRecovered(const std::string& id);
    // Removes a recovered text for good.
    void discardRecovered(const std::string& id);

    // Saves the open document under another name and opens it there. The reason on failure.
    std::optional<std::string> saveDocumentAs(const std::string& path);

    // Set by the window: lets the user choose a folder or a file to open.
    std::function<void()> showOpenPanel;
    // Set by the window: the open document has edits that could not be saved, and something is
    // about to replace it. The window asks the writer and calls `discard` only when the writer
    // chose to lose those edits. Without it, the document is kept and nothing is replaced.
    std::function<void(std::function<void()> discard)> askToDiscardUnsaved;
    // Set by the window: the folder a file handed over from outside opens in when its own
    // folder is not the one (the book that lists it as a chapter, further up); none for its own.
    std::function<std::optional<std::string>(const std::string& file)> folderForExternalFile;

    // The folder the welcome document goes to: the documents folder + "scrivlet".
    static std::string welcomeFolder();

private:
    Workspace(Settings& settings, Scheduler& scheduler, std::shared_ptr<TreeWorker> treeWorker,
              std::optional<RecoveryStore> recovery);
    void start();
    // `remember`: the folder goes to the front of the recent folders.
    void openFolder(const std::string& folder, bool remember);
    void addRecentFolder(const std::string& folder);
    void open(const std::optional<std::string>& path);
    void setDocument(std::shared_ptr<MarkdownDocument> document);
    void saveDocument();
    // Saves the open document so that it can be let go. When its edits cannot be saved, asks the
    // writer and returns false; `retry` runs once the writer agreed to lose them.
    bool mayReplaceDocument(std::function<void()> retry);
    void setRoot(const std::string& folder);
    void startWatching(const std::string& folder);
    // Another program moved the open folder or the open file: find them again by identity.
    void followMovedRoot();
    // The tree read for a batch of changes is there; `root` and `reads` as they were when it was
    // asked for.
    void treeLoaded(const std::optional<std::string>& root, uint64_t reads, LoadedTree loaded);
    void setTree(std::vector<FileNode> tree, std::unordered_map<std::string, std::string> images);
    // What follows a batch of changes once the tree is current: the open document, the cached
    // pictures and the selection.
    void checkDocumentAfterChanges();
    void relocate(const std::string& from, const std::string& to);

    Settings& settings_;
    Scheduler& scheduler_;
    std::optional<RecoveryStore> recovery_;
    std::vector<RecoveryStore::Entry> recovered_;
    bool openedExternally_ = false;
    std::optional<std::string> externalTextFile_;
    std::optional<std::string> root_;
    std::optional<FileSystem::FileId> rootId_;
    std::optional<OpenFailure> openFailure_;
    std::shared_ptr<TreeWorker> treeWorker_;
    std::vector<FileNode> tree_;
    uint64_t treeGeneration_ = 0;
    // Grows with every tree read at once: a tree asked of the worker before is older.
    uint64_t treeReads_ = 0;
    std::shared_ptr<MarkdownDocument> document_;
    std::optional<std::string> image_;
    std::optional<std::string> selection_;
    std::unique_ptr<DirectoryWatcher> watcher_;
    std::vector<std::string> recentFolders_;
    sigc::signal<void()> rootChanged_;
    sigc::signal<void()> treeChanged_;
    sigc::signal<void()> shownChanged_;
    sigc::signal<void()> documentStateChanged_;
    sigc::connection documentState_;
    sigc::signal<void()> selectionChanged_;
    sigc::signal<void()> recentFoldersChanged_;
    sigc::signal<void()> recoveredChanged_;
};

} // namespace scrivlet
