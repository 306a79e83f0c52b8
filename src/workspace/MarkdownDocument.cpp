#include "workspace/MarkdownDocument.h"

#include <algorithm>
#include <functional>

#include <glib.h>

#include "util/Log.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

// The local time, as the kept copies of outside versions are named.
std::string timeStamp() {
    GDateTime* now = g_date_time_new_now_local();
    gchar* text = g_date_time_format(now, "%Y-%m-%d-%H%M%S");
    // Formatting can return null, and a std::string must not be built from a null pointer.
    std::string stamp = text ? text : "copy";
    g_free(text);
    g_date_time_unref(now);
    return stamp;
}

// Why a write failed, in the writer's words where the plain reason misleads.
std::string saveFailureReason(const std::string& path, const std::string& reason) {
    if (!util::isFolder(util::parentPath(path))) {
        return "its folder was moved or deleted";
    }
    return reason;
}

// Tells a text from another without keeping it.
std::string digestOf(const std::string& text) {
    gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string digest(sum);
    g_free(sum);
    return digest;
}

} // namespace

std::shared_ptr<MarkdownDocument> MarkdownDocument::load(const std::string& path, Scheduler& scheduler,
                                                         util::ReadError* why) {
    auto read = util::readTextFile(path);
    if (auto* error = std::get_if<util::ReadError>(&read)) {
        if (why) {
            *why = *error;
        }
        return nullptr;
    }
    auto document =
        std::shared_ptr<MarkdownDocument>(new MarkdownDocument(path, std::move(std::get<std::string>(read)), scheduler));
    document->rememberDiskState();
    document->isReadOnly_ = !FileSystem::isWritable(path);
    return document;
}

MarkdownDocument::MarkdownDocument(std::string path, std::string text, Scheduler& scheduler)
    : path_(std::move(path)), text_(std::move(text)), scheduler_(scheduler) {}

// The scheduler is held by reference and used here, so it must outlive the document.
MarkdownDocument::~MarkdownDocument() { scheduler_.cancel(autosave_); }

void MarkdownDocument::rememberDiskState() {
    lastKnownModDate_ = FileSystem::modDate(path_);
    textIsOnDisk_ = true;
    diskDigest_.clear();
    fileId_ = FileSystem::fileId(path_);
}

void MarkdownDocument::leaveDiskText() const {
    if (textIsOnDisk_) {
        diskSize_ = text_.size();
        diskDigest_ = digestOf(text_);
        textIsOnDisk_ = false;
    }
}

bool MarkdownDocument::matchesDisk(const std::string& bytes) const {
    if (textIsOnDisk_) {
        return bytes == text_;
    }
    return bytes.size() == diskSize_ && digestOf(bytes) == diskDigest_;
}

const std::string& MarkdownDocument::text() const {
    settleText();
    return text_;
}

void MarkdownDocument::settleText() const {
    if (pendingText_) {
        const auto source = std::move(pendingText_);
        pendingText_ = nullptr;
        std::string text = source();
        leaveDiskText();
        text_ = std::move(text);
    }
}

void MarkdownDocument::setText(std::string text, bool readFromDisk) {
    // The text the file held before needs no digest when the new text is the file's own.
    if (!readFromDisk) {
        leaveDiskText();
    }
    text_ = std::move(text);
    if (readFromDisk) {
        rememberDiskState();
    }
    textChanged_.emit();
}

void MarkdownDocument::setDirty(bool dirty) {
    if (dirty == isDirty_) {
        return;
    }
    isDirty_ = dirty;
    stateChanged_.emit();
}

void MarkdownDocument::editorDidChange(const std::string& text) {
    // Reading text() settles a pending source first, so the comparison is with the latest text,
    // and a report without a real change leaves the document clean.
    if (isReadOnly_ || text == this->text()) {
        return;
    }
    recoveryCopyCurrent_ = false;
    setText(text);
    setDirty(true);
    scheduleAutosave();
}

