#pragma once

#include <functional>
#include <optional>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "editor/CaretBlink.h"
#include "editor/PictureTextures.h"
#include "editor/StyleTags.h"
#include "text/LineTable.h"
#include "text/TextSystem.h"

namespace scrivlet {

// The editor's text view: a GtkTextView with fixed side margins (the pane centres it in a column
// of the configured width) that draws the styler's line decorations over the text: quote bars
// beside quotes and blurbs, and a rule in place of a hidden thematic break. It draws its caret
// itself (see CaretBlink).
class EditorTextView final : public Gtk::TextView {
public:
    static constexpr int sideMargin = 28;
    static constexpr int verticalMargin = 60;
    EditorTextView();
    ~EditorTextView() override;

    // Draws over the text after the view has drawn it.
    std::function<void(const Glib::RefPtr<Gtk::Snapshot>&)> afterDraw;
    // Draws under the text, over the view's background, in the text's own coordinates.
    std::function<void(GtkSnapshot*)> belowText;
    // The width of the text (the view less its side margins) changed.
    std::function<void(int)> onTextWidth;
    // The view is on its way to the caret: a change of width on the way goes on to the caret, and
    // a glide that stops short of it is finished.
    void followCaret();

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // When the text wraps anew at another width (a view mode, a resized window), the same scroll
    // offset would show other lines. The text at the top is kept at the top instead, while GTK lays
    // the text out again, until the writer scrolls, clicks or types; a view showing the end of the
    // text and the caret keeps the caret's line instead. A caret the view is still on its way to
    // (Ctrl+End, a jump) is followed: the view goes on to it at the new width.
    void anchorTop();
    void keepAnchor();
    // How far the caret's line is above (negative) or below the visible text; 0 while it shows whole.
    int caretOutsideView();
    void bringCaretIntoView();
    // Run each frame while the view follows the caret: once the scroll offset has held still for
    // two frames with the caret still out of view, the view goes to it.
    bool followStep();
    void drawCaret(const Glib::RefPtr<Gtk::Snapshot>& snapshot);

    int textWidth_ = 0;
    GLibScheduler blinkClock_;
    std::unique_ptr<CaretBlink> blink_;
    bool caretOn_ = true;
    Glib::RefPtr<Gtk::TextMark> anchor_;
    int anchorOffset_ = 0;
    bool anchored_ = false;
    // The view was sent to the caret and has not shown it since.
    bool followingCaret_ = false;
    // The anchor is the caret, kept in view, rather than a line kept at its place.
    bool anchoredToCaret_ = false;
    guint followTick_ = 0;
    double followValue_ = -1;
    int followStill_ = 0;
    sigc::connection adjustmentChanged_;
    sigc::connection caretMoved_;
    sigc::connection focusIn_;
    sigc::connection focusOut_;
};

// The text system over a GtkTextBuffer. This is the one place where the editor's UTF-16
// positions and GTK's character offsets meet: a line table mirrors the buffer edit by edit, so no
// conversion walks the text from its start.
class GtkTextSystem final : public TextSystem {
public:
    explicit GtkTextSystem(EditorTextView& view);
    ~GtkTextSystem() override;
    GtkTextSystem(const GtkTextSystem&) = delete;
    GtkTextSystem& operator=(const GtkTextSystem&) = delete;

    void setDelegate(Delegate* delegate) override { delegate_ = delegate; }
    std::string text() const override { return lines_.text(); }
    const LineTable& lines() const override { return lines_; }
    int64_t length() const override { return lines_.length(); }
    bool setText(const std::string& text, bool keepUndo) override;
    void setEditable(bool editable) override { view_.set_editable(editable); }
    bool replace(TextRange range, const std::string& replacement) override;
    void groupEdits(const std::function<void()>& edits) override;
    TextRange selectedRange() const override;
    void setSelectedRange(TextRange range) override;
    void scrollToTop() override;
    std::optional<VisibleTop> visibleTop() const override;
    void scrollToLine(int64_t line, double fraction) override;
    void scrollToEnd() override;
    void setScrollListener(std::function<void()> listener) override;
    void setTypewriter(bool on) override;
    void centerCaret() override;
    void revealSelection() override;
    void scrollCaretIntoView() override {
        view_.followCaret();
        view_.scroll_to(buffer_->get_insert());
    }
    void beep() override { view_.error_bell(); }
    void setMisspelt(int64_t line, const std::vector<TextRange>& ranges) override;
    void setAppearance(const EditorConfig& config) override;
    void setDimming(bool on, TextRange undimmed) override;

