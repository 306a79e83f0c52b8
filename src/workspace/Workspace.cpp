/*
 * Keeps one folder's tree, the selection and what is shown for it (a document, an image or the
 * reason nothing opened) in step with the settings and the disk. A choice goes through select,
 * which saves the open document before open decides what to show. Changes reported by the watcher
 * are read by the tree worker and come back through treeLoaded, while the workspace's own file
 * operations read the tree at once through reloadTree; treeReads_ tells which result is newer.
 * Moves and renames go through relocate, which rewrites the stored paths.
 */
#include "workspace/Workspace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include <gio/gio.h>
#include <glib.h>

#include "rendering/ImageCache.h"
#include "settings/Resources.h"
#include "settings/Settings.h"
#include "util/FileText.h"
#include "util/Paths.h"
#include "workspace/FileKind.h"
#include "workspace/FileNames.h"
#include "workspace/FileTreeLoader.h"
#include "workspace/ImageIndex.h"

namespace scrivlet {

namespace {

// Both names serve twice: as the file in the resources folder and as its copy in the welcome
// folder.
constexpr const char* welcomeName = "Welcome to scrivlet.md";
constexpr const char* logoName = "scrivlet-logo.png";
// The last "Untitled N.md" a new file is given.
constexpr int maxUntitledNumber = 9999;

// Copies a file without overwriting anything; failures are ignored.
void copyIfMissing(const std::string& from, const std::string& to) {
    GFile* source = g_file_new_for_path(from.c_str());
    GFile* target = g_file_new_for_path(to.c_str());
    // Without the overwrite flag GIO refuses a target that exists, so a file made there since the
    // caller's check survives.
    g_file_copy(source, target, G_FILE_COPY_NONE, nullptr, nullptr, nullptr, nullptr);
    g_object_unref(source);
    g_object_unref(target);
}

} // namespace

// Construction takes two steps because start uses weak_from_this, which gives an empty pointer
// until a shared_ptr owns the object.
std::shared_ptr<Workspace> Workspace::create(Settings& settings, Scheduler& scheduler,
                                             std::shared_ptr<TreeWorker> treeWorker,
                                             std::optional<RecoveryStore> recovery) {
    auto workspace =
        std::shared_ptr<Workspace>(new Workspace(settings, scheduler, std::move(treeWorker), std::move(recovery)));
    workspace->start();
    return workspace;
}

Workspace::Workspace(Settings& settings, Scheduler& scheduler, std::shared_ptr<TreeWorker> treeWorker,
                     std::optional<RecoveryStore> recovery)
    : settings_(settings), scheduler_(scheduler), recovery_(std::move(recovery)), treeWorker_(std::move(treeWorker)) {}

std::string Workspace::welcomeFolder() {
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // GLib gives null when no documents folder is set up; the home folder's Documents then stands
    // in.
    const std::string base = documents && *documents ? documents : util::appendPath(util::homeFolder(), "Documents");
    return util::appendPath(base, "scrivlet");
}

void Workspace::start() {
    recentFolders_ = settings_.recentFolders();
    if (recovery_) {
        recovered_ = recovery_->list();
    }
    if (!settings_.flag(Settings::Key::welcomeShown)) {
        // Set before the welcome is opened, so it is offered once even when its files can't be
        // copied.
        settings_.setFlag(Settings::Key::welcomeShown, true);
        std::weak_ptr<Workspace> weak = weak_from_this();
        scheduler_.schedule(0, [weak] {
            // The check is made when the task runs: a file or folder opened from outside before
            // then takes the place of the welcome.
            if (auto self = weak.lock(); self && !self->openedExternally_) {
                self->openWelcome();
            }
        });
    }
    if (auto folder = settings_.lastFolder(); folder && util::exists(*folder)) {
        // Restoring the last session is no new opening: the recent list stays as the writer
        // left it (a cleared one stays empty).
        openFolder(*folder, false);
        if (auto file = settings_.lastFile(); file && util::exists(*file)) {
            select(*file);
        }
    }
}

void Workspace::saveDocument() {
    if (document_) {
        document_->save();
    }
}

// True when nothing is left unsaved. Otherwise the caller must stop and return; `retry` runs later
// if the writer agrees to lose the edits, and it repeats the caller's whole step. Without a
// question handler the answer is simply false and the document stays.
bool Workspace::mayReplaceDocument(std::function<void()> retry) {
    if (!document_ || document_->save()) {
        return true;
    }
    if (askToDiscardUnsaved) {
        std::weak_ptr<Workspace> weak = weak_from_this();
        askToDiscardUnsaved([weak, retry = std::move(retry)] {
            if (auto self = weak.lock()) {
                if (self->document_) {
                    self->document_->discardUnsavedEdits();
                }
                // With no document left, the repeated step passes the first test above and can't
                // ask a second time.
                self->setDocument(nullptr);
                retry();
            }
        });
    }
    return false;
}

void Workspace::applicationDeactivated() { saveDocument(); }

bool Workspace::applicationWillQuit() {
    // A save that fails has kept the text in the recovery store.
    saveDocument();
    // The flag is asked rather than save's result: false means that edits are still unsaved and
    // the caller has to decide about quitting.
    return !document_ || !document_->isDirty();
}

void Workspace::discardUnsavedEdits() {
    if (document_) {
        // Clears the dirty flag, so applicationWillQuit then finds nothing left to save.
        document_->discardUnsavedEdits();
    }
}

// Tries the original file first, then a new file in the same folder, or in the welcome folder when
// that one is gone. The entry leaves the list only once a document has taken the text.
bool Workspace::openRecovered(const std::string& id) {
    const auto found = std::find_if(recovered_.begin(), recovered_.end(), [&](const auto& e) { return e.id == id; });
    if (found == recovered_.end()) {
        return false;
    }
    // The open document's own edits come first; when they cannot be saved, nothing moves.
    if (document_ && !document_->save()) {
        return false;
    }
    // A copy, because the openings below emit signals, and a handler that changes recovered_ would
    // leave the iterator dangling.
    const RecoveryStore::Entry entry = *found;
    bool adopted = false;
    if (util::isRegularFile(entry.originalPath)) {
        openExternal({entry.originalPath});
        // openExternal reports no result, so the document is checked instead. A file that can't be
        // loaded, is read-only or ends up under another spelling of its path falls through to a
        // new file.
        adopted = document_ && document_->path() == entry.originalPath && document_->adoptRecovered(entry);
    }
    if (!adopted) {
        std::string folder = util::parentPath(entry.originalPath);
        if (!util::isFolder(folder)) {
            folder = welcomeFolder();
            g_mkdir_with_parents(folder.c_str(), 0755);
        }
        if (root_ != folder) {
            openFolder(folder);
        }
        std::string file;
        // openFolder may have been refused, and the file must not be made in a folder that isn't
        // shown.
        if (root_ == folder) {
            const auto made = createMarkdownFile(folder);
            if (const auto* newFile = std::get_if<NewFile>(&made)) {
                file = newFile->path;
            }
        }
        // createMarkdownFile selects what it makes, so the open document should be the new file;
        // the path is compared because that selection can be refused.
        adopted = !file.empty() && document_ && document_->path() == file && document_->adoptRecovered(entry);
    }
    if (adopted) {
        std::erase_if(recovered_, [&](const auto& e) { return e.id == id; });
        recoveredChanged_.emit();
    }
    return adopted;
}

void Workspace::discardRecovered(const std::string& id) {
    if (recovery_) {
        recovery_->remove(id);
    }
    std::erase_if(recovered_, [&](const auto& e) { return e.id == id; });
    recoveredChanged_.emit();
}

void Workspace::select(const std::optional<std::string>& path) {
    // Choosing the current path again does nothing, so it doesn't reload a document or retry a
    // file that failed to open.
    if (path == selection_) {
        return;
    }
    std::weak_ptr<Workspace> weak = weak_from_this();
    if (!mayReplaceDocument([weak, path] {
            if (auto self = weak.lock()) {
                self->select(path);
            }
        })) {
        // Views that moved ahead to the new file come back to the one still open.
        selectionChanged_.emit();
        return;
    }
    // The selection is set and announced before open runs, so handlers of this signal still find
    // the earlier document.
    selection_ = path;
    selectionChanged_.emit();
    open(path);
}

void Workspace::setDocument(std::shared_ptr<MarkdownDocument> document) {
    // Cut first, so that the earlier document can't report through this workspace if someone else
    // still holds it.
    documentState_.disconnect();
    document_ = std::move(document);
    if (document_) {
        documentState_ = document_->signalStateChanged().connect([this] { documentStateChanged_.emit(); });
    }
    // Sent for every call, also when null replaces null; open relies on it to announce a failure.
    shownChanged_.emit();
}

void Workspace::open(const std::optional<std::string>& path) {
    // The callers have already settled unsaved edits through mayReplaceDocument; a clean document
    // returns from this without writing.
    saveDocument();
    openFailure_.reset();
    image_.reset();
    if (!path) {
        setDocument(nullptr);
        return;
    }
    const auto kind = fileKindOf(*path);
    if (kind == FileKind::image) {
        setDocument(nullptr);
        if (auto refused = util::checkRegularFile(*path, util::maxMediaFileBytes)) {
            openFailure_ = OpenFailure{*path, refused->reason};
        } else {
            image_ = *path;
            // Remembered only when the file could be opened, so the next start doesn't return to
            // one that was refused.
            settings_.setLastFile(*path);
        }
        // setDocument has already sent this signal, but before the image or the failure was set;
        // views need it again to see the result.
        shownChanged_.emit();
        return;
    }
    // A file of unknown kind opens as text only if openExternal named it. `path` holds a value
    // here, so an empty externalTextFile_ can't match.
    if (kind == FileKind::markdown || kind == FileKind::text || path == externalTextFile_) {
        util::ReadError why;
        auto document = MarkdownDocument::load(*path, scheduler_, &why);
        if (document) {
            if (recovery_) {
                // Given before the document is shown, so the first save that fails already has a
                // place for its text.
                document->keepRecoveryCopiesIn(*recovery_);
            }
            settings_.setLastFile(*path);
        } else {
            openFailure_ = OpenFailure{*path, why.reason};
        }
        setDocument(std::move(document));
        return;
    }
    // A folder or a file of unknown kind was selected: the open document stays as it is, and only
    // an earlier image or failure goes.
    shownChanged_.emit();
}

void Workspace::setRoot(const std::string& folder) {
    root_ = folder;
    // The identity is taken while the folder is in place; followMovedRoot needs it to recognise
    // the folder under a new name.
    rootId_ = FileSystem::fileId(folder);
}

void Workspace::startWatching(const std::string& folder) {
    std::weak_ptr<Workspace> weak = weak_from_this();
    // The old watcher goes first; assigning alone would build the new one while the old one still
    // ran.
    watcher_.reset();
    watcher_ = std::make_unique<DirectoryWatcher>(folder, scheduler_, [weak] {
        if (auto self = weak.lock()) {
            self->fileSystemChanged();
        }
    });
}

void Workspace::openFolder(const std::string& folder) { openFolder(folder, true); }

void Workspace::openFolder(const std::string& folder, bool remember) {
    std::weak_ptr<Workspace> weak = weak_from_this();
    if (!mayReplaceDocument([weak, folder, remember] {
            if (auto self = weak.lock()) {
                self->openFolder(folder, remember);
            }
        })) {
        return;
    }
    // What an interrupted save left behind, before the tree is read.
    FileSystem::removeStaleTemporaries(folder);
    setRoot(folder);
    // Cleared here as well because select returns early when nothing was selected, and would leave
    // an earlier refusal on show.
    openFailure_.reset();
    rootChanged_.emit();
    select(std::nullopt);
    reloadTree();
    // Written on restoring a session too; `remember` governs only the recent list.
    settings_.setLastFolder(folder);
    if (remember) {
        addRecentFolder(folder);
    }
    startWatching(folder);
}

void Workspace::addRecentFolder(const std::string& folder) {
    std::vector<std::string> recent{folder};
    for (const std::string& previous : recentFolders_) {
        // The folder moves to the front without a duplicate: from A, B, C, opening B gives B, A,
        // C. At the limit the oldest entry drops out.
        if (previous != folder && recent.size() < Settings::maxRecentFolders) {
            recent.push_back(previous);
        }
    }
    recentFolders_ = std::move(recent);
    settings_.setRecentFolders(recentFolders_);
    recentFoldersChanged_.emit();
}

void Workspace::clearRecentFolders() {
    recentFolders_.clear();
    settings_.reset(Settings::Key::recentFolders);
    recentFoldersChanged_.emit();
}

void Workspace::reloadTree() {
    // Counts reads made at once, not those of the worker. A worker result that started under a
    // lower count is older than the tree shown.
    ++treeReads_;
    if (!root_) {
        ++treeGeneration_;
        tree_.clear();
        treeChanged_.emit();
        return;
    }
    auto tree = FileTreeLoader::load(*root_);
    // The index must be built before the tree is moved away in the next step.
    auto images = imageIndexFor(tree);
    setTree(std::move(tree), std::move(images));
}

void Workspace::setTree(std::vector<FileNode> tree, std::unordered_map<std::string, std::string> images) {
    ++treeGeneration_;
    tree_ = std::move(tree);
    treeChanged_.emit();
    ImageCache::setLookup({root_, std::move(images)});
}

void Workspace::fileSystemChanged() {
    // If the folder can't be found again, root_ keeps its old path and the load below gives an
    // empty tree.
    if (root_ && !util::isFolder(*root_)) {
        followMovedRoot();
    }
    if (!root_) {
        reloadTree();
        checkDocumentAfterChanges();
        return;
    }
    // The open file is gone from its place: another program may have moved it within the tree,
    // where the new tree's files are asked for its identity.
    std::optional<FileSystem::FileId> lost;
    if (document_ && !util::exists(document_->path())) {
        // Stays empty when the document's identity is unknown, and then the job doesn't search.
        lost = document_->fileId();
    }
    const std::optional<std::string> root = root_;
    const uint64_t reads = treeReads_;
    std::weak_ptr<Workspace> weak = weak_from_this();
    treeWorker_->submit(
        [root, lost] {
            // The job may run on another thread, so it works on copies of the root and the
            // identity and never touches the workspace.
            LoadedTree loaded;
            loaded.tree = FileTreeLoader::load(*root);
            loaded.images = imageIndexFor(loaded.tree);
            if (lost) {
                for (const FileNode& node : scrivlet::allFiles(loaded.tree)) {
                    // `lost` holds a value here, so a file whose identity can't be read doesn't
                    // match. The first match in tree order wins.
                    if (FileSystem::fileId(node.path) == lost) {
                        loaded.movedDocument = node.path;
                        break;
                    }
                }
            }
            return loaded;
        },
        [weak, root, reads](LoadedTree loaded) {
            if (auto self = weak.lock()) {
                self->treeLoaded(root, reads, std::move(loaded));
            }
        });
}

void Workspace::treeLoaded(const std::optional<std::string>& root, uint64_t reads, LoadedTree loaded) {
    if (root != root_) {
        // Another folder opened meanwhile and was read then.
        return;
    }
    // A tree read at once since then is newer; it holds what this batch reported.
    if (reads == treeReads_) {
        // If the job was submitted at count 4 and a rename here then raised it to 5, the loaded
        // tree is dropped and the one on show stays.
        setTree(std::move(loaded.tree), std::move(loaded.images));
        // Looked at again because the file may have come back while the tree was read, as when a
        // program saves by replacing it.
        if (loaded.movedDocument && document_ && !util::exists(document_->path())) {
            // Has to come before checkDocumentAfterChanges, which would find the old path missing
            // and drop the selection.
            relocate(document_->path(), *loaded.movedDocument);
        }
    }
    // Runs even when the loaded tree was dropped: the batch may also have changed the open file or
    // an image.
    checkDocumentAfterChanges();
}

void Workspace::checkDocumentAfterChanges() {
    if (document_) {
        document_->reloadIfChangedOnDisk();
    }
    // An image can be rewritten under the same path, so after a change none of the cached ones is
    // kept.
    ImageCache::shared().removeAll();
    if (selection_ && !util::exists(*selection_)) {
        if (document_ && document_->isDirty()) {
            // Unsaved edits are never dropped with their file. Saving at once puts the file back
            // where its folder is still there, or fails, and the window offers another place.
            document_->save();
        } else {
            select(std::nullopt);
        }
    }
}

void Workspace::followMovedRoot() {
    if (!rootId_) {
        return;
    }
    // A rename in place is what can be followed: the folder is found again beside its old name.
    if (auto moved = FileSystem::findInFolder(util::parentPath(*root_), *rootId_); moved && util::isFolder(*moved)) {
        // Copied because relocate changes root_ first and still compares the other paths with the
        // old one.
        const std::string from = *root_;
        relocate(from, *moved);
        std::replace(recentFolders_.begin(), recentFolders_.end(), from, *moved);
        settings_.setRecentFolders(recentFolders_);
        settings_.setLastFolder(*moved);
        // The running watcher was made for the old path. rootId_ needs no update, as a rename
        // keeps the folder's identity.
        startWatching(*moved);
    }
}

// Rewrites the paths equal to `from` or below it; nothing is moved on disk here.
void Workspace::relocate(const std::string& from, const std::string& to) {
    auto moved = [&](const std::string& path) {
        if (path == from) {
            return to;
        }
        // With /a/notes renamed to /a/texts, /a/notes/x.md keeps its tail /x.md and becomes
        // /a/texts/x.md. The slash in the test keeps /a/notes2 out.
        return path.starts_with(from + "/") ? to + path.substr(from.size()) : path;
    };
    if (root_) {
        root_ = moved(*root_);
    }
    if (selection_) {
        selection_ = moved(*selection_);
        settings_.setLastFile(*selection_);
    }
    if (image_) {
        image_ = moved(*image_);
    }
    if (externalTextFile_) {
        externalTextFile_ = moved(*externalTextFile_);
    }
    // The document must be moved last: treeLoaded passes its own path as `from`, by reference, so
    // that moving it changes what the tests above compare with.
    if (document_ && moved(document_->path()) != document_->path()) {
        document_->moveTo(moved(document_->path()));
    }
    rootChanged_.emit();
    selectionChanged_.emit();
    shownChanged_.emit();
}

std::optional<std::string> Workspace::saveDocumentAs(const std::string& path) {
    if (!document_) {
        return std::string("no document is open");
    }
    if (auto failure = document_->saveAs(path)) {
        // The document keeps its old path and its edits when the write fails.
        return failure;
    }
    // The document is saved and clean now; it opens from its new place.
    openExternal({path});
    return std::nullopt;
}

// One item opens, the last usable one: given a.md and b.md, b.md. File URIs that don't convert and
// addresses of other schemes are passed over.
void Workspace::openExternal(const std::vector<std::string>& items) {
    std::weak_ptr<Workspace> weak = weak_from_this();
    if (!mayReplaceDocument([weak, items] {
            if (auto self = weak.lock()) {
                self->openExternal(items);
            }
        })) {
        return;
    }
    std::optional<std::string> chosen;
    for (const std::string& item : items) {
        if (item.starts_with("file:")) {
            if (gchar* path = g_filename_from_uri(item.c_str(), nullptr, nullptr)) {
                chosen = path;
                g_free(path);
            }
        } else if (item.find("://") == std::string::npos && !item.empty()) {
            chosen = util::absolutePath(item);
        }
    }
    if (!chosen) {
        return;
    }
    // Brought to one form, so that the prefix test below and later comparisons of paths work on
    // equal spellings.
    const std::string path = util::standardizedPath(*chosen);
    // Set even if the path is then refused, so the welcome doesn't cover the reason.
    openedExternally_ = true;
    if (util::isFolder(path)) {
        openFolder(path);
        return;
    }
    // Nothing there, or a pipe or a device: nothing opens, not even its folder, and the window
    // says why. A file that cannot be read opens in its folder and says why there.
    if (auto refused = util::checkRegularFile(path, std::numeric_limits<size_t>::max())) {
        // The folder, the selection and the open document stay as they were; only the failure is
        // added.
        openFailure_ = OpenFailure{path, refused->reason};
        shownChanged_.emit();
        return;
    }
    const bool insideRoot = root_ && path.starts_with(util::standardizedPath(*root_) + "/");
    if (!insideRoot) {
        auto folder = folderForExternalFile ? folderForExternalFile(path) : std::nullopt;
        // Must come before select below, because opening a folder clears the selection.
        openFolder(folder ? *folder : std::string(util::parentPath(path)));
    }
    if (!fileKindOf(path)) {
        // open consults this to accept an unknown kind as text, so it has to be set before select.
        externalTextFile_ = path;
    }
    select(path);
}

std::variant<Workspace::NewFile, std::string> Workspace::createMarkdownFile(const std::string& folder) {
    const std::string refusal = "A new file can’t be made in “" + std::string(util::lastComponent(folder)) + "”: ";
    // Each name is tried by making the file: O_EXCL refuses whatever is at the name (a link that
    // leads nowhere included) and never truncates a file that appeared in the meantime.
    for (int n = 1; n <= maxUntitledNumber; ++n) {
        // The first name has no number: Untitled.md, then Untitled 2.md. With both taken, n = 3
        // makes Untitled 3.md.
        const std::string candidate =
            util::appendPath(folder, n == 1 ? std::string("Untitled.md") : "Untitled " + std::to_string(n) + ".md");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // Read at once, so the tree already lists the file when it is selected.
            reloadTree();
            select(candidate);
            // Tells that the file was made, not that it is open: select is refused while the open
            // document can't be saved.
            return NewFile{candidate};
        }
        // Only a taken name is worth another try; a missing permission or a full disk would fail
        // for the following names as well.
        if (errno != EEXIST) {
            return refusal + std::strerror(errno) + ".";
        }
    }
    return refusal + "every name up to “Untitled " + std::to_string(maxUntitledNumber) + ".md” is taken.";
}