void MarkdownDocument::editorDidChange(std::function<std::string()> source) {
    if (isReadOnly_) {
        return;
    }
    // A newer source replaces one that was never called. Nothing is compared here, so even an edit
    // without effect makes the document dirty; save() finds out later that the text equals the
    // file's.
    pendingText_ = std::move(source);
    recoveryCopyCurrent_ = false;
    textChanged_.emit();
    setDirty(true);
    scheduleAutosave();
}

void MarkdownDocument::scheduleAutosave() {
    scheduler_.cancel(autosave_);
    const double now = scheduler_.now();
    // Set by the first edit only and kept until a save settles it. With that edit at 0 s, one at 5
    // s has 5 s left and waits the full 1.5 s; one at 9 s has 1 s left and waits 1 s; one at 12 s
    // would have -2 s and is saved with no delay.
    if (!firstUnsavedEdit_) {
        firstUnsavedEdit_ = now;
    }
    // A pause of 1.5 s saves; steady typing saves all the same once the oldest edit is 10 s old.
    scheduleSave(std::clamp(*firstUnsavedEdit_ + autosaveMaxDelay - now, 0.0, autosaveDelay));
}

void MarkdownDocument::scheduleSave(double delay) {
    // A weak pointer keeps a waiting save from holding the document alive. The new task id
    // overwrites the old one, so callers cancel the previous task first.
    std::weak_ptr<MarkdownDocument> weak = weak_from_this();
    autosave_ = scheduler_.schedule(delay, [weak] {
        if (auto document = weak.lock()) {
            document->autosave_ = Scheduler::noTask;
            document->save();
        }
    });
}

bool MarkdownDocument::keepOutsideVersion() {
    const auto onDisk = FileSystem::modDate(path_);
    if (!onDisk || onDisk == lastKnownModDate_) {
        return true;
    }
    // A new date with the content we know (a touch, or a program that rewrote the same bytes)
    // needs no copy.
    auto read = util::readRegularFile(path_, util::maxTextFileBytes);
    if (const auto* bytes = std::get_if<std::string>(&read); bytes && matchesDisk(*bytes)) {
        return true;
    }
    keptCopy_ = FileSystem::keepCopyBeside(path_, timeStamp());
    return keptCopy_.has_value();
}

bool MarkdownDocument::save() {
    scheduler_.cancel(autosave_);
    autosave_ = Scheduler::noTask;
    if (!isDirty_) {
        return true;
    }
    settleText();
    // Edits that came back to what the file holds need no write.
    if (matchesDisk(text_) && FileSystem::modDate(path_) == lastKnownModDate_) {
        firstUnsavedEdit_.reset();
        saveError_.reset();
        forgetRecoveryCopy();
        setDirty(false);
        return true;
    }
    std::optional<std::string> failure;
    if (!keepOutsideVersion()) {
        failure = "another program changed the file, and its version could not be kept";
    } else if (auto written = FileSystem::writeAtomically(path_, text_)) {
        failure = saveFailureReason(path_, *written);
    }
    if (failure) {
        // Retries that fail for the same reason add nothing to the log.
        if (failure != saveError_) {
            util::logWarning("scrivlet: save failed for " + path_ + ": " + *failure);
        }
        saveError_ = failure;
        keepRecoveryCopy();
        // Tried again without the writer's help once the cause is gone (space freed, folder
        // back); steady typing retries at most as often.
        firstUnsavedEdit_ = scheduler_.now();
        scheduleSave(retryDelay);
        stateChanged_.emit();
        return false;
    }
    rememberDiskState();
    firstUnsavedEdit_.reset();
    saveError_.reset();
    forgetRecoveryCopy();
    setDirty(false);
    return true;
}

