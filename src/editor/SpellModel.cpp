/*
 * Finds the misspelt words of a text line by line, in short scheduled slices, and reports a line
 * when its result differs from what the view may show. Edits, loads, scrolling and newly accepted
 * words only mark lines or move the view, then schedule work. The slices take the lines near the
 * view first, then the stale ones from a cursor onwards, and go on until nothing is pending. At
 * most one task, a slice or a typing pause, is waiting at a time. The per-line states must match
 * the text's line count, so each change of the text has to be passed on.
 */
#include "editor/SpellModel.h"

#include <algorithm>
#include <utility>

#include "editor/SpellRanges.h"
#include "text/TextUnits.h"
#include "util/UnicodeText.h"

namespace scrivlet {

// The shared empty vector lives as long as the program, so the reference returned is valid for
// lines without findings too.
const std::vector<SpellModel::Found>& SpellModel::LineState::words() const {
    static const std::vector<Found> none;
    return found ? *found : none;
}

SpellModel::SpellModel(const StyledTextStorage& text, Scheduler& scheduler, Report report)
    : text_(text), scheduler_(scheduler), report_(std::move(report)) {}

// Both tasks capture `this`, so neither may run after destruction.
SpellModel::~SpellModel() { cancelTasks(); }

void SpellModel::setEnabled(bool on) {
    enabled_ = on;
    updateActive();
}

void SpellModel::setChecker(SpellChecker* checker) {
    checker_ = checker;
    // The answers belong to the checker they came from.
    verdicts_.clear();
    const bool wasActive = active_;
    updateActive();
    // If this call has just turned checking on, restart() has already reset every line. Otherwise
    // the old findings are kept as what the view shows, and only marked out of date.
    if (wasActive && active_) {
        for (size_t line = 0; line < lines_.size(); ++line) {
            uncheck(static_cast<int64_t>(line));
        }
        scheduleSlice();
    }
}

void SpellModel::updateActive() {
    const bool active = enabled_ && checker_ && checker_->available();
    if (active == active_) {
        return;
    }
    // Set before restart(), because scheduleSlice() does nothing while the model is inactive.
    active_ = active;
    if (active) {
        restart(true);
        return;
    }
    cancelTasks();
    codeBlocks_.clear();
    // Taken out first, so that nothing the report does can reach a half-cleared state.
    const std::vector<LineState> old = std::exchange(lines_, {});
    for (size_t line = 0; line < old.size(); ++line) {
        if (!old[line].reported || !old[line].showsNone()) {
            report_(static_cast<int64_t>(line), {});
        }
    }
}

void SpellModel::textDidLoad() {
    if (active_) {
        restart(true);
    }
}

// With `reported` true, the view is taken to show no underlines, so lines far from it can wait
// until they come near. With false, every line counts as stale and the whole text gets checked.
void SpellModel::restart(bool reported) {
    cancelTasks();
    LineState fresh;
    fresh.reported = reported;
    lines_.assign(static_cast<size_t>(text_.lineCount()), fresh);
    cursor_ = 0;
    codeBlocks_.rebuild(text_);
    scheduleSlice();
}

void SpellModel::textDidChange(const LineTable::Edit& edit) {
    if (!active_) {
        return;
    }
    // For example, with 10 lines known, an edit that replaces 1 line by 3 fits only if the text
    // now has 12.
    const auto known = static_cast<int64_t>(lines_.size());
    if (edit.firstLine < 0 || edit.removedLines < 0 || edit.addedLines < 0 || edit.firstLine + edit.removedLines > known ||
        known - edit.removedLines + edit.addedLines != text_.lineCount()) {
        // The edit does not fit the lines known: any line may show anything.
        restart(false);
        return;
    }
    // The view moves underlines with the text they lie on, so the edited lines may show any.
    LineState edited;
    edited.reported = false;
    // Lines are reset where they are, and only the difference in count moves the lines after
    // them: most edits keep the count.
    const int64_t kept = std::min(edit.removedLines, edit.addedLines);
    const auto first = lines_.begin() + edit.firstLine;
    std::fill(first, first + kept, edited);
    // With 1 line removed and 3 added, one state is reset above and two are inserted after it.
    // With 3 removed and 1 added, one is reset and two are erased.
    if (edit.removedLines > kept) {
        lines_.erase(first + kept, first + edit.removedLines);
    } else {
        lines_.insert(first + kept, static_cast<size_t>(edit.addedLines - kept), edited);
    }
    cursor_ = std::min(cursor_, edit.firstLine);
    for (const LineSpan& span : codeBlocks_.update(text_, edit.firstLine, edit.removedLines, edit.addedLines)) {
        for (int64_t line = span.first; line < span.end; ++line) {
            uncheck(line);
        }
    }
    // Nothing runs while the writer types: every keystroke puts the pause off again.
    cancelTasks();
    // While this task waits, scheduleSlice() starts nothing, so scrolling does not cut the pause
    // short. The id is cleared before the slice runs, or the next slice could not be scheduled.
    pause_ = scheduler_.schedule(typingPause, [this] {
        pause_ = Scheduler::noTask;
        runSlice();
    });
}

void SpellModel::visibleLines(int64_t first, int64_t end) {
    // The end is not limited here: the line count can change before the range is used, so it is
    // clamped on use.
    visible_ = {std::max<int64_t>(first, 0), end};
    scheduleSlice();
}

std::optional<Misspelling> SpellModel::misspeltAt(int64_t location) const {
    if (!active_ || location < 0 || location > text_.length()) {
        return std::nullopt;
    }
    const int64_t line = text_.lineAt(location);
    if (line >= static_cast<int64_t>(lines_.size())) {
        return std::nullopt;
    }
    const LineState& state = lines_[static_cast<size_t>(line)];
    const int64_t start = text_.lineStart(line);
    const int64_t column = location - start;
    for (const Found& found : state.words()) {
        const TextRange& range = found.range;
        // Columns run from the line's start. A word at 4 with length 3 matches columns 4 to 7, so
        // a caret right after its last letter still finds it.
        if (range.location <= column && column <= range.location + range.length) {
            return Misspelling{{start + range.location, range.length}, found.word};
        }
    }
    return std::nullopt;
}

void SpellModel::addToDictionary(const std::string& word) {
    if (checker_) {
        checker_->addToDictionary(word);
        wordAccepted(word);
    }
}

void SpellModel::ignore(const std::string& word) {
    if (checker_) {
        checker_->ignore(word);
        wordAccepted(word);
    }
}

// Lines that held the word keep showing it until they are checked again. Having findings, they are
// stale wherever they lie, so they need not be near the view.
void SpellModel::wordAccepted(const std::string& word) {
    // The checker may now accept other forms of the word too.
    verdicts_.clear();
    const std::string folded = util::lowercased(word);
    for (size_t line = 0; line < lines_.size(); ++line) {
        const auto& found = lines_[line].found;
        if (found && std::any_of(found->begin(), found->end(),
                                 [&](const Found& held) { return util::lowercased(held.word) == folded; })) {
            uncheck(static_cast<int64_t>(line));
        }
    }
    scheduleSlice();
}

// Must agree with nextLine(): if this were true while that found no line, slices would be
// scheduled without end.
bool SpellModel::pending() const {
    const LineSpan near = nearView();
    for (int64_t line = near.first; line < near.end; ++line) {
        if (!lines_[static_cast<size_t>(line)].checked) {
            return true;
        }
    }
    for (int64_t line = cursor_; line < static_cast<int64_t>(lines_.size()); ++line) {
        if (staleAnywhere(line)) {
            return true;
        }
    }
    return false;
}

LineSpan SpellModel::nearView() const { return aroundView(visible_, static_cast<int64_t>(lines_.size())); }

bool SpellModel::staleAnywhere(int64_t line) const {
    const LineState& state = lines_[static_cast<size_t>(line)];
    // An unchecked line that is known to show nothing is not stale: it waits until it comes near
    // the view.
    return !state.checked && (!state.reported || !state.showsNone());
}

void SpellModel::uncheck(int64_t line) {
    lines_[static_cast<size_t>(line)].checked = false;
    // Moving the cursor back keeps the rule that no line before it is stale.
    cursor_ = std::min(cursor_, line);
}

void SpellModel::scheduleSlice() {
    if (!active_ || slice_ != Scheduler::noTask || pause_ != Scheduler::noTask || !pending()) {
        return;
    }
    slice_ = scheduler_.schedule(slicePause, [this] {
        slice_ = Scheduler::noTask;
        runSlice();
    });
}

void SpellModel::runSlice() {
    const double start = scheduler_.now();
    // The clock is read only between lines, so a line once begun is always finished.
    for (int64_t checked = 0; checked < sliceLines && scheduler_.now() - start < sliceSeconds; ++checked) {
        const int64_t line = nextLine();
        if (line < 0) {
            break;
        }
        check(line);
    }
    scheduleSlice();
}

int64_t SpellModel::nextLine() {
    const auto count = static_cast<int64_t>(lines_.size());
    // The lines shown, then those above and below them.
    const LineSpan shown{std::clamp<int64_t>(visible_.first, 0, count), std::clamp<int64_t>(visible_.end, 0, count)};
    const LineSpan near = nearView();
    for (const LineSpan span : {shown, LineSpan{near.first, shown.first}, LineSpan{shown.end, near.end}}) {
        for (int64_t line = span.first; line < span.end; ++line) {
            if (!lines_[static_cast<size_t>(line)].checked) {
                return line;
            }
        }
    }
    while (cursor_ < count && !staleAnywhere(cursor_)) {
        ++cursor_;
    }
    return cursor_ < count ? cursor_ : -1;
}

void SpellModel::check(int64_t line) {
    const std::u16string units = TextUnits::fromUtf8(text_.lineText(line));
    std::vector<Found> found;
    for (const TextRange& range : SpellRanges::wordsToCheck(units, codeBlocks_.contains(line))) {
        std::string word = TextUnits::toUtf8(
            std::u16string_view(units).substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length)));
        if (!isCorrect(word)) {
            found.push_back({range, std::move(word)});
        }
    }
    LineState& state = lines_[static_cast<size_t>(line)];
    // Compared before the state is overwritten. A line found clean that already showed nothing
    // sends no report.
    const bool changed = !state.reported || state.words() != found;
    state.checked = true;
    state.reported = true;
    state.found = found.empty() ? nullptr : std::make_shared<const std::vector<Found>>(std::move(found));
    if (changed) {
        std::vector<TextRange> misspelt;
        for (const Found& word : state.words()) {
            misspelt.push_back(word.range);
        }
        // Reported last, when the new state is stored, so misspeltAt() already gives the new words
        // if the receiver asks.
        report_(line, misspelt);
    }
}

bool SpellModel::isCorrect(const std::string& word) {
    const auto known = verdicts_.find(word);
    if (known != verdicts_.end()) {
        return known->second;
    }
    // Checks run only while the model is active, which requires a checker. Answers are kept by
    // exact spelling, so "Word" and "word" are asked separately.
    const bool correct = checker_->isCorrect(word);
    verdicts_.emplace(word, correct);
    return correct;
}

void SpellModel::cancelTasks() {
    scheduler_.cancel(slice_);
    scheduler_.cancel(pause_);
    slice_ = Scheduler::noTask;
    pause_ = Scheduler::noTask;
}

} // namespace scrivlet