namespace {

// The slash makes this a test of whole path components: /a/notes2/x.md isn't within /a/notes.
bool isWithin(const std::string& path, const std::string& item) { return path == item || path.starts_with(item + "/"); }

} // namespace

std::optional<std::string> Workspace::rename(const std::string& path, const std::string& newName) {
    if (auto problem = FileNames::problemWithNewName(path, newName)) {
        return problem;
    }
    const std::string target = util::appendPath(util::parentPath(path), newName);
    // An unchanged name counts as success and touches nothing.
    if (target == path) {
        return std::nullopt;
    }
    // Never over another item, even one that appeared since the check.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        return errno == EEXIST ? "“" + util::displayText(newName) + "” already exists in this folder."
                               : "It can’t be renamed: " + std::string(std::strerror(errno)) + ".";
    }
    // The stored paths change before the tree is read, so handlers of the new tree find the
    // selection under its new name, and the next autosave writes to the new path.
    relocate(path, target);
    reloadTree();
    return std::nullopt;
}

std::variant<Workspace::Trashed, std::string> Workspace::moveToTrash(const std::string& path) {
    // Both answers are taken before the move, since the selection and the document may be cleared
    // after it.
    const bool holdsSelection = selection_ && isWithin(*selection_, path);
    const bool holdsDocument = document_ && isWithin(document_->path(), path);
    // The writer's last edits go to disk first, so that what the trash holds is whole.
    const std::string name = "“" + util::displayName(path) + "”";
    if (holdsDocument && !document_->save()) {
        return name + " stays where it is: its unsaved edits could not be saved.";
    }
    auto outcome = Trash::moveToTrash(path);
    if (auto* failure = std::get_if<std::string>(&outcome)) {
        return name + " can’t be moved to the trash: " + *failure + ".";
    }
    // Remembers the selection only if it went with the item, so that putting the item back can
    // select it again.
    Trashed trashed{std::get<Trash::Item>(outcome), holdsSelection ? selection_ : std::nullopt};
    const bool holdsShown =
        holdsDocument || (image_ && isWithin(*image_, path)) || (openFailure_ && isWithin(openFailure_->path, path));
    if (holdsShown) {
        selection_.reset();
        image_.reset();
        openFailure_.reset();
        // Done last, so the signal it sends finds the image and the failure already cleared.
        setDocument(nullptr);
    } else if (holdsSelection) {
        // A folder chosen in the sidebar went; what it did not hold stays open and selected.
        selection_ = document_ ? std::optional(document_->path()) : image_;
        selectionChanged_.emit();
    }
    reloadTree();
    return trashed;
}

