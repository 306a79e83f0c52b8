#pragma once

#include <map>
#include <optional>
#include <vector>

#include "text/TextSystem.h"
#include "util/Utf16.h"

namespace scrivlet::test {

// The text system in memory, over the same line table as the real one. It remembers the style
// of every line and which lines were styled.
class FakeTextSystem final : public TextSystem {
public:
    void setDelegate(Delegate* delegate) override { delegate_ = delegate; }
    std::string text() const override { return lines_.text(); }
    const LineTable& lines() const override { return lines_; }
    int64_t length() const override { return lines_.length(); }
    bool setText(const std::string& text, bool keepUndo) override {
        // As GTK's buffer: text with a NUL byte is refused, and the buffer stays empty.
        const bool taken = text.find('\0') == std::string::npos;
        lines_.setText(taken ? text : std::string());
        styles_.assign(static_cast<size_t>(lines_.lineCount()), LineStyle{});
        // Without keepUndo the count starts again from 0, so tests compare it with a value read
        // after loading.
        undoSteps = keepUndo ? undoSteps + 1 : 0;
        return taken;
    }
    void setEditable(bool value) override { editable = value; }
    bool replace(TextRange range, const std::string& replacement) override {
        // A refusal comes before anything is touched, so text, selection and undo count stay as
        // they were.
        if (delegate_ && !delegate_->shouldChangeText(range, replacement)) {
            return false;
        }
        const LineTable::Edit edit = lines_.replace(range.location, range.length, replacement);
        const auto first = styles_.begin() + edit.firstLine;
        styles_.erase(first, first + edit.removedLines);
        // An edit that removes one line and adds two takes out one style and puts in two empty
        // ones, which keeps styles_ as long as the line table. begin() is asked again because
        // erase() invalidated the iterator.
        styles_.insert(styles_.begin() + edit.firstLine, static_cast<size_t>(edit.addedLines), LineStyle{});
        // The caret goes behind the new text, before the delegate is told.
        selection_ = {range.location + Utf16::length(replacement), 0};
        undoSteps += grouping_ ? 0 : 1;
        if (delegate_) {
            delegate_->textDidChange(edit);
            delegate_->selectionDidChange();
        }
        return true;
    }
    void groupEdits(const std::function<void()>& edits) override {
        // Only the outermost group counts a step: a nested call finds grouping_ set, leaves it set
        // and adds nothing. Edits inside a group add none of their own.
        const bool outer = !grouping_;
        grouping_ = true;
        edits();
        grouping_ = !outer;
        undoSteps += outer ? 1 : 0;
    }
    TextRange selectedRange() const override { return selection_; }
    void setSelectedRange(TextRange range) override {
        selection_ = range;
        if (delegate_) {
            delegate_->selectionDidChange();
        }
    }
    void scrollToTop() override { ++scrolledToTop; }
    std::optional<VisibleTop> visibleTop() const override { return std::nullopt; }
    void scrollToLine(int64_t, double) override {}
    void scrollToEnd() override {}
    void setScrollListener(std::function<void()>) override {}
    void setTypewriter(bool on) override { typewriter = on; }
    void centerCaret() override { ++centred; }
    void revealSelection() override { ++revealed; }
    void scrollCaretIntoView() override { ++caretShown; }
    void beep() override { ++beeps; }
    void setMisspelt(int64_t line, const std::vector<TextRange>& ranges) override { misspelt[line] = ranges; }
    void setAppearance(const EditorConfig& config) override { appearance = config; }
    void setDimming(bool on, TextRange undimmed) override { dimmed = on ? std::optional(undimmed) : std::nullopt; }

    int64_t lineCount() const override { return lines_.lineCount(); }
    int64_t lineAt(int64_t location) const override { return lines_.lineAt(location); }
    int64_t lineStart(int64_t line) const override { return lines_.lineStart(line); }
    int64_t lineLength(int64_t line) const override { return lines_.lineLength(line); }
    std::string lineText(int64_t line) const override { return lines_.lineText(line); }
    void setLineStyle(int64_t line, const LineStyle& style) override {
        styles_[static_cast<size_t>(line)] = style;
        styled.push_back(line);
    }
    // The colours join the line's styling; the line is not styled anew.
    void addLineColours(int64_t line, const LineStyle& style) override {
        styles_[static_cast<size_t>(line)] = style;
        coloured.push_back(line);
    }

    const LineStyle& style(int64_t line) const { return styles_[static_cast<size_t>(line)]; }
    // Whether any run of the line is hidden.
    bool hidesSomething(int64_t line) const {
        for (const StyleRun& run : style(line).runs) {
            if (run.style.hidden) {
                return true;
            }
        }
        return false;
    }

    int undoSteps = 0;
    int scrolledToTop = 0;
    bool typewriter = false;
    int centred = 0;
    int revealed = 0;
    int caretShown = 0;
    int beeps = 0;
    bool editable = true;
    EditorConfig appearance;
    std::optional<TextRange> dimmed;
    std::vector<int64_t> styled;
    std::vector<int64_t> coloured;
    std::map<int64_t, std::vector<TextRange>> misspelt;

private:
    Delegate* delegate_ = nullptr;
    bool grouping_ = false;
    LineTable lines_;
    std::vector<LineStyle> styles_{1};
    TextRange selection_;
};

} // namespace scrivlet::test
