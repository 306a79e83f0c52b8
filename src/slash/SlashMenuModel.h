#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "slash/SlashMenuRows.h"
#include "text/TextEdit.h"
#include "text/TextSystem.h"
#include "util/Scheduler.h"

namespace scrivlet {

// The slash menu on screen: the panel next to the caret, the file chooser and messages.
class SlashMenuHost {
public:
    virtual ~SlashMenuHost() = default;
    // Shows the panel (`height` logical pixels) with the model's rows next to the character at
    // `slashLocation`, without taking the keyboard focus from the editor.
    virtual void showPanel(int64_t slashLocation, int height) = 0;
    virtual void hidePanel() = 0;
    // Asks for an image file, starting in `folder` when there is one. `done` gets the chosen
    // path, or none when the writer cancelled; it may be called after the editor went away.
    virtual void chooseImage(const std::optional<std::string>& folder,
                             std::function<void(std::optional<std::string>)> done) = 0;
    // Tells the writer why a command did nothing.
    virtual void explain(const std::string& message) = 0;
};

// Turns a "/" typed in the editor into a live, filtered command menu and carries out the chosen
// command as an undoable edit of the text. The editor's coordinator arms it with the slash's
// position and tells it of every edit, caret move and menu key.
class SlashMenuModel final {
public:
    static constexpr int64_t maxQueryLength = 24;

    SlashMenuModel(TextSystem& text, Scheduler& clock);
    ~SlashMenuModel();
    SlashMenuModel(const SlashMenuModel&) = delete;
    SlashMenuModel& operator=(const SlashMenuModel&) = delete;

    // Whether a change may open the menu: a "/" typed with nothing selected, in a Markdown file,
    // at the start of the text or after a tab, a line feed, a space or "(", outside code.
    static bool mayArm(const LineTable& lines, TextRange range, std::string_view replacement, bool plainText, bool inCode);

    void setHost(SlashMenuHost* host);
    SlashMenuRows& model() { return model_; }
    // The position of the "/" that opened the menu, while it is open.
    std::optional<int64_t> slashLocation() const { return slashLocation_; }
    bool isOpen() const { return slashLocation_.has_value(); }

    // A new document is in the editor: the menu closes; image paths are made relative to `directory`.
    void documentLoaded(std::optional<std::string> directory);
    // The text changed: anything still waiting for the old text (a file chooser) inserts nothing.
    void textChanged() { ++generation_; }

    // Opens the menu for the "/" at `location`.
    void arm(int64_t location);
    // Follows the text and the caret: ranks the catalogue for the query, or closes the menu.
    void refresh();
    // A menu key while the menu is open: up and down move the selection, Return and Tab choose,
    // Escape closes. True when the key was the menu's.
    bool doCommand(EditorCommand command);
    void move(int delta);
    void confirm();
    void close();
    // Carries out a command for the open menu's query.
    void apply(const SlashCommand& command);

private:
    void show();
    // Replaces and places the caret; false when the text system refused.
    bool perform(const SelectionEdit& edit);
    void chooseImage(TextRange trigger, bool leanpub);
    void footnote(TextRange trigger);

    TextSystem& text_;
    Scheduler& clock_;
    SlashMenuHost* host_ = nullptr;
    SlashMenuRows model_;
    std::optional<int64_t> slashLocation_;
    std::optional<std::string> documentDirectory_;
    // Counts the edits and loads, so a late answer can tell whether the text is still the same.
    uint64_t generation_ = 0;
    // Held weakly by answers that may come after the controller is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace scrivlet
