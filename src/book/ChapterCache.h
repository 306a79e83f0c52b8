#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "book/Book.h"
#include "book/BookPage.h"
#include "rendering/MarkdownRenderer.h"

namespace scrivlet {

// When a file last changed, as far as a cache can tell: its size and modification time.
struct FileStamp {
    int64_t size = 0;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

// None when `path` cannot be looked at.
std::optional<FileStamp> stampOf(const std::string& path);

// The chapter being edited: its text as the editor holds it, which may differ from its file.
struct OpenChapter {
    std::string path;
    std::string text;
};

// A book's chapters rendered, each kept until its text changes: a chapter is read again only when
// its file changes (size or modification time) and rendered again only when its text did, the
// open chapter only when the editor's text did. Calls from several threads wait for each other.
class ChapterCache final {
public:
    struct Chapters {
        std::vector<BookPage::ChapterFragment> fragments;
        // A line for each chapter left out: its entry and why.
        std::vector<std::string> warnings;
        // The open chapter among `fragments`, when it is one of the book's.
        std::optional<size_t> open;
        // False when a chapter holds the manuscript's own HTML, which may reach past its section.
        bool separable = true;
    };

    Chapters chapters(const Book& book, const std::optional<OpenChapter>& open, bool keepLineBreaks,
                      MarkdownRenderer::LocalAddresses addresses);

    // How many chapters were rendered so far: what the cache did not save.
    int64_t renders() const {
        std::lock_guard lock(mutex_);
        return renders_;
    }

private:
    struct Entry {
        std::optional<FileStamp> stamp;
        std::string text;
        BookPage::ChapterFragment fragment;
        bool separable = true;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    bool keepLineBreaks_ = true;
    MarkdownRenderer::LocalAddresses addresses_ = MarkdownRenderer::LocalAddresses::mdlocal;
    int64_t renders_ = 0;
};

} // namespace scrivlet
