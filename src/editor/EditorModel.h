#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "appearance/EditorConfig.h"
#include "editor/MarkdownStyler.h"
#include "editor/SpellModel.h"
#include "editor/TextHazards.h"
#include "slash/SlashMenuModel.h"
#include "text/TextEdit.h"
#include "text/TextSystem.h"
#include "util/Scheduler.h"
#include "workspace/MarkdownDocument.h"

namespace scrivlet {

// Moves text between the open document and the text system, and keeps the text styled: loads a
// document when it is new or was replaced from disk, reports every edit back to it, restyles the
// lines an edit touched and the lines the caret enters and leaves, and keeps the active range
// that syntax hiding and focus mode follow. A text system that could not take a document's text
// never reports anything back, so it cannot write over the file.
class EditorModel final : public TextSystem::Delegate {
public:
    // Lines styled at once when a whole text is styled: about a screenful around the caret and
    // at the top; the rest is styled in slices that never hold the main loop for long.
    static constexpr int64_t immediateLines = 160;
    static constexpr double sliceSeconds = 0.008;
    static constexpr double widthDelay = 0.05;

    EditorModel(TextSystem& text, Scheduler& scheduler);
    ~EditorModel() override;
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // The pane's inputs changed: applies the configuration, and loads the document when it is
    // another one or its revision moved.
    void update(const std::shared_ptr<MarkdownDocument>& document, const EditorConfig& config);
    const EditorConfig& config() const { return config_; }
    bool loadFailed() const { return loadFailed_; }
    // What of the loaded text is not shown because the editor could not lay it out in time; such
    // a text is shown shortened and read-only.
    const TextHazards::Found& hazards() const { return hazards_; }
    // Emitted after a document's text was put in place.
    sigc::signal<void()>& signalLoaded() { return textLoaded_; }
    // What the writer is told about such a text; none for a text shown whole.
    std::optional<std::string> hazardNotice() const;
    // The lines that hold the selection, terminators included.
    TextRange activeRange() const { return activeRange_; }
    const MarkdownStyler& styler() const { return styler_; }
    // Whether lines are still waiting to be styled in the background.
    bool restylePending() const { return !pending_.empty(); }

    // Emitted after every change of the text that is not a load (the writer's typing, and edits
    // made on the writer's behalf).
    sigc::signal<void()>& signalEdited() { return edited_; }

    // Bold ("**"), italic ("_") and code ("`") around the selection, or taken away from it.
    void toggleWrap(std::string_view marker);
    // Selects the next writer's note after the selection, or else, when `wrap`, the first of the
    // text; false when there is none to select.
    bool jumpToNextPlaceholder(bool wrap = true);
    // Selects the first writer's note of the text; false when it holds none.
    bool jumpToFirstPlaceholder();
    // The 1-based line the caret is on.
    int64_t caretLine() const;
    // Puts the caret at the start of 1-based `line` (the last when there are fewer) and shows it.
    void jumpToLine(int64_t line);
    // Emitted when the caret or the selection moved.
    sigc::signal<void()>& signalCaretMoved() { return caretMoved_; }

    bool shouldChangeText(TextRange range, const std::string& replacement) override;
    void textDidChange(const LineTable::Edit& lines) override;
    void selectionDidChange() override;
    bool doCommand(EditorCommand command) override;
    // A burst of width reports restyles the picture lines once, a moment after the last one.
    void contentWidthChanged(double width) override;
    void visibleLinesChanged(int64_t first, int64_t end) override;
    std::optional<SpellingChoice> spellingAt(int64_t location) override;
    void acceptWord(const std::string& word, bool permanently) override;
    // Spelling is checked with this dictionary (the shared one unless a test gives another).
    void setSpellChecker(SpellChecker* checker);
    const SpellModel& spelling() const { return spell_; }
    SlashMenuModel& slash() { return slash_; }

private:
    using LineSpan = MarkdownStyler::LineSpan;

    void apply(const EditorConfig& config, bool force);
    void load(const std::shared_ptr<MarkdownDocument>& document);
    // Styles the whole text: the lines around `caretLine` and at the top now, the rest later.
    void restyleAll(int64_t caretLine);
    void restyle(int64_t first, int64_t end);
    // In the background: lines near the view whole, the others without their colours.
    void restyleInBackground(int64_t first, int64_t end);
    // The lines shown and as many again above and below them.
    LineSpan nearView() const;
    // Adds their colours to the lines near the view that were styled without them.
    void colourNearView();
    // Adds lines to style in the background.
    void queue(LineSpan span);
    void scheduleSlice();
    void runSlice();
    void updateFocus();
    // Only lines that show a picture depend on the column's width.
    void restylePictureLines();
    TextRange paragraphRange(TextRange range) const;
    bool inCodeBlock(int64_t line) const;
    bool continueList();
    bool indentList(int delta);
    // An edit on the writer's behalf, one undo step, and the selection after it.
    void perform(const SelectionEdit& edit);

    TextSystem& text_;
    Scheduler& scheduler_;
    MarkdownStyler styler_;
    std::shared_ptr<MarkdownDocument> document_;
    // The document whose text the editor holds (compared, never used; `document_` keeps it alive,
    // so no other document can take its address meanwhile).
    const MarkdownDocument* loaded_ = nullptr;
    int64_t revision_ = -1;
    // The folder image sources resolve against: the loaded document's.
    std::string baseDirectory_;
    EditorConfig config_;
    bool configured_ = false;
    TextRange activeRange_;
    bool isLoading_ = false;
    // The text system could not take the document's text: it shows nothing that may be saved.
    bool loadFailed_ = false;
    TextHazards::Found hazards_;
    // Lines still to style, ascending and disjoint.
    std::vector<LineSpan> pending_;
    // Lines styled without their colours, far from the view when styled; ascending and disjoint.
    std::vector<LineSpan> uncoloured_;
    // The lines the view shows, as it last said.
    LineSpan shown_;
    Scheduler::TaskId slice_ = Scheduler::noTask;
    Scheduler::TaskId secondScroll_ = Scheduler::noTask;
    Scheduler::TaskId widthRestyle_ = Scheduler::noTask;
    SpellModel spell_;
    SpellChecker* checker_ = nullptr;
    bool dictionaryAsked_ = false;
    SlashMenuModel slash_;
    // A typed "/" that opens the slash menu once the text has changed.
    std::optional<int64_t> pendingSlash_;
    // Held weakly by the dictionary's loading, which may finish after this is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    sigc::signal<void()> edited_;
    sigc::signal<void()> caretMoved_;
    sigc::signal<void()> textLoaded_;
};

} // namespace scrivlet
