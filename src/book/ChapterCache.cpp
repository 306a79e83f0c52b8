/*
 * Keeps the rendered chapters of a book between calls and renders again only what differs. A call
 * to chapters first goes through the book in order and decides for each chapter whether its kept
 * rendering still holds, gathering the others as jobs. renderAll then renders the jobs side by
 * side, and a last loop puts their results back among the kept ones, in book order. The mutex is
 * held throughout, rendering included, so a second caller waits for the whole call.
 */
#include "book/ChapterCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <variant>

#include "book/ChapterHeading.h"
#include "util/FileText.h"
#include "util/ParallelFor.h"
#include "util/Paths.h"

namespace scrivlet {

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Seconds and nanoseconds make one number, so two writes within the same second can still be
    // told apart: 2 s and 5 ns give 2'000'000'005.
    return FileStamp{static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

namespace {

// A chapter to render: its text and where its rendering goes.
struct RenderJob {
    // Points into the book given to ChapterCache::chapters, so a job must not outlive that call.
    const BookChapter* chapter = nullptr;
    std::string text;
    BookPage::ChapterFragment fragment;
    bool separable = true;
};

void render(RenderJob& job, bool keepLineBreaks, MarkdownRenderer::LocalAddresses addresses) {
    const auto heading = firstHeading(job.text);
    auto rendered =
        MarkdownRenderer::renderDocument(job.text, util::parentPath(job.chapter->path), keepLineBreaks, addresses);
    job.fragment = {job.chapter->entry, std::move(rendered.html), job.chapter->matter, heading && heading->startsPart};
    job.separable = rendered.separable;
}

// Renders every job, sharing them among the processors: a book's first page renders all its
// chapters.
void renderAll(std::vector<RenderJob>& jobs, bool keepLineBreaks, MarkdownRenderer::LocalAddresses addresses) {
    util::parallelFor(jobs.size(), [&](size_t i) { render(jobs[i], keepLineBreaks, addresses); });
}

} // namespace

ChapterCache::Chapters ChapterCache::chapters(const Book& book, const std::optional<OpenChapter>& open, bool keepLineBreaks,
                                              MarkdownRenderer::LocalAddresses addresses) {
    std::lock_guard lock(mutex_);
    if (keepLineBreaks != keepLineBreaks_ || addresses != addresses_) {
        // The kept HTML was made with the old settings, and comparing texts would not show that it
        // no longer fits.
        entries_.clear();
        keepLineBreaks_ = keepLineBreaks;
        addresses_ = addresses;
    }
    const std::string openPath = open ? util::standardizedPath(open->path) : std::string();
    Chapters result;
    // The book's chapters as the cache will keep them, in order, and those to render again.
    std::vector<std::pair<const BookChapter*, Entry>> kept;
    std::vector<RenderJob> jobs;
    // Runs parallel to `kept`: the index of the chapter's job, or SIZE_MAX when its rendering is
    // kept. With only the second of three chapters changed it holds SIZE_MAX, 0, SIZE_MAX.
    std::vector<size_t> jobOf;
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
            // `fresh` is tested by itself because a new entry has an empty text: an empty chapter
            // would compare equal to it and never be rendered.
            if (fresh || entry.text != open->text) {
                text = open->text;
            }
        } else {
            // The stamp is taken before the file is read. If the file changes in between, the
            // older stamp is kept with the newer text, and the next call reads once more; the
            // other way round, the change could go unnoticed.
            const auto stamp = stampOf(chapter.path);
            if (fresh || !stamp || stamp != entry.stamp) {
                auto read = util::readTextFile(chapter.path);
                if (const auto* error = std::get_if<util::ReadError>(&read)) {
                    result.warnings.push_back(chapter.entry + ": " + error->reason);
                    continue;
                }
                // Stored even when the text turns out the same, so a file that was merely touched
                // is read once and not on each call.
                entry.stamp = stamp;
                if (fresh || std::get<std::string>(read) != entry.text) {
                    text = std::move(std::get<std::string>(read));
                }
            }
        }
        if (isOpen) {
            // The position in `kept` is also the one in result.fragments, which is filled from it
            // in the same order; chapters left out with a warning are not counted.
            result.open = kept.size();
        }
        jobOf.push_back(text ? jobs.size() : SIZE_MAX);
        if (text) {
            jobs.push_back({&chapter, std::move(*text), {}, true});
        }
        kept.emplace_back(&chapter, std::move(entry));
    }
    renderAll(jobs, keepLineBreaks, addresses);
    renders_ += static_cast<int64_t>(jobs.size());
    std::map<std::string, Entry, std::less<>> entries;
    result.fragments.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        auto& [chapter, entry] = kept[i];
        if (jobOf[i] != SIZE_MAX) {
            RenderJob& job = jobs[jobOf[i]];
            entry.fragment = std::move(job.fragment);
            entry.separable = job.separable;
            entry.text = std::move(job.text);
        }
        // The entry, matter or part may have changed in Book.txt without the text changing.
        entry.fragment.entry = chapter->entry;
        entry.fragment.matter = chapter->matter;
        // A copy: the cache keeps its own fragment for the next call.
        result.fragments.push_back(entry.fragment);
        result.separable = result.separable && entry.separable;
        entries.insert_or_assign(chapter->path, std::move(entry));
    }
    // Chapters that left the book are forgotten.
    entries_ = std::move(entries);
    return result;
}

} // namespace scrivlet
