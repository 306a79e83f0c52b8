#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "book/BookCounts.h"
#include "quietbar/ChromeModel.h"
#include "settings/Settings.h"
#include "text/TextStats.h"
#include "workspace/MarkdownDocument.h"

namespace scrivlet {

// The content of the status bar under the editor, and what its items do. The counts are taken
// from the whole text, which costs about 10 ms a megabyte, so never per keystroke: an edit only
// marks them out of date, and they are counted again when the bar comes back or, while it stays
// visible, a moment after the last change.
class QuietBarModel final {
public:
    static constexpr std::array<double, 7> sizes = {14, 16, 18, 20, 22, 24, 28};
    // How long the counts wait after an edit made while the bar is shown.
    static constexpr double countDelay = 0.15;

    enum class Kind {
        size,
        quickPick,
        randomFont,
        words,
        readingTime,
        notes,
        theme,
        distractionFree,
        saveState,
        // The one font button that stands for the quick picks when the row is narrow.
        fontMenu
    };
    struct Item {
        Kind kind;
        std::string title;
        std::string help;
        // Drawn in the primary colour: the current quick pick, or the random font while it holds.
        bool active = false;
        // Drawn in the warning colour (the notes left).
        bool tinted = false;
        // Plain text, not a control.
        bool plain = false;
        // The family of a quick pick.
        std::optional<FontFamily> family = std::nullopt;
        bool operator==(const Item&) const = default;
    };

    QuietBarModel(Settings& settings, ChromeModel& chrome, Scheduler& scheduler);
    ~QuietBarModel();
    QuietBarModel(const QuietBarModel&) = delete;
    QuietBarModel& operator=(const QuietBarModel&) = delete;

    // The document the bar describes; counted at once.
    void setDocument(std::shared_ptr<MarkdownDocument> document);
    // The writer changed the text (the editor's report).
    void textEdited();
    // The book the document belongs to, counted beside it; none when it stands alone.
    void setBook(std::optional<Book> book);
    const TextStats& stats() const { return stats_; }
    // The whole book's counts, while the document is one of its chapters (of a Book.txt, or one
    // of several Markdown files of the folder).
    const std::optional<TextStats>& bookStats() const { return bookStats_; }
    // The next chapter holding a writer's note, as of the last count (see BookCounts).
    std::optional<std::string> nextChapterWithNote() const;
    bool countsOutOfDate() const { return stale_; }

    // The items left to right; separators are the view's business.
    std::vector<Item> items() const;
    // Every setting `items` and `fontMenu` read: the bar follows a change of any of them.
    static constexpr std::array settingsKeys = {Settings::Key::fontSize, Settings::Key::fontFamily, Settings::Key::theme};
    // The font button that takes the place of the quick picks and the random font in a narrow
    // row: titled with the current family.
    Item fontMenu() const;
    // Emitted whenever an item's title or state may have changed.
    sigc::signal<void()>& signalChanged() { return changed_; }

    void cycleSize();
    void pickFamily(FontFamily family);
    // Any family but the current one, chosen by `pick` (an index below its argument); the
    // system's random source when none is given.
    void randomFont(const std::function<size_t(size_t)>& pick = {});
    void cycleTheme();

    // The next of `sizes` above `size`, or the first when none is.
    static double nextSize(double size);
    static AppTheme nextTheme(AppTheme theme);
    // "45 min", "6 h 7 min".
    static std::string duration(int64_t minutes);

private:
    void recount();
    void scheduleRecount();

    Settings& settings_;
    ChromeModel& chrome_;
    Scheduler& scheduler_;
    std::shared_ptr<MarkdownDocument> document_;
    TextStats stats_;
    std::optional<Book> book_;
    BookCounts bookCounts_;
    std::optional<TextStats> bookStats_;
    bool stale_ = false;
    bool randomPicked_ = false;
    Scheduler::TaskId recount_ = Scheduler::noTask;
    std::vector<sigc::connection> connections_;
    sigc::connection documentChanges_;
    sigc::signal<void()> changed_;
};

} // namespace scrivlet