    int64_t lineCount() const override { return lines_.lineCount(); }
    int64_t lineAt(int64_t location) const override { return lines_.lineAt(location); }
    int64_t lineStart(int64_t line) const override { return lines_.lineStart(line); }
    int64_t lineLength(int64_t line) const override { return lines_.lineLength(line); }
    std::string lineText(int64_t line) const override { return lines_.lineText(line); }
    void setLineStyle(int64_t line, const LineStyle& style) override;
    void addLineColours(int64_t line, const LineStyle& style) override;

    const StyleTags& tags() const { return tags_; }
    // Matches of the find bar, drawn over the text (display only); `current` stands out.
    void setHighlights(std::vector<TextRange> ranges, std::optional<size_t> current);
    // Puts the spelling choices for the word at `location` into the view's context menu (or takes
    // them out when it is spelt right), before the menu opens: on a right click there, or for the
    // caret's word when the keyboard asks for the menu.
    void prepareSpellingMenu(int64_t location);

private:
    Gtk::TextIter iterAt(int64_t location) const;
    int64_t locationOf(const Gtk::TextIter& iter) const;
    void noteEdit(const LineTable::Edit& edit);
    // Hands the edits made since the last call to the delegate.
    void finishEdits();
    void selectionMoved();
    // Puts the dimming back on a stretch whose tags were just replaced.
    void redim(const Gtk::TextIter& from, const Gtk::TextIter& to);
    // Calls `paint` with each run of `style` on `line` (which starts at `start`) and its extent.
    void forEachRun(int64_t line, const Gtk::TextIter& start, const LineStyle& style,
                    const std::function<void(const CharStyle&, const Gtk::TextIter&, const Gtk::TextIter&)>& paint);
    void applyColours(const CharStyle& look, const Gtk::TextIter& from, const Gtk::TextIter& to);
    // Scrolls the middle of the caret's line to the middle of the view, as the text is laid out now.
    void centerCaretNow();
    bool keyPressed(guint key, Gdk::ModifierType state);
    // The styler's line decorations over the visible text: quote bars, rules and pictures.
    void drawDecorations(const Glib::RefPtr<Gtk::Snapshot>& snapshot);
    void drawHighlights(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const Gdk::Rectangle& visible);
    // The tint of code block lines across the column, under their text.
    void drawCodeTint(GtkSnapshot* snapshot);
    void drawPicture(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const LineDecoration& picture, const Gtk::TextIter& line,
                     int lineY, int lineHeight);
    Gtk::ScrolledWindow* scroller() const;
    // Follows the view's vertical adjustment, which it gets once it is inside its scroller.
    void watchScrolling();
    // Tells the delegate the lines the view shows, when they changed: `now`, or after the view has
    // drawn them (while it draws).
    void tellShownLines(bool now);
    // Applies ranges of a line (UTF-16 units from its start) as `tag`.
    void tagLineRanges(int64_t line, const std::vector<TextRange>& ranges, const Glib::RefPtr<Gtk::TextTag>& tag);
    // The context menu's spelling part, made for the word under the pointer.

    EditorTextView& view_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    LineTable lines_;
    StyleTags tags_;
    PictureTextures pictures_;
    std::vector<TextRange> highlights_;
    std::optional<size_t> currentHighlight_;
    // Per line, whether it may carry tags. Clearing the tags of a line that has none would make GTK
    // look for the next tag toggle, as far as the end of an unstyled text: styling a whole text
    // line by line that way grows with the square of its length.
    std::vector<bool> tagged_{false};
    int64_t visibleFirst_ = -1;
    int64_t visibleEnd_ = -1;
    std::optional<SpellingChoice> spellingChoice_;
    Delegate* delegate_ = nullptr;
    // Lines changed since the delegate last heard, in the present numbering.
    std::optional<LineTable::Edit> pendingEdit_;
    int userActionDepth_ = 0;
    // Within `replace`, whose change the delegate has approved already.
    bool replacing_ = false;
    // What the user action removed so far: typing over a selection removes it, then inserts.
    std::optional<TextRange> erased_;
    bool loading_ = false;
    bool selectionPending_ = false;
    bool dimming_ = false;
    // The view's style gives its lines the plain view's line height.
    bool plainView_ = false;
    bool typewriter_ = false;
    // The caret is centred again once the window has laid out the frame.
    sigc::connection centerAfterLayout_;
    // An input method is composing: its keys are its own.
    bool composing_ = false;
    sigc::connection unflash_;
    sigc::connection visibleIdle_;
    TextRange undimmed_;
    gulong darkHandler_ = 0;
    gulong preeditHandler_ = 0;
    std::vector<sigc::connection> connections_;
    std::function<void()> scrollListener_;
    sigc::connection scrollValue_;
    sigc::connection shownValue_;
};

} // namespace scrivlet
