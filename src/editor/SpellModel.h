#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/CodeBlockTracker.h"
#include "editor/SpellChecker.h"
#include "text/LineTable.h"
#include "text/TextStyle.h"
#include "text/TextSystem.h"
#include "util/Scheduler.h"

namespace scrivlet {

// A misspelt word: where it lies in the whole text (UTF-16 units) and its text.
struct Misspelling {
    TextRange range;
    std::string word;
    bool operator==(const Misspelling&) const = default;
};

// Keeps the misspelt words of the text on screen known, line by line, without ever holding up
// typing: no word is checked during a call from the editor; checking runs in scheduled slices of
// at most `sliceSeconds` (and `sliceLines`). Lines are checked when they come near the view (the
// visible lines and as many again above and below them), and anywhere while the view may show
// something out of date on them (underlines an edit carried there, a word since accepted). A
// line that is never shown is never checked: an underline changes the size of what GTK lays
// out, so each one reported costs the line a layout anew, and a book's lines are many.
//
// While the writer types, nothing is checked: the edited lines are checked once typing has
// paused for `typingPause`, so a word being typed, at the caret's end of it, is never marked
// half-typed; until then an edited line keeps what the view shows for it.
//
// Results go out through `Report`: the misspelt ranges of a line (UTF-16 units from the line's
// start, ascending) whenever they differ from what the view may show for it. A line never
// reported shows none, and an edited line is always reported once it has been checked.
//
// Only the lines that spelling is checked on are read (see SpellRanges.h); the fenced code
// blocks are followed here with a tracker of their own, so no order of calls relative to the
// styler matters.
class SpellModel final {
public:
    using Report = std::function<void(int64_t line, const std::vector<TextRange>& misspelt)>;

    static constexpr double typingPause = 0.15;
    static constexpr double sliceSeconds = 0.01;
    static constexpr int64_t sliceLines = 200;
    // Between slices, so that the view draws and takes input.
    static constexpr double slicePause = 0.002;

    // Starts disabled and without a checker. `text` and `scheduler` must outlive it.
    SpellModel(const StyledTextStorage& text, Scheduler& scheduler, Report report);
    ~SpellModel();
    SpellModel(const SpellModel&) = delete;
    SpellModel& operator=(const SpellModel&) = delete;

    // The dictionary to check with (not owned; it must stay until replaced), or none. Loading a
    // dictionary takes longer than the main loop may be held, so it can come later: until then
    // nothing is checked. Another checker checks every line again.
    void setChecker(SpellChecker* checker);
    // Whether words are being checked: enabled, with a checker that is available.
    bool active() const { return active_; }
    // On: checks the lines near the view. Off (the setting is off, plain-text files): reports
    // every line that may show misspelt words as having none, then forgets all.
    void setEnabled(bool on);

    // The text was replaced as a whole (a document was loaded), with no underline left in it.
    void textDidLoad();
    // After each change of the text, as the text system reports it.
    void textDidChange(const LineTable::Edit& edit);
    // Lines [first, end) are on screen: they and the lines near them are checked first.
    void visibleLines(int64_t first, int64_t end);

    // The misspelt word at `location`, either end included, as the view shows it.
    std::optional<Misspelling> misspeltAt(int64_t location) const;
    // The word is correct from now on: tells the checker, then checks again the lines that held
    // it, whatever its case.
    void addToDictionary(const std::string& word);
    void ignore(const std::string& word);

    // Whether lines still wait to be checked.
    bool pending() const;

private:
    // A misspelt word of a line: where it lies from the line's start, and its text.
    struct Found {
        TextRange range;
        std::string word;
        bool operator==(const Found&) const = default;
    };
    // One for each line of a book: kept small, as most lines hold no misspelt word.
    struct LineState {
        // The view shows `found` (when `reported`) and it is up to date (when `checked`).
        bool checked = false;
        // False when the view may show anything on the line: an edit moved underlines onto it.
        bool reported = true;
        // None when the line holds no misspelt word.
        std::shared_ptr<const std::vector<Found>> found;
        bool showsNone() const { return !found; }
        const std::vector<Found>& words() const;
    };

    void updateActive();
    void restart(bool reported);
    void uncheck(int64_t line);
    void wordAccepted(const std::string& word);
    void scheduleSlice();
    void runSlice();
    // The lines near the view: those shown and as many again above and below them.
    LineSpan nearView() const;
    // Whether the line must be checked wherever it is: the view may show it out of date.
    bool staleAnywhere(int64_t line) const;
    // The next line to check; -1 when none is left.
    int64_t nextLine();
    void check(int64_t line);
    bool isCorrect(const std::string& word);
    void cancelTasks();

    const StyledTextStorage& text_;
    Scheduler& scheduler_;
    Report report_;
    SpellChecker* checker_ = nullptr;
    bool enabled_ = false;
    bool active_ = false;
    // One per line of the text while active; empty otherwise.
    std::vector<LineState> lines_;
    // No line before it is stale anywhere.
    int64_t cursor_ = 0;
    LineSpan visible_;
    CodeBlockTracker codeBlocks_;
    // The checker's answers, by word: a book repeats its words.
    std::unordered_map<std::string, bool> verdicts_;
    Scheduler::TaskId slice_ = Scheduler::noTask;
    Scheduler::TaskId pause_ = Scheduler::noTask;
};

} // namespace scrivlet
