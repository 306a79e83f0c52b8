#include "book/ChapterCache.h"

#include <sys/stat.h>

#include <variant>

#include "book/ChapterHeading.h"
#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet {

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

ChapterCache::Chapters ChapterCache::chapters(const Book& book, const std::optional<OpenChapter>& open,
                                              bool keepLineBreaks, MarkdownRenderer::LocalAddresses addresses) {
    std::lock_guard lock(mutex_);
    if (keepLineBreaks != keepLineBreaks_ || addresses != addresses_) {
        entries_.clear();
        keepLineBreaks_ = keepLineBreaks;
        addresses_ = addresses;
    }
    const std::string openPath = open ? util::standardizedPath(open->path) : std::string();
    Chapters result;
    std::map<std::string, Entry, std::less<>> kept;
    for (const BookChapter& chapter : book.chapters) {
        if (chapter.status != BookChapter::Status::present) {
            result.warnings.push_back(chapter.entry + ": " + chapter.problem);
            continue;
        }
        const bool isOpen = open && util::standardizedPath(chapter.path) == openPath;
        auto found = entries_.find(chapter.path);
        Entry entry = found != entries_.end() ? std::move(found->second) : Entry{};
        const bool fresh = found == entries_.end();
        std::optional<std::string> text;
        if (isOpen) {
            // The file may be behind the editor; the next read looks at it again.
            entry.stamp.reset();
            if (fresh || entry.text != open->text) {
                text = open->text;
            }
        } else {
            const auto stamp = stampOf(chapter.path);
            if (fresh || !stamp || stamp != entry.stamp) {
                auto read = util::readTextFile(chapter.path);
                if (const auto* error = std::get_if<util::ReadError>(&read)) {
                    result.warnings.push_back(chapter.entry + ": " + error->reason);
                    continue;
                }
                entry.stamp = stamp;
                if (fresh || std::get<std::string>(read) != entry.text) {
                    text = std::move(std::get<std::string>(read));
                }
            }
        }
        if (text) {
            const auto heading = firstHeading(*text);
            auto rendered =
                MarkdownRenderer::renderDocument(*text, util::parentPath(chapter.path), keepLineBreaks, addresses);
            entry.fragment = {chapter.entry, std::move(rendered.html), chapter.matter, heading && heading->startsPart};
            entry.separable = rendered.separable;
            entry.text = std::move(*text);
            ++renders_;
        }
        // The entry, matter or part may have changed in Book.txt without the text changing.
        entry.fragment.entry = chapter.entry;
        entry.fragment.matter = chapter.matter;
        if (isOpen) {
            result.open = result.fragments.size();
        }
        result.fragments.push_back(entry.fragment);
        result.separable = result.separable && entry.separable;
        kept.insert_or_assign(chapter.path, std::move(entry));
    }
    // Chapters that left the book are forgotten.
    entries_ = std::move(kept);
    return result;
}

} // namespace scrivlet