std::optional<std::string> Workspace::restoreFromTrash(const Trashed& trashed) {
    if (auto failure = Trash::restore(trashed.item)) {
        return "“" + util::displayName(trashed.item.originalPath) + "” can’t be put back: " + *failure + ".";
    }
    reloadTree();
    // The item is back whatever happens here; the earlier selection returns only if its path
    // exists again.
    if (trashed.selection && util::exists(*trashed.selection)) {
        select(trashed.selection);
    }
    return std::nullopt;
}

void Workspace::openWelcome() {
    const std::string folder = welcomeFolder();
    const std::string document = util::appendPath(folder, welcomeName);
    const auto resources = resourcesDirectory();
    // Copied only when missing, so a welcome file the writer has edited is kept.
    if (!util::exists(document) && resources) {
        const std::string source = util::appendPath(*resources, welcomeName);
        if (util::exists(source)) {
            g_mkdir_with_parents(folder.c_str(), 0755);
            copyIfMissing(source, document);
        }
    }
    const std::string logo = util::appendPath(folder, logoName);
    // Checked apart from the document, so a missing logo is put back beside an existing welcome
    // file.
    if (!util::exists(logo) && resources) {
        const std::string source = util::appendPath(*resources, logoName);
        if (util::exists(source)) {
            copyIfMissing(source, logo);
        }
    }
    // If the copy failed or there are no resources, no folder opens either.
    if (util::exists(document)) {
        openFolder(folder);
        select(document);
    }
}

std::string Workspace::relativePath(const std::string& path) const {
    if (root_) {
        const std::string file = util::standardizedPath(path);
        const std::string root = util::standardizedPath(*root_);
        if (file.starts_with(root + "/")) {
            // The extra 1 skips the slash: below /a/notes, the file /a/notes/x/y.md gives x/y.md.
            // Outside the folder only y.md is returned.
            return file.substr(root.size() + 1);
        }
    }
    return std::string(util::lastComponent(path));
}

// The qualified name picks the free function; unqualified, the call would find this method.
std::vector<FileNode> Workspace::allFiles() const { return scrivlet::allFiles(tree_); }

} // namespace scrivlet
