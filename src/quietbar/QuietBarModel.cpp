/*
 * Turns the settings, the chrome state, the document and the latest counts into the row of status
 * bar items, and carries out the clicks that change size, font or theme. Signals from those
 * sources come in, and `changed_` goes out to tell the view to read `items()` again. The counts
 * are cached: `recount()` alone writes them, while an edit just sets `stale_`, so `items()` may
 * show old numbers until the next count. Titles taken from the settings and the save state are
 * read afresh on each call.
 */
#include "quietbar/QuietBarModel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "shortcuts/Shortcuts.h"
#include "util/GroupedCount.h"
#include "util/Paths.h"

namespace scrivlet {

QuietBarModel::QuietBarModel(Settings& settings, ChromeModel& chrome, Scheduler& scheduler)
    : settings_(settings), chrome_(chrome), scheduler_(scheduler) {
    for (auto key : settingsKeys) {
        connections_.push_back(settings_.signalChanged(key).connect([this] { changed_.emit(); }));
    }
    connections_.push_back(chrome_.signalDistractionFreeChanged().connect([this] { changed_.emit(); }));
    // An edit made while the bar is hidden schedules nothing, so the bar's return has to trigger
    // the count. It runs at once, without `countDelay`.
    connections_.push_back(chrome_.signalBarVisibleChanged().connect([this] {
        if (chrome_.barVisible() && stale_) {
            recount();
        }
    }));
}

// The scheduled task and the slots all capture `this`, so none may outlive the model.
QuietBarModel::~QuietBarModel() {
    scheduler_.cancel(recount_);
    documentChanges_.disconnect();
    for (auto& connection : connections_) {
        connection.disconnect();
    }
}

// The old document is disconnected before the pointer changes, so the slot below only ever runs
// for the document it was connected to. A null document is allowed and gives default counts.
void QuietBarModel::setDocument(std::shared_ptr<MarkdownDocument> document) {
    documentChanges_.disconnect();
    document_ = std::move(document);
    if (document_) {
        // The text is counted again when it was replaced from disk; edits come through
        // `textEdited`.
        documentChanges_ = document_->signalStateChanged().connect([this, revision = document_->revision()]() mutable {
            // The slot keeps the last seen revision in its own mutable capture. A state change
            // with the same revision skips the count and only refreshes the items, which is enough
            // for the save state.
            if (document_->revision() != revision) {
                revision = document_->revision();
                textEdited();
            }
            changed_.emit();
        });
    }
    recount();
}

void QuietBarModel::textEdited() {
    stale_ = true;
    if (chrome_.barVisible()) {
        scheduleRecount();
    }
}

// Each call replaces the waiting task, so a burst of edits is counted once: edits at 0, 0.1 and
// 0.2 lead to one count at 0.35.
void QuietBarModel::scheduleRecount() {
    scheduler_.cancel(recount_);
    recount_ = scheduler_.schedule(countDelay, [this] {
        recount_ = Scheduler::noTask;
        // The bar may have hidden during the wait. `stale_` then stays set, and the count happens
        // when the bar returns.
        if (stale_ && chrome_.barVisible()) {
            recount();
        }
    });
}

void QuietBarModel::setBook(std::optional<Book> book) {
    book_ = std::move(book);
    recount();
}

void QuietBarModel::recount() {
    scheduler_.cancel(recount_);
    recount_ = Scheduler::noTask;
    // Must come before the book is counted, which takes these figures for the open document.
    stats_ = document_ ? TextStats::of(document_->text()) : TextStats{};
    // Cleared first, so every case that fails a test below leaves no book counts and the words
    // item falls back to the file alone.
    bookStats_.reset();
    if (book_ && document_) {
        // The other chapters are read from their files only when they changed.
        const TextStats book = bookCounts_.count(*book_, document_->path(), stats_);
        const auto& chapters = bookCounts_.chapters();
        // A folder of one file is no book to count: the file's count says it all.
        const bool aBook = book_->manifestPath || chapters.size() > 1;
        // The book counts only if the open document is one of its chapters. Both paths are
        // standardized, so two spellings of one path still match.
        if (aBook && std::any_of(chapters.begin(), chapters.end(), [&](const BookCounts::Chapter& chapter) {
                return util::standardizedPath(chapter.path) == util::standardizedPath(document_->path());
            })) {
            bookStats_ = book;
        }
    }
    // Cleared before the signal, so a listener that asks `countsOutOfDate()` gets false.
    stale_ = false;
    changed_.emit();
}

std::optional<std::string> QuietBarModel::nextChapterWithNote() const {
    if (!bookStats_ || !document_) {
        return std::nullopt;
    }
    return bookCounts_.nextChapterWithNote(document_->path());
}

// Minutes are always given once there are hours: 59 gives "59 min", 60 gives "1 h 0 min", 367
// gives "6 h 7 min".
std::string QuietBarModel::duration(int64_t minutes) {
    if (minutes < 60) {
        return std::to_string(minutes) + " min";
    }
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::vector<QuietBarModel::Item> QuietBarModel::items() const {
    using Shortcuts::labelFor;
    std::vector<Item> out;
    const FontFamily family = settings_.fontFamily();
    // The size is cut, not rounded: 15.5 shows as "15px".
    out.push_back({Kind::size, std::to_string(static_cast<long long>(std::trunc(settings_.fontSize()))) + "px",
                   "Text size: click to cycle (" + labelFor("app.bigger-text") + " bigger · " +
                       labelFor("app.smaller-text") + " smaller · " + labelFor("app.default-text-size") + " reset)"});
    for (FontFamily pick : quickPickFamilies) {
        const std::string name(displayName(pick));
        Item item{Kind::quickPick, name, "Font: " + name + " (more in View › Font)"};
        // While a random font holds, no quick pick is lit, even if chance chose one of their
        // families.
        item.active = pick == family && !randomPicked_;
        item.family = pick;
        out.push_back(item);
    }
    Item random{Kind::randomFont, randomPicked_ ? "Random [" + std::string(displayName(family)) + "]" : "Random",
                "Random font: try a different feel"};
    random.active = randomPicked_;
    out.push_back(random);
    if (bookStats_) {
        const TextStats& book = *bookStats_;
        out.push_back(
            {Kind::words, util::groupedCount(stats_.words) + " words · " + util::groupedCount(book.words) + " in book",
             "This chapter: " + util::groupedCount(stats_.words) + " words. The book: " + util::groupedCount(book.words) +
                 " words, " + duration(book.readingMinutes()) + " of reading, " + util::groupedCount(book.notes) +
                 (book.notes == 1 ? " note" : " notes") + " left.",
             false, false, true});
    } else {
        out.push_back({Kind::words, util::groupedCount(stats_.words) + " words", "Words in this file", false, false, true});
    }
    out.push_back({Kind::readingTime, std::to_string(stats_.readingMinutes()) + " min",
                   "Reading time at 230 words per minute", false, false, true});
    // With no notes the item is left out altogether, so the number of items varies.
    if (stats_.notes >= 1) {
        Item notes{Kind::notes, std::to_string(stats_.notes) + (stats_.notes == 1 ? " placeholder" : " placeholders"),
                   "Notes like [IMAGE: …] or [TODO: …] still in this file. Click to jump to the next one."};
        notes.tinted = true;
        out.push_back(notes);
    }
    // "Ctrl+Alt+1 Light · Ctrl+Alt+2 Paper · …": the themes that have a key.
    std::string themeKeys;
    for (AppTheme theme : allThemes) {
        if (const std::string key = labelFor("app.theme::" + std::string(rawValue(theme))); !key.empty()) {
            themeKeys += (themeKeys.empty() ? "" : " · ") + key + " " + std::string(displayName(theme));
        }
    }
    out.push_back({Kind::theme, std::string(displayName(settings_.theme())), "Theme: click to cycle (" + themeKeys + ")"});
    out.push_back({Kind::distractionFree, chrome_.distractionFree() ? "Exit Focus" : "Distraction-free",
                   Shortcuts::withKey("Distraction-free: hide everything, go fullscreen", "app.distraction-free")});
    // Without a document this reads "Saved".
    out.push_back({Kind::saveState, document_ && document_->isDirty() ? "Edited" : "Saved",
                   "Saves automatically (" + labelFor("app.save") + " to save now)", false, false, true});
    return out;
}

QuietBarModel::Item QuietBarModel::fontMenu() const {
    return {Kind::fontMenu, std::string(displayName(settings_.fontFamily())),
            "Font: the quick picks and a random font (more in View › Font)"};
}

void QuietBarModel::cycleSize() { settings_.setFontSize(nextSize(settings_.fontSize())); }

void QuietBarModel::pickFamily(FontFamily family) {
    // Cleared before the setter, so a listener it triggers already sees the right item lit.
    randomPicked_ = false;
    settings_.setFontFamily(family);
    // The family may be the current one already, which the setting does not report.
    changed_.emit();
}

void QuietBarModel::randomFont(const std::function<size_t(size_t)>& pick) {
    const FontFamily current = settings_.fontFamily();
    std::vector<FontFamily> others;
    std::copy_if(allFontFamilies.begin(), allFontFamilies.end(), std::back_inserter(others),
                 [current](FontFamily family) { return family != current; });
    size_t index = 0;
    if (pick) {
        // The clamp keeps a pick that is too large in range: with 5 others, an answer of 5 becomes
        // 4. The subtraction is unsigned, so there must be at least one other family.
        index = std::min(pick(others.size()), others.size() - 1);
    } else {
        std::random_device source;
        index = std::uniform_int_distribution<size_t>(0, others.size() - 1)(source);
    }
    randomPicked_ = true;
    settings_.setFontFamily(others[index]);
    changed_.emit();
}

void QuietBarModel::cycleTheme() { settings_.setTheme(nextTheme(settings_.theme())); }

// Relies on `sizes` being in ascending order. 16 gives 18, an in-between 17 also gives 18, and 28
// wraps round to 14.
double QuietBarModel::nextSize(double size) {
    for (double candidate : sizes) {
        if (candidate > size) {
            return candidate;
        }
    }
    return sizes.front();
}

AppTheme QuietBarModel::nextTheme(AppTheme theme) {
    const auto* at = std::find(allThemes.begin(), allThemes.end(), theme);
    // The increment runs only when the theme was found, so the end is never stepped past. The last
    // theme and an unlisted one both lead to the first.
    if (at == allThemes.end() || ++at == allThemes.end()) {
        return allThemes.front();
    }
    return *at;
}

} // namespace scrivlet
