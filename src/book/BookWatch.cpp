#include "book/BookWatch.h"

namespace scrivlet {

BookWatch::BookWatch(std::shared_ptr<Workspace> workspace, bool inBackground)
    : workspace_(std::move(workspace)) {
    if (inBackground) {
        thread_ = std::make_unique<util::NewestJobThread<std::optional<BookOutline>>>();
    }
    workspaceConnections_ += workspace_->signalRootChanged().connect([this] { rootChanged(); });
    workspaceConnections_ += workspace_->signalTreeChanged().connect([this] { treeChanged(); });
    root_ = workspace_->rootFolder();
    read(true);
}

BookWatch::~BookWatch() {
    workspaceConnections_.clear();
}

void BookWatch::rootChanged() {
    root_ = workspace_->rootFolder();
    if (book_) {
        book_.reset();
        changed_.emit();
    }
    read(true);
}

void BookWatch::treeChanged() {
    // Each batch of changes below the folder reads the tree again, and may change the book.
    // Until a book with its words is shown, the titles come first.
    read(!book_ || !book_->counted);
}

void BookWatch::read(bool titlesFirst) {
    if (!root_) {
        return;
    }
    const std::string folder = *root_;
    const uint64_t read = ++reads_;
    auto arrived = [this, folder, read, titlesFirst](std::optional<BookOutline> book) {
        // Reads finish in the order they were asked for: each one is newer than the book shown,
        // and the newest one ends the reading once its words are counted.
        const bool newest = read == reads_;
        if (newest && (!titlesFirst || !book)) {
            reading_ = false;
        }
        if (root_ != folder) {
            return;
        }
        book_ = std::move(book);
        changed_.emit();
        if (newest && titlesFirst && book_) {
            this->read();
        }
    };
    reading_ = true;
    if (!thread_) {
        arrived(outlineBook(folder, !titlesFirst));
        return;
    }
    thread_->submit([folder, titlesFirst] { return outlineBook(folder, !titlesFirst); }, std::move(arrived));
}

BookEdits::Outcome BookWatch::afterEdit(BookEdits::Outcome outcome) {
    if (outcome.change) {
        read();
    }
    return outcome;
}

BookEdits::Outcome BookWatch::move(size_t from, size_t to) {
    if (!book_) {
        return {std::nullopt, "the folder has no book"};
    }
    return afterEdit(BookEdits::moveChapter(book_->book, from, to));
}

BookEdits::Outcome BookWatch::add(const std::string& path) {
    if (!book_) {
        return {std::nullopt, "the folder has no book"};
    }
    return afterEdit(BookEdits::addChapter(book_->book, path));
}

BookEdits::Outcome BookWatch::remove(const std::string& path) {
    const auto chapter = book_ ? chapterOf(book_->book, path) : std::nullopt;
    if (!chapter) {
        return {std::nullopt, "it is not in the book"};
    }
    return afterEdit(BookEdits::removeChapter(book_->book, *chapter));
}

BookEdits::Outcome BookWatch::setInSample(const std::string& path, bool inSample) {
    const auto chapter = book_ ? chapterOf(book_->book, path) : std::nullopt;
    if (!chapter) {
        return {std::nullopt, "it is not in the book"};
    }
    return afterEdit(BookEdits::setInSample(book_->book, *chapter, inSample));
}

BookEdits::Outcome BookWatch::createManifest() {
    if (!book_) {
        return {std::nullopt, "the folder has no book"};
    }
    return afterEdit(BookEdits::createManifest(book_->book));
}

std::optional<std::string> BookWatch::undo(const BookEdits::Change& change) {
    auto failure = BookEdits::undo(change);
    if (!failure) {
        read();
    }
    return failure;
}

bool BookWatch::openNeighbour(bool forward) {
    if (!book_) {
        return false;
    }
    const auto path = neighbourChapter(book_->book, workspace_->selection(), forward);
    if (!path) {
        return false;
    }
    workspace_->select(*path);
    return true;
}

} // namespace scrivlet
