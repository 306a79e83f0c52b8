/*
 * Binds a text view to an open document and keeps the text styled without holding up the main
 * loop. A load or an edit styles a limited number of lines at once and puts the rest in
 * `pending_`, which short scheduled slices work off. Slices style lines far from the view without
 * colours and note them in `uncoloured_`, and scrolling near them adds the colours. Both lists
 * hold half-open spans in current line numbers, so an edit must shift them before anything is
 * restyled. `activeRange_` must likewise be current before styling, since it is handed to the
 * styler with each call.
 */
#include "editor/EditorModel.h"

#include <algorithm>
#include <utility>

#include "appearance/Palette.h"
#include "editor/InlinePicture.h"
#include "editor/ListContinuation.h"
#include "editor/ListIndent.h"
#include "editor/PlaceholderJump.h"
#include "editor/SharedDictionary.h"
#include "editor/Wrapping.h"
#include "text/TextUnits.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

// Lines styled in one background slice at most, whatever the clock says.
constexpr int64_t sliceLines = 2000;

using LineSpan = MarkdownStyler::LineSpan;

// `spans` without the lines of `gone`.
void subtract(std::vector<LineSpan>& spans, LineSpan gone) {
    // With {40, 60} taken out, a span {0, 100} becomes {0, 40} and {60, 100}. A span lying wholly
    // inside `gone` passes neither test below and disappears. Ascending input stays ascending.
    std::vector<LineSpan> kept;
    for (const LineSpan& span : spans) {
        if (span.end <= gone.first || span.first >= gone.end) {
            kept.push_back(span);
            continue;
        }
        if (span.first < gone.first) {
            kept.push_back({span.first, gone.first});
        }
        if (span.end > gone.end) {
            kept.push_back({gone.end, span.end});
        }
    }
    spans = std::move(kept);
}

// `spans` as they are after `edit`: lines before it kept, the edited lines left out, the lines
// after it moved by the difference in count.
void shift(std::vector<LineSpan>& spans, const LineTable::Edit& edit) {
    const int64_t delta = edit.addedLines - edit.removedLines;
    std::vector<LineSpan> moved;
    for (const LineSpan& span : spans) {
        if (span.end <= edit.firstLine) {
            moved.push_back(span);
            continue;
        }
        if (span.first < edit.firstLine) {
            moved.push_back({span.first, edit.firstLine});
        }
        // Still counted in the old numbering: the first line of this span that lies behind the
        // removed lines. The delta is applied afterwards, to both ends alike.
        const int64_t after = std::max(span.first, edit.firstLine + edit.removedLines);
        if (span.end > after) {
            moved.push_back({after + delta, span.end + delta});
        }
    }
    spans = std::move(moved);
}

