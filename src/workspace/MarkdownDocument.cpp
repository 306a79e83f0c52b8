#include "workspace/MarkdownDocument.h"

#include "util/FileText.h"
#include "util/Log.h"

namespace scrivlet {

std::shared_ptr<MarkdownDocument> MarkdownDocument::load(const std::string& path, Scheduler& scheduler) {
    auto read = util::readTextFile(path);
    if (!std::holds_alternative<std::string>(read)) {
        return nullptr;
    }
    auto document = std::shared_ptr<MarkdownDocument>(
        new MarkdownDocument(path, std::move(std::get<std::string>(read)), scheduler));
    document->lastKnownModDate_ = FileSystem::modDate(path);
    return document;
}

MarkdownDocument::MarkdownDocument(std::string path, std::string text, Scheduler& scheduler)
    : path_(std::move(path)), text_(std::move(text)), scheduler_(scheduler) {}

MarkdownDocument::~MarkdownDocument() { scheduler_.cancel(autosave_); }

void MarkdownDocument::setText(std::string text) {
    text_ = std::move(text);
    changed_.emit();
}

void MarkdownDocument::setDirty(bool dirty) {
    isDirty_ = dirty;
    changed_.emit();
}

void MarkdownDocument::editorDidChange(const std::string& text) {
    if (text == text_) {
        return;
    }
    setText(text);
    setDirty(true);
    scheduleAutosave();
}

void MarkdownDocument::scheduleAutosave() {
    scheduler_.cancel(autosave_);
    std::weak_ptr<MarkdownDocument> weak = weak_from_this();
    autosave_ = scheduler_.schedule(autosaveDelay, [weak] {
        if (auto document = weak.lock()) {
            document->autosave_ = Scheduler::noTask;
            document->save();
        }
    });
}

bool MarkdownDocument::save() {
    scheduler_.cancel(autosave_);
    autosave_ = Scheduler::noTask;
    if (!isDirty_) {
        return true;
    }
    if (auto failure = FileSystem::writeAtomically(path_, text_)) {
        util::logWarning("scrivlet: save failed for " + path_ + ": " + *failure);
        return false;
    }
    lastKnownModDate_ = FileSystem::modDate(path_);
    setDirty(false);
    return true;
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
    lastKnownModDate_ = onDisk;
    if (auto& text = std::get<std::string>(read); text != text_) {
        setText(std::move(text));
        ++revision_;
        changed_.emit();
    }
}

} // namespace scrivlet
