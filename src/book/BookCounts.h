#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "book/Book.h"
#include "book/ChapterCache.h"
#include "text/TextStats.h"

namespace scrivlet {

// The counts of a whole book for the status bar. Each chapter's file is read and counted again
// only when it changes (size or modification time); the open chapter's counts are the editor's.
class BookCounts final {
public:
    struct Chapter {
        std::string path;
        TextStats stats;
    };

    // The book's counts with `openStats` standing for the chapter at `openPath`. A chapter that
    // cannot be read counts nothing.
    TextStats count(const Book& book, const std::string& openPath, const TextStats& openStats);

    // Every chapter's counts in reading order, as of the last `count`.
    const std::vector<Chapter>& chapters() const { return chapters_; }

    // The first chapter after the one at `openPath` that holds a writer's note, in reading order
    // and going round to the book's start; none when no other chapter holds one.
    std::optional<std::string> nextChapterWithNote(const std::string& openPath) const;

    // How many chapter files were counted so far: what the cache did not save.
    int64_t filesCounted() const { return filesCounted_; }

private:
    struct Entry {
        std::optional<FileStamp> stamp;
        TextStats stats;
    };

    std::map<std::string, Entry, std::less<>> entries_;
    std::vector<Chapter> chapters_;
    int64_t filesCounted_ = 0;
};

} // namespace scrivlet