// `spans` with the lines of `more`, kept ascending, disjoint and merged.
void add(std::vector<LineSpan>& spans, LineSpan more) {
    // An empty span would otherwise stay in the list and make it look as if work remained.
    if (more.end <= more.first) {
        return;
    }
    spans.push_back(more);
    std::sort(spans.begin(), spans.end(), [](const LineSpan& a, const LineSpan& b) { return a.first < b.first; });
    std::vector<LineSpan> merged;
    for (const LineSpan& span : spans) {
        // With `<=`, spans that merely touch are joined too: {0, 64} and {64, 128} become {0,
        // 128}. Successive background steps thus grow one span instead of leaving one for every 64
        // lines.
        if (!merged.empty() && span.first <= merged.back().end) {
            // The maximum matters when the later span lies inside the earlier one: {0, 100}
            // followed by {10, 20} must still end at 100.
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    spans = std::move(merged);
}

} // namespace

EditorModel::EditorModel(TextSystem& text, Scheduler& scheduler)
    : text_(text), scheduler_(scheduler),
      spell_(text, scheduler,
             [this](int64_t line, const std::vector<TextRange>& misspelt) { text_.setMisspelt(line, misspelt); }),
      slash_(text, scheduler) {
    // Done in the body, when every member is built, because the text system may call back into any
    // of them from here on.
    text_.setDelegate(this);
}

void EditorModel::setSpellChecker(SpellChecker* checker) {
    checker_ = checker;
    spell_.setChecker(checker);
}

void EditorModel::visibleLinesChanged(int64_t first, int64_t end) {
    // Stored before colouring, because `nearView` works from `shown_`.
    shown_ = {first, end};
    colourNearView();
    spell_.visibleLines(first, end);
}

EditorModel::LineSpan EditorModel::nearView() const { return aroundView(shown_, text_.lineCount()); }

void EditorModel::colourNearView() {
    const LineSpan near = nearView();
    // The parts to colour are collected in a list of their own, since the last loop takes lines
    // out of `uncoloured_` and must not do so while walking it.
    std::vector<LineSpan> colour;
    for (const LineSpan& span : uncoloured_) {
        const LineSpan part{std::max(span.first, near.first), std::min(span.end, near.end)};
        if (part.first < part.end) {
            colour.push_back(part);
        }
    }
    // Lines still waiting for the background are styled whole when it reaches them.
    for (const LineSpan& waiting : pending_) {
        subtract(colour, waiting);
    }
    for (const LineSpan& span : colour) {
        styler_.style(text_, span.first, span.end, activeRange_, MarkdownStyler::Paint::colours);
        subtract(uncoloured_, span);
    }
}

std::optional<SpellingChoice> EditorModel::spellingAt(int64_t location) {
    const auto misspelt = spell_.misspeltAt(location);
    // Without a checker there are no suggestions to ask for, so a known misspelling yields no
    // choice either.
    if (!misspelt || !checker_) {
        return std::nullopt;
    }
    return SpellingChoice{misspelt->range, misspelt->word, checker_->suggestions(misspelt->word)};
}

void EditorModel::acceptWord(const std::string& word, bool permanently) {
    if (permanently) {
        spell_.addToDictionary(word);
    } else {
        spell_.ignore(word);
    }
}

EditorModel::~EditorModel() {
    // The document may live on: it takes the editor's last text while the editor is still there.
    if (document_) {
        document_->settleText();
    }
    // These tasks capture `this`, so none may be left to run after the destructor.
    scheduler_.cancel(secondScroll_);
    scheduler_.cancel(slice_);
    scheduler_.cancel(widthRestyle_);
    text_.setDelegate(nullptr);
}

void EditorModel::update(const std::shared_ptr<MarkdownDocument>& document, const EditorConfig& config) {
    // The configuration goes first, so that a document loaded below is styled with the new
    // settings. The first call forces it, as the new configuration may equal the default one and
    // would then be skipped.
    apply(config, !configured_);
    // The outgoing document has to take its last text before `load` replaces what the view holds.
    // For the same reason `document_` is reassigned only after the load.
    if (document_ && document_ != document) {
        document_->settleText();
    }
    // Another document loads; the same one loads again only when it was replaced from disk. A
    // document that was only moved or renamed keeps the editor as it is.
    if (document.get() != loaded_ || (document && document->revision() != revision_)) {
        load(document);
    } else if (document && baseDirectory_ != util::parentPath(document->path())) {
        // The document moved with its folder: its pictures resolve from the new place.
        baseDirectory_ = util::parentPath(document->path());
        styler_.setBaseDirectory(baseDirectory_);
        restylePictureLines();
    }
    document_ = document;
    // Worked out on every update, as the read-only state can change without a load. No document
    // also means not editable.
    text_.setEditable(document && !document->isReadOnly() && !loadFailed_ && !hazards_.any());
}

void EditorModel::apply(const EditorConfig& config, bool force) {
    if (!force && config == config_) {
        return;
    }
    // The previous values are kept to find out below whether a setting changed that affects which
    // styles the text gets.
    const EditorConfig old = config_;
    config_ = config;
    configured_ = true;
    Palette::setTheme(config.theme);
    styler_.setConfig(config);
    // Family, size, heading scale and theme change what the roles look like, not which roles
    // the text has.
    text_.setAppearance(config);
    text_.setTypewriter(config.typewriter);
    const bool spelling = config.checkSpelling && !config.plainText;
    spell_.setEnabled(spelling);
    if (spelling && !dictionaryAsked_) {
        // The dictionary is loaded only for writers who check spelling.
        dictionaryAsked_ = true;
        std::weak_ptr<bool> alive = alive_;
        SharedDictionary::whenReady([this, alive](SpellChecker& checker) {
            // The callback may run after this model is gone, in which case the weak pointer no
            // longer locks and `this` is not touched. A checker that was set in the meantime is
            // kept.
            if (alive.lock() && !checker_) {
                setSpellChecker(&checker);
            }
        });
    }
    // A forced call is the first one, made before any document is loaded; the load styles the text
    // itself.
    if (!force && (old.hideSyntax != config.hideSyntax || old.plainText != config.plainText ||
                   old.inlineImages != config.inlineImages)) {
        styler_.updateCodeBlocks(text_);
        restyleAll(text_.lineAt(text_.selectedRange().location));
    }
    updateFocus();
    if (config.typewriter) {
        text_.centerCaret();
    }
}

void EditorModel::load(const std::shared_ptr<MarkdownDocument>& document) {
    // True when the document was replaced from disk. The caret and the scroll position are then
    // left near where they were instead of going to the top.
    const bool same = document && document.get() == loaded_;
    // Read before `setText`, which replaces the text this offset belongs to.
    const int64_t caret = same ? text_.selectedRange().location : 0;
    // While this is set, `textDidChange` and `selectionDidChange` return at once, so putting the
    // text in place is not reported to the document as an edit.
    isLoading_ = true;
    loaded_ = document.get();
    revision_ = document ? document->revision() : -1;
    baseDirectory_ = document ? util::parentPath(document->path()) : std::string();
    pendingSlash_.reset();
    slash_.documentLoaded(document ? std::optional(baseDirectory_) : std::nullopt);
    styler_.setBaseDirectory(document ? std::optional(baseDirectory_) : std::nullopt);
    // A text the view cannot lay out in time is shown shortened and read-only; the shortened copy
    // never reaches the document.
    auto shortened = document ? TextHazards::shorten(document->text()) : std::nullopt;
    hazards_ = shortened ? std::move(shortened->found) : TextHazards::Found{};
    const std::string none;
    // A failure here also makes `textDidChange` return early, which keeps the view's content from
    // reaching the document.
    loadFailed_ = !text_.setText(shortened ? shortened->text : document ? document->text() : none, same);
    if (hazards_.any()) {
        text_.setEditable(false);
    }
    isLoading_ = false;
    // The reloaded text may be shorter: a caret at 500 in a text that is now 300 long lands at
    // 300.
    const int64_t at = std::min(caret, text_.length());
    text_.setSelectedRange({at, 0});
    activeRange_ = paragraphRange({at, 0});
    // The old spans number the lines of the previous text and mean nothing in this one.
    // `restyleAll` queues the new text afresh.
    pending_.clear();
    uncoloured_.clear();
    styler_.updateCodeBlocks(text_);
    spell_.textDidLoad();
    updateFocus();
    restyleAll(text_.lineAt(at));
    if (!same) {
        text_.scrollToTop();
        // Layout may move the view once more after the first pass.
        scheduler_.cancel(secondScroll_);
        // The id is cleared when the task runs, so a later cancel does not refer to a finished
        // task.
        secondScroll_ = scheduler_.schedule(0, [this] {
            secondScroll_ = Scheduler::noTask;
            text_.scrollToTop();
        });
    }
    textLoaded_.emit();
}

std::optional<std::string> EditorModel::hazardNotice() const {
    return loaded_ ? TextHazards::notice(hazards_, util::lastComponent(loaded_->path())) : std::nullopt;
}

void EditorModel::restyleAll(int64_t caretLine) {
    pending_ = {{0, text_.lineCount()}};
    restyle(caretLine - immediateLines / 2, caretLine + immediateLines / 2);
    restyle(0, immediateLines);
    scheduleSlice();
}

void EditorModel::restyle(int64_t first, int64_t end) {
    first = std::max<int64_t>(first, 0);
    end = std::min(end, text_.lineCount());
    if (first >= end) {
        return;
    }
    styler_.style(text_, first, end, activeRange_);
    // These lines now have their full styling, so they leave both waiting lists.
    subtract(pending_, {first, end});
    subtract(uncoloured_, {first, end});
}

void EditorModel::restyleInBackground(int64_t first, int64_t end) {
    const LineSpan near = nearView();
    // Clamping both ends of the near span into the slice gives their overlap. For near {300, 450}
    // and slice {256, 320} that is {300, 320}, with {256, 300} far. If they do not meet, both ends
    // clamp to the same edge, `whole` is empty and the entire slice is far.
    const LineSpan whole{std::clamp(near.first, first, end), std::clamp(near.end, first, end)};
    for (const LineSpan far : {LineSpan{first, whole.first}, LineSpan{whole.end, end}}) {
        if (far.first < far.end) {
            styler_.style(text_, far.first, far.end, activeRange_, MarkdownStyler::Paint::withoutColours);
            subtract(pending_, far);
            add(uncoloured_, far);
        }
    }
    restyle(whole.first, whole.end);
}

void EditorModel::queue(LineSpan span) {
    add(pending_, span);
    scheduleSlice();
}

void EditorModel::scheduleSlice() {
    // At most one slice is scheduled at a time. A running slice picks up lines queued meanwhile,
    // since it reads `pending_` afresh.
    if (pending_.empty() || slice_ != Scheduler::noTask) {
        return;
    }
    // A short pause between slices lets the view draw and lay out.
    slice_ = scheduler_.schedule(0.002, [this] {
        // Cleared before `runSlice`, which ends by calling `scheduleSlice`; with the old id still
        // set, that call would return and the remaining lines would wait on.
        slice_ = Scheduler::noTask;
        runSlice();
    });
}

void EditorModel::runSlice() {
    const double start = scheduler_.now();
    int64_t styled = 0;
    // The limits are tested between steps, so the step under way is finished. After 31 full steps,
    // 1984 lines are styled and a 32nd still runs if time allows.
    while (!pending_.empty() && styled < sliceLines && scheduler_.now() - start < sliceSeconds) {
        // A copy, not a reference, because `restyleInBackground` rebuilds `pending_`.
        const LineSpan next = pending_.front();
        const int64_t end = std::min(next.end, next.first + 64);
        restyleInBackground(next.first, end);
        styled += end - next.first;
    }
    scheduleSlice();
}

TextRange EditorModel::paragraphRange(TextRange range) const {
    const int64_t length = text_.length();
    const int64_t from = std::clamp<int64_t>(range.location, 0, length);
    const int64_t to = std::clamp<int64_t>(range.location + std::max<int64_t>(range.length - 1, 0), from, length);
    const int64_t first = text_.lineAt(from);
    const int64_t last = text_.lineAt(to);
    const int64_t start = text_.lineStart(first);
    // The last line has no successor to take an offset from, so its range runs to the end of the
    // text.
    const int64_t end = last + 1 < text_.lineCount() ? text_.lineStart(last + 1) : length;
    return {start, end - start};
}

// An empty text is not dimmed, whatever focus mode says.
void EditorModel::updateFocus() { text_.setDimming(config_.focusMode && text_.length() > 0, activeRange_); }

bool EditorModel::shouldChangeText(TextRange range, const std::string& replacement) {
    if (hazards_.any()) {
        // Refuses the change: the view holds a shortened copy, and an edit to it would not be an
        // edit of the document's text.
        return false;
    }
    // A typed "/" may open the slash menu, once the text has changed.
    pendingSlash_.reset();
    if (SlashMenuModel::mayArm(text_.lines(), range, replacement, config_.plainText,
                               !config_.plainText && inCodeBlock(text_.lineAt(range.location)))) {
        // The offset is only remembered here, because the "/" is not in the text yet;
        // `textDidChange` arms the menu with it. The reset above drops an offset left by an
        // earlier change.
        pendingSlash_ = range.location;
    }
    return true;
}

bool EditorModel::inCodeBlock(int64_t line) const {
    for (const LineSpan& block : styler_.codeBlocks()) {
        if (line >= block.first && line < block.end) {
            return true;
        }
    }
    return false;
}

void EditorModel::perform(const SelectionEdit& edit) {
    // The selection is counted in the text as it is after the edit, so it is set only once the
    // replacement went through.
    if (text_.replace(edit.edit.range, edit.edit.replacement)) {
        text_.setSelectedRange(edit.selection);
    }
}

bool EditorModel::doCommand(EditorCommand command) {
    if (isLoading_ || loadFailed_ || !document_ || document_->isReadOnly()) {
        return false;
    }
    // The slash menu is asked first, so that a key it handles does not also continue or indent a
    // list.
    if (slash_.doCommand(command)) {
        return true;
    }
    switch (command) {
    case EditorCommand::newline: return continueList();
    case EditorCommand::tab: return indentList(+1);
    case EditorCommand::backtab:
        // Shift+Tab outside a list does nothing rather than type a tab.
        indentList(-1);
        return true;
    default: return false;
    }
}

bool EditorModel::continueList() {
    const TextRange selection = text_.selectedRange();
    const int64_t line = text_.lineAt(selection.location);
    const int64_t start = text_.lineStart(line);
    // The part of the line before the caret, in the same units as the selection's offsets. What
    // follows the caret plays no part in the decision.
    const std::u16string_view prefix =
        text_.lines().units().substr(static_cast<size_t>(start), static_cast<size_t>(selection.location - start));
    const auto action = ListContinuation::onReturn(
        prefix, {selection.length == 0, config_.plainText, !config_.plainText && inCodeBlock(line)});
    if (const auto* insert = std::get_if<ListContinuation::Insert>(&action)) {
        // Offsets count UTF-16 units while the inserted text is UTF-8, so its length is converted
        // first. A "•" takes three bytes but moves the caret by one.
        const int64_t after = selection.location + static_cast<int64_t>(TextUnits::fromUtf8(insert->text).size());
        perform({{selection, insert->text}, {after, 0}});
        return true;
    }
    if (const auto* end = std::get_if<ListContinuation::EndList>(&action)) {
        // Removes the marker before the caret in place of adding a line: with the caret at 10 and
        // a length of 2, {8, 2} is deleted and the caret goes to 8.
        perform({{{selection.location - end->length, end->length}, ""}, {selection.location - end->length, 0}});
        return true;
    }
    return false;
}

bool EditorModel::indentList(int delta) {
    const TextRange selection = text_.selectedRange();
    const auto result = ListIndent::indentList(text_.lines(), selection, delta,
                                               !config_.plainText && inCodeBlock(text_.lineAt(selection.location)));
    if (!result) {
        return false;
    }
    // A result without an edit still counts as handled, so the key does nothing further.
    if (result->edit) {
        perform({*result->edit, result->selection});
    }
    return true;
}

void EditorModel::toggleWrap(std::string_view marker) {
    if (isLoading_ || loadFailed_ || !document_ || document_->isReadOnly()) {
        return;
    }
    if (const auto edit = Wrapping::toggleWrap(text_.lines().units(), text_.selectedRange(), marker, config_.plainText)) {
        perform(*edit);
    } else {
        text_.beep();
    }
}

bool EditorModel::jumpToNextPlaceholder(bool wrap) {
    const TextRange selection = text_.selectedRange();
    const auto note = PlaceholderJump::nextPlaceholder(text_.lines(), selection);
    // A note that starts before the selection's end was reached by wrapping round. With {40, 5}
    // selected, a note at 12 is refused unless `wrap` is set, and the selection stays.
    if (!note || (!wrap && note->location < selection.location + selection.length)) {
        return false;
    }
    text_.setSelectedRange(*note);
    text_.revealSelection();
    return true;
}

bool EditorModel::jumpToFirstPlaceholder() {
    const auto note = PlaceholderJump::nextPlaceholder(text_.lines(), {0, 0});
    if (note) {
        text_.setSelectedRange(*note);
        text_.revealSelection();
    }
    return note.has_value();
}

int64_t EditorModel::caretLine() const { return text_.lines().lineAt(text_.selectedRange().location) + 1; }

void EditorModel::jumpToLine(int64_t line) {
    const LineTable& lines = text_.lines();
    const int64_t index = std::clamp<int64_t>(line - 1, 0, std::max<int64_t>(lines.lineCount() - 1, 0));
    text_.setSelectedRange({lines.lineCount() > 0 ? lines.lineStart(index) : 0, 0});
    text_.centerCaret();
}

void EditorModel::contentWidthChanged(double width) {
    // Each report replaces the waiting one, so the delay starts over and the last width counts.
    scheduler_.cancel(widthRestyle_);
    widthRestyle_ = scheduler_.schedule(widthDelay, [this, width] {
        widthRestyle_ = Scheduler::noTask;
        // A burst that ends at the width it began with needs no restyling.
        if (width != styler_.contentWidth()) {
            styler_.setContentWidth(width);
            restylePictureLines();
        }
    });
}

void EditorModel::restylePictureLines() {
    // No pictures are shown with these settings, so the walk over every line can be spared.
    if (!config_.inlineImages || config_.plainText) {
        return;
    }
    for (int64_t line = 0; line < text_.lineCount(); ++line) {
        if (InlinePicture::mayShowPicture(text_.lineText(line))) {
            restyle(line, line + 1);
        }
    }
}

void EditorModel::textDidChange(const LineTable::Edit& lines) {
    if (isLoading_ || loadFailed_) {
        return;
    }
    // Lines waiting for the background, and those waiting for their colours, move with the edit;
    // the edited lines are styled here.
    shift(pending_, lines);
    shift(uncoloured_, lines);

    // Set before any line is restyled below, since `restyle` passes it to the styler.
    activeRange_ = paragraphRange(text_.selectedRange());
    updateFocus();
    // The code blocks are brought up to date before styling; the result names the lines whose
    // membership changed, which can lie far from the edit, as when a fence is opened.
    const auto membershipChanged = styler_.updateCodeBlocks(text_, lines.firstLine, lines.removedLines, lines.addedLines);
    spell_.textDidChange(lines);
    // The edited lines, which take in the line before the edit and the line after it; a long
    // paste styles its first screenful now.
    const int64_t end = lines.firstLine + lines.addedLines;
    restyle(lines.firstLine, std::min(end, lines.firstLine + immediateLines));
    if (end > lines.firstLine + immediateLines) {
        queue({lines.firstLine + immediateLines, end});
    }
    // A width attribute applies to a picture up to two lines below it.
    for (int64_t line = end; config_.inlineImages && line < std::min(end + 2, text_.lineCount()); ++line) {
        if (InlinePicture::mayShowPicture(text_.lineText(line))) {
            restyle(line, line + 1);
        }
    }
    // Lines that became code or stopped being code: those near the edit now, the rest later.
    for (const LineSpan& span : membershipChanged) {
        const int64_t now = std::min(span.end, span.first + immediateLines);
        restyle(span.first, now);
        if (span.end > now) {
            queue({now, span.end});
        }
    }
    slash_.textChanged();
    // The exchange empties `pendingSlash_`, so one typed "/" arms the menu once. Other edits
    // refresh a menu that is already open.
    if (const auto slash = std::exchange(pendingSlash_, std::nullopt)) {
        slash_.arm(*slash);
    } else if (slash_.isOpen()) {
        slash_.refresh();
    }
    if (document_) {
        // The document takes the text when it needs it; the copy of a whole book per keystroke
        // is what it saves.
        document_->editorDidChange([this] { return text_.text(); });
    }
    edited_.emit();
}

void EditorModel::selectionDidChange() {
    if (isLoading_) {
        return;
    }
    // Emitted before the comparison of ranges below, so moves within a paragraph are reported as
    // well.
    caretMoved_.emit();
    if (config_.typewriter) {
        text_.centerCaret();
    }
    // While a typed "/" is pending, `textDidChange` has yet to arm the menu, so it is not
    // refreshed here.
    if (slash_.isOpen() && !pendingSlash_) {
        slash_.refresh();
    }
    const TextRange active = paragraphRange(text_.selectedRange());
    if (active == activeRange_) {
        return;
    }
    const TextRange old = activeRange_;
    activeRange_ = active;
    updateFocus();
    // Markers hide and show with the caret only when syntax hiding is on.
    if (config_.hideSyntax && !config_.plainText) {
        const int64_t oldFirst = text_.lineAt(old.location);
        // The range includes the terminator and so ends where the next line starts. Stepping back
        // by one keeps that next line out; adding 1 then makes the end exclusive.
        const int64_t oldEnd = text_.lineAt(old.location + std::max<int64_t>(old.length - 1, 0)) + 1;
        const int64_t newFirst = text_.lineAt(active.location);
        const int64_t newEnd = text_.lineAt(active.location + std::max<int64_t>(active.length - 1, 0)) + 1;
        // The offsets can differ while the lines are the same, in which case no markers change.
        if (oldFirst != newFirst || oldEnd != newEnd) {
            // `activeRange_` already holds the new range, so the lines the caret left are styled
            // as inactive and those it entered as active.
            restyle(oldFirst, oldEnd);
            restyle(newFirst, newEnd);
        }
    }
}

} // namespace scrivlet
