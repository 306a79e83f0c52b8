#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "util/Scheduler.h"
#include "workspace/DirectoryWatcher.h"
#include "workspace/FileNode.h"
#include "workspace/MarkdownDocument.h"

namespace scrivlet {

class Settings;

// The application's shared state: the open folder and its tree, the selected file, the open
// document or image, and the recent folders. Opening a file always goes through `select`; the
// open document is saved before anything replaces it. Main thread only.
class Workspace final : public std::enable_shared_from_this<Workspace> {
public:
    static constexpr size_t maxRecentFolders = 8;

    // Restores the last folder and file; on the very first start, opens the welcome document
    // one main-loop pass later unless something was handed over from outside by then.
    static std::shared_ptr<Workspace> create(Settings& settings, Scheduler& scheduler);

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Emitted on every assignment to an observable field and on every change of the open
    // document (its text, dirty flag or revision).
    sigc::signal<void()>& signalChanged() { return changed_; }

    const std::optional<std::string>& rootFolder() const { return root_; }
    const std::vector<FileNode>& tree() const { return tree_; }
    // Grows by one on every reload of the tree, so views can skip comparing trees.
    uint64_t treeGeneration() const { return treeGeneration_; }
    const std::shared_ptr<MarkdownDocument>& document() const { return document_; }
    const std::optional<std::string>& imagePath() const { return image_; }
    const std::optional<std::string>& selection() const { return selection_; }
    const std::vector<std::string>& recentFolders() const { return recentFolders_; }
    bool openedExternally() const { return openedExternally_; }

    // Opens `path` (a document or an image) when it differs from the current selection.
    void select(const std::optional<std::string>& path);
    void openFolder(const std::string& folder);
    // Files or folders handed over by the desktop or the command line: absolute paths or file
    // URIs. Only the last one opens.
    void openExternal(const std::vector<std::string>& items);
    // Makes "Untitled.md" (or "Untitled N.md") in `folder` and selects it.
    void createMarkdownFile(const std::string& folder);
    // Copies the welcome document into the documents folder, unless it is there, and opens it.
    void openWelcome();
    void reloadTree();
    // After each batch of changes on disk below the root.
    void fileSystemChanged();
    // Forgets the recent folders.
    void clearRecentFolders();

    // The path shown for a file: relative to the root when inside it, else its name.
    std::string relativePath(const std::string& path) const;
    std::vector<FileNode> allFiles() const;

    // The application lost focus, or is about to quit: the open document is saved.
    void applicationDeactivated();
    void applicationWillQuit();

    // Set by the window: lets the user choose a folder or a file to open.
    std::function<void()> showOpenPanel;

    // The folder the welcome document goes to: the documents folder + "scrivlet".
    static std::string welcomeFolder();

private:
    Workspace(Settings& settings, Scheduler& scheduler);
    void start();
    void open(const std::optional<std::string>& path);
    void setDocument(std::shared_ptr<MarkdownDocument> document);
    void saveDocument();

    Settings& settings_;
    Scheduler& scheduler_;
    bool openedExternally_ = false;
    std::optional<std::string> externalTextFile_;
    std::optional<std::string> root_;
    std::vector<FileNode> tree_;
    uint64_t treeGeneration_ = 0;
    std::shared_ptr<MarkdownDocument> document_;
    std::optional<std::string> image_;
    std::optional<std::string> selection_;
    std::unique_ptr<DirectoryWatcher> watcher_;
    sigc::connection documentChanges_;
    std::vector<std::string> recentFolders_;
    sigc::signal<void()> changed_;
};

} // namespace scrivlet
