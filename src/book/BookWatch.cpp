#include "book/BookWatch.h"

#include <algorithm>

namespace scrivlet {

BookWatch::BookWatch(std::shared_ptr<Workspace> workspace, bool inBackground) : workspace_(std::move(workspace)) {
    if (inBackground) {
        titlesThread_ = std::make_unique<ReadThread>(ReadThread::Priority::normal);
        countThread_ = std::make_unique<ReadThread>(ReadThread::Priority::normal);
    }
    workspaceConnections_ += workspace_->signalRootChanged().connect([this] { rootChanged(); });
    workspaceConnections_ += workspace_->signalTreeChanged().connect([this] { treeChanged(); });
    root_ = workspace_->rootFolder();
    read(true);
}

BookWatch::~BookWatch() { workspaceConnections_.clear(); }

void BookWatch::rootChanged() {
    const bool otherFolder = workspace_->rootFolder() != root_;
    root_ = workspace_->rootFolder();
    firstTree_ = otherFolder ? workspace_->treeGeneration() + 1 : 0;
    if (book_) {
        book_.reset();
        changed_.emit();
    }
    read(true);
}

void BookWatch::treeChanged() {
    // The tree another folder gets as it opens holds no change: its book was asked for with it,
    // and a second read would only count the words again while the first count is drawn.
    if (workspace_->treeGeneration() == firstTree_) {
        return;
    }
    // Each batch of changes below the folder reads the tree again, and may change the book.
    // Until a book with its words is shown, the titles come first.
    read(!book_ || !book_->counted);
}

void BookWatch::read(bool titlesFirst) {
    if (!root_) {
        return;
    }
    reading_ = true;
    // The titles are read in a moment; the words are counted meanwhile, on the other thread, and
    // the counted book replaces the titled one when it comes.
    if (titlesFirst && titlesThread_) {
        submit(*root_, false);
    }
    submit(*root_, true);
}

void BookWatch::submit(const std::string& folder, bool countWords) {
    const uint64_t read = ++reads_;
    auto arrived = [this, folder, read, countWords](std::optional<BookOutline> book) {
        // Titles that a newer read overtook are dropped, and so are counts a newer count
        // overtook; counts replace newer titles (a read asked for while the words were being
        // counted), as a book without its counts waits for the next count. The newest read ends
        // the reading.
        if (read < (countWords ? shownCount_ : shownRead_)) {
            return;
        }
        shownRead_ = std::max(shownRead_, read);
        if (countWords) {
            shownCount_ = read;
        }
        if (read == reads_) {
            reading_ = false;
        }
        if (root_ != folder) {
            return;
        }
        book_ = std::move(book);
        changed_.emit();
    };
    if (!titlesThread_) {
        arrived(outlineBook(folder, countWords));
        return;
    }
    (countWords ? countThread_ : titlesThread_)
        ->submit([folder, countWords] { return outlineBook(folder, countWords); }, std::move(arrived));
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
