/*
 * Runs the slash menu from the typed slash to the finished edit. arm() stores the slash's
 * position, and refresh() reads the query back out of the text between slash and caret, ranks the
 * commands, and shows, hides or closes the panel. A pick by key or through the model's onPick ends
 * in apply(), which closes the menu and makes the edit that SlashEdits computes. The stored
 * position is what "armed" means: once close() clears it, refresh() and apply() do nothing more to
 * the text. Choosing an image finishes later, in a callback that checks the text again.
 */
#include "slash/SlashMenuModel.h"

#include <algorithm>

#include "rendering/ImageCache.h"
#include "slash/SlashEdits.h"
#include "text/TextUnits.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; }

} // namespace

SlashMenuModel::SlashMenuModel(TextSystem& text, Scheduler& clock) : text_(text), clock_(clock) {
    model_.onPick = [this](const SlashCommand& command) { apply(command); };
}

SlashMenuModel::~SlashMenuModel() { close(); }

bool SlashMenuModel::mayArm(const LineTable& lines, TextRange range, std::string_view replacement, bool plainText,
                            bool inCode) {
    // The bound on the location also protects the read of the character before it, further down.
    if (replacement != "/" || range.length != 0 || plainText || inCode || range.location > lines.length()) {
        return false;
    }
    if (range.location == 0) {
        return true;
    }
    const char16_t before = lines.units()[static_cast<size_t>(range.location - 1)];
    // The slash has to begin a word: "and/or" opens no menu, while a slash after "(" does.
    return before == u'\t' || before == u' ' || before == u'(' || isLineBreak(before);
}

void SlashMenuModel::setHost(SlashMenuHost* host) { host_ = host; }

void SlashMenuModel::documentLoaded(std::optional<std::string> directory) {
    close();
    documentDirectory_ = std::move(directory);
    // An image chooser still open for the previous text compares this number and drops its answer.
    ++generation_;
}

void SlashMenuModel::arm(int64_t location) {
    slashLocation_ = location;
    refresh();
}

void SlashMenuModel::refresh() {
    if (!slashLocation_) {
        close();
        return;
    }
    const int64_t slash = *slashLocation_;
    const TextRange selection = text_.selectedRange();
    const std::u16string_view units = text_.lines().units();
    // The caret must be behind the slash, and the slash still in place. The size comparison has to
    // precede the read of the unit.
    if (selection.length != 0 || slash >= selection.location || slash >= static_cast<int64_t>(units.size()) ||
        units[static_cast<size_t>(slash)] != u'/') {
        close();
        return;
    }
    // In "see /he" the slash is at 4 and the caret at 7, so the query is the 2 units from 5 on.
    const std::u16string_view query =
        units.substr(static_cast<size_t>(slash + 1), static_cast<size_t>(selection.location - slash - 1));
    if (std::any_of(query.begin(), query.end(), isLineBreak) || static_cast<int64_t>(query.size()) > maxQueryLength ||
        query.starts_with(u' ')) {
        close();
        return;
    }
    auto ranked = SlashCommand::ranked(TextUnits::toUtf8(query));
    // A query that matches nothing keeps the menu armed but hidden while a correction may still
    // bring it back.
    if (ranked.empty() && (query.size() >= 4 || query.ends_with(u' '))) {
        // Closing disarms: deleting characters afterwards won't bring the menu back. An unmatched
        // "zzz" is only hidden, the fourth letter gives up.
        close();
        return;
    }
    // Both lists hold pointers into the constant catalogue, so comparing them is cheap, and the
    // model is left alone while typing doesn't change the result.
    if (ranked != model_.items()) {
        model_.setItems(std::move(ranked));
    }
    show();
}

void SlashMenuModel::show() {
    if (!host_ || !slashLocation_) {
        return;
    }
    if (model_.items().empty()) {
        host_->hidePanel();
    } else {
        host_->showPanel(*slashLocation_, model_.panelHeight());
    }
}

bool SlashMenuModel::doCommand(EditorCommand command) {
    if (!isOpen()) {
        return false;
    }
    switch (command) {
    case EditorCommand::moveUp: move(-1); return true;
    case EditorCommand::moveDown: move(+1); return true;
    case EditorCommand::newline:
    case EditorCommand::tab: confirm(); return true;
    case EditorCommand::cancel: close(); return true;
    default: return false;
    }
}

void SlashMenuModel::move(int delta) {
    const auto count = static_cast<int>(model_.items().size());
    // Also keeps the remainder below from dividing by zero.
    if (count == 0) {
        return;
    }
    model_.keyboardNavAt = clock_.now();
    model_.lastDelta = delta;
    // Wraps at both ends. The count is added because the remainder of a negative number is
    // negative: with 5 items, going up from 0 gives (-1 + 5) % 5 = 4.
    model_.setSelected(((model_.selected() + delta) % count + count) % count);
}

