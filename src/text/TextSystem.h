#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appearance/EditorConfig.h"
#include "text/LineTable.h"
#include "text/TextStyle.h"

namespace scrivlet {

// A range of the editor's text in UTF-16 code units.
struct TextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// A misspelt word under the pointer, with what the dictionary would put in its place.
struct SpellingChoice {
    TextRange range;
    std::string word;
    std::vector<std::string> suggestions;
};

// Where the top of the editor's visible area lies in the text.
struct VisibleTop {
    // Scrolled to within a pixel of the top, or to within two pixels of the end.
    bool atStart = false;
    bool atEnd = false;
    // The engine's line (as in `TextSystem::lines`) at the top, and how far down its paragraph
    // the top lies: 0 at its top, towards 1 at its bottom.
    int64_t line = 0;
    double fraction = 0;
};

// What scrolling together with the preview needs of the text engine.
class ScrollableText {
public:
    virtual ~ScrollableText() = default;
    virtual const LineTable& lines() const = 0;
    // None while the view is not laid out.
    virtual std::optional<VisibleTop> visibleTop() const = 0;
    // Scrolls so that `fraction` of line `line`'s paragraph height is at the top, within the
    // range the view can scroll.
    virtual void scrollToLine(int64_t line, double fraction) = 0;
    virtual void scrollToTop() = 0;
    virtual void scrollToEnd() = 0;
    // Called after every change of the scroll position, by the writer or by the program.
    virtual void setScrollListener(std::function<void()> listener) = 0;
};

// Editing commands the editor's logic sees before the text engine performs them.
enum class EditorCommand { newline, tab, backtab, cancel, moveUp, moveDown };

// The text engine under the editor, as the editor's logic sees it. Positions are UTF-16 code
// units of the whole text; the implementation converts to its own. It is also the storage the
// styler paints line by line. Main thread only.
class TextSystem : public StyledTextStorage, public ScrollableText {
public:
    // Calls from the text engine to the editor's logic.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Before a change, typed or made through `replace`; the delegate may refuse it. Typing
        // over a selection comes as the selection's removal, then as the typed text replacing
        // the selected range.
        virtual bool shouldChangeText(TextRange range, const std::string& replacement) = 0;
        // After each change of the text, made by the user or through `replace`, once the engine
        // has finished it (a replacement is one call); `lines` says which lines changed. Styles
        // set now are in place before the text is drawn.
        virtual void textDidChange(const LineTable::Edit& lines) = 0;
        // The caret or the selection moved, also when an edit moved it.
        virtual void selectionDidChange() = 0;
        // A command key; true when the delegate handled it and the engine must do nothing more.
        virtual bool doCommand(EditorCommand command) = 0;
        // The width of the text column changed (logical pixels).
        virtual void contentWidthChanged(double width) = 0;
        // Lines [first, end) are on screen now.
        virtual void visibleLinesChanged(int64_t first, int64_t end) = 0;
        // For the context menu: the misspelt word at `location`, if there is one.
        virtual std::optional<SpellingChoice> spellingAt(int64_t location) = 0;
        // The writer says the word is right: for good (the personal word list) or for now.
        virtual void acceptWord(const std::string& word, bool permanently) = 0;
    };

    virtual void setDelegate(Delegate* delegate) = 0;

    // The whole text, as UTF-8.
    virtual std::string text() const = 0;
    // The text as UTF-16 with its lines, kept up to date with every edit.
    virtual const LineTable& lines() const = 0;
    // Puts a document's text in place. `keepUndo` keeps the history (the step can be undone);
    // otherwise the history starts afresh. No change calls reach the delegate. False when the
    // engine could not take the text whole (it then holds something else, and nothing it holds
    // may be taken for the document's text).
    virtual bool setText(const std::string& text, bool keepUndo) = 0;
    // Whether the user may change the text.
    virtual void setEditable(bool editable) = 0;
    // An edit on the user's behalf: asks the delegate, replaces, announces; undoable. False when
    // the delegate refused.
    virtual bool replace(TextRange range, const std::string& replacement) = 0;
    // The edits `edits` makes through `replace` are one step of the undo history.
    virtual void groupEdits(const std::function<void()>& edits) = 0;

    virtual TextRange selectedRange() const = 0;
    virtual void setSelectedRange(TextRange range) = 0;

    virtual void scrollToTop() = 0;
    // Typewriter scrolling: room of half the view above the first line and below the last, and
    // the caret's line brought to the middle of the view.
    virtual void setTypewriter(bool on) = 0;
    virtual void centerCaret() = 0;
    // Scrolls the selection into view, and marks it briefly so the eye finds it.
    virtual void revealSelection() = 0;
    // Scrolls just enough to show the caret.
    virtual void scrollCaretIntoView() = 0;
    // The system's error sound.
    virtual void beep() = 0;
    // Underlines the misspelt words of a line (ranges in UTF-16 units from the line's start),
    // display only; an empty list takes them away.
    virtual void setMisspelt(int64_t line, const std::vector<TextRange>& ranges) = 0;

    // The look of the styler's roles: family, size, heading scale, theme. Changes what styled
    // text looks like without restyling it.
    virtual void setAppearance(const EditorConfig& config) = 0;
    // Focus mode: everything outside `undimmed` drawn in the dimmed colour, display only (the
    // text, its styles, the undo history and the file are untouched). Off when `on` is false.
    virtual void setDimming(bool on, TextRange undimmed) = 0;
};

} // namespace scrivlet