void MarkdownDocument::keepRecoveryCopy() {
    if (!recovery_ || recoveryCopyCurrent_) {
        return;
    }
    // The id is made once and reused while saving fails, so later copies replace the first. If
    // writing the copy fails, the flag stays false and the next retry tries again.
    if (recoveryId_.empty()) {
        recoveryId_ = RecoveryStore::newId();
    }
    if (auto failure = recovery_->write(recoveryId_, path_, lastKnownModDate_, text_)) {
        util::logWarning("scrivlet: the unsaved text of " + path_ + " could not be kept for recovery: " + *failure);
        return;
    }
    recoveryCopyCurrent_ = true;
}

void MarkdownDocument::forgetRecoveryCopy() {
    if (recovery_ && !recoveryId_.empty()) {
        recovery_->remove(recoveryId_);
    }
    recoveryId_.clear();
    recoveryCopyCurrent_ = false;
}

bool MarkdownDocument::adoptRecovered(const RecoveryStore::Entry& entry) {
    // The document's own edits are saved first, since the recovered text is about to replace them.
    if (isReadOnly_ || (isDirty_ && !save())) {
        return false;
    }
    if (entry.text == text()) {
        if (recovery_) {
            recovery_->remove(entry.id);
        }
        return true;
    }
    // The file changed after the copy was made (another editor, an earlier restore): that
    // version is kept beside it before the recovered text is saved over it.
    if (const auto onDisk = FileSystem::modDate(path_); path_ == entry.originalPath && onDisk && onDisk != entry.fileDate) {
        keptCopy_ = FileSystem::keepCopyBeside(path_, timeStamp());
        if (!keptCopy_) {
            return false;
        }
    }
    // Must run before the entry's id is taken over; afterwards it would delete the very copy being
    // adopted. It also marks the copy as not current, so a failed save writes it anew under that
    // id.
    forgetRecoveryCopy();
    recoveryId_ = entry.id;
    ++revision_;
    setText(entry.text);
    isDirty_ = true;
    stateChanged_.emit();
    scheduleAutosave();
    return true;
}

void MarkdownDocument::discardUnsavedEdits() {
    scheduler_.cancel(autosave_);
    autosave_ = Scheduler::noTask;
    firstUnsavedEdit_.reset();
    forgetRecoveryCopy();
    // The text itself stays as it was; with the flag off, a later save() writes nothing.
    setDirty(false);
}

std::optional<std::string> MarkdownDocument::saveAs(const std::string& path) {
    settleText();
    if (auto failure = FileSystem::writeAtomically(path, text_)) {
        return failure;
    }
    scheduler_.cancel(autosave_);
    autosave_ = Scheduler::noTask;
    path_ = path;
    rememberDiskState();
    isReadOnly_ = false;
    firstUnsavedEdit_.reset();
    saveError_.reset();
    forgetRecoveryCopy();
    isDirty_ = false;
    stateChanged_.emit();
    return std::nullopt;
}

void MarkdownDocument::moveTo(const std::string& path) {
    path_ = path;
    // The date and content baseline stay, so a change made along with the move is still noticed by
    // the next save or reload.
    fileId_ = FileSystem::fileId(path_);
    // A recovery copy names the file where it is now, from the next one on.
    recoveryCopyCurrent_ = false;
    stateChanged_.emit();
}

void MarkdownDocument::dismissKeptCopy() {
    keptCopy_.reset();
    stateChanged_.emit();
}

void MarkdownDocument::reloadIfChangedOnDisk() {
    if (isDirty_) {
        return;
    }
    const auto onDisk = FileSystem::modDate(path_);
    if (!onDisk || onDisk == lastKnownModDate_) {
        return;
    }
    auto read = util::readTextFile(path_);
    if (!std::holds_alternative<std::string>(read)) {
        return;
    }
    auto& text = std::get<std::string>(read);
    isReadOnly_ = !FileSystem::isWritable(path_);
    if (text == text_) {
        rememberDiskState();
        return;
    }
    ++revision_;
    setText(std::move(text), true);
    stateChanged_.emit();
}

} // namespace scrivlet