void SlashMenuModel::confirm() {
    const int selected = model_.selected();
    if (selected >= 0 && selected < static_cast<int>(model_.items().size())) {
        apply(*model_.items()[static_cast<size_t>(selected)]);
    } else {
        close();
    }
}

void SlashMenuModel::close() {
    slashLocation_.reset();
    if (host_) {
        host_->hidePanel();
    }
}

bool SlashMenuModel::perform(const SelectionEdit& edit) {
    // The selection is expressed in the changed text, so it may be set only after the replacement
    // has succeeded.
    if (!text_.replace(edit.edit.range, edit.edit.replacement)) {
        return false;
    }
    text_.setSelectedRange(edit.selection);
    text_.scrollCaretIntoView();
    return true;
}

void SlashMenuModel::apply(const SlashCommand& command) {
    if (!slashLocation_) {
        return;
    }
    const int64_t slash = *slashLocation_;
    // The trigger covers at least the slash itself, wherever the caret is, and doesn't reach
    // beyond the text when the caret follows the slash.
    const int64_t end = std::max(slash + 1, std::min(text_.selectedRange().location, text_.length()));
    const TextRange trigger{slash, end - slash};
    // Comes after the trigger is worked out, as it clears the position, and before the edit, so
    // that a refresh() during the edit finds nothing armed.
    close();
    const LineTable& lines = text_.lines();
    if (const auto* prefix = std::get_if<SlashAction::LinePrefix>(&command.action)) {
        perform(SlashEdits::linePrefix(lines, trigger, prefix->prefix));
    } else if (const auto* snippet = std::get_if<SlashAction::Snippet>(&command.action)) {
        perform(SlashEdits::insert(trigger, SlashEdits::fromTemplate(snippet->text)));
    } else if (const auto* block = std::get_if<SlashAction::Block>(&command.action)) {
        perform(SlashEdits::block(lines, trigger, block->text));
    } else if (const auto* image = std::get_if<SlashAction::Image>(&command.action)) {
        chooseImage(trigger, image->leanpub);
    } else {
        // The footnote is the alternative left over; a new kind of action needs its own branch
        // above, or it would end up here.
        footnote(trigger);
    }
}

void SlashMenuModel::footnote(TextRange trigger) {
    const SlashEdits::Footnote edits = SlashEdits::footnote(text_.lines(), trigger);
    // The reference and its definition are undone together.
    text_.groupEdits([&] {
        // The definition's range counts on the reference being in the text, so it is tried only if
        // the first edit succeeded.
        if (perform(edits.reference) && text_.replace(edits.definition.range, edits.definition.replacement)) {
            // The writer goes on after the reference; the definition waits at the end.
            text_.setSelectedRange(edits.reference.selection);
        }
    });
}

void SlashMenuModel::chooseImage(TextRange trigger, bool leanpub) {
    if (!host_) {
        return;
    }
    std::optional<std::string> folder;
    // Without a root the chooser gets no starting folder; with one it starts in "Images" if that
    // folder exists, otherwise in the root.
    if (const auto root = ImageCache::lookup()->root) {
        const std::string images = util::appendPath(*root, "Images");
        folder = util::isFolder(images) ? images : *root;
    }
    // The chooser answers later: by then the editor may be gone, or the text changed (a reload
    // from disk, another document). The reference goes in only where the slash still is.
    std::weak_ptr<bool> alive = alive_;
    const uint64_t generation = generation_;
    host_->chooseImage(folder, [this, alive, generation, trigger, leanpub](std::optional<std::string> path) {
        // The order matters: `alive` is tested before any member is read, as the object may be
        // gone, and the length before the unit at the slash is read.
        if (!alive.lock() || generation != generation_ || trigger.location + trigger.length > text_.length() ||
            text_.lines().units()[static_cast<size_t>(trigger.location)] != u'/') {
            return;
        }
        if (!path) {
            // Cancelled: the slash and the query go.
            perform(SlashEdits::insert(trigger, {}));
            return;
        }
        auto result = SlashEdits::image(text_.lines(), trigger, leanpub, documentDirectory_, *path);
        // After a refusal the slash and the query stay in the text, unlike after a cancelled
        // choice.
        if (const auto* reason = std::get_if<std::string>(&result)) {
            if (host_) {
                host_->explain(*reason);
            }
            return;
        }
        perform(std::get<SelectionEdit>(result));
    });
}

} // namespace scrivlet
