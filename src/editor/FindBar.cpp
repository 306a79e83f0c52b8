/*
 * Runs searches over the editor's text and shows their results in the text itself. Typing, the
 * toggles and opening the bar lead to search(), which fills the engine's matches and hands one
 * index to show(); that selects the match and updates the count and the highlights. Stepping
 * starts from the text's selection, so it follows the caret when the writer moves it. Matches are
 * offsets that an edit makes stale: replacements search again at once, other edits after a pause.
 */
#include "editor/FindBar.h"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>

#include "text/TextUnits.h"

namespace scrivlet {

FindBar::FindBar(GtkTextSystem& text, Gtk::TextView& view) : text_(text), view_(view) {
    set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    rows_.add_css_class("scrivlet-findbar");
    rows_.set_margin(8);

    query_.set_hexpand(true);
    g_object_set(query_.gobj(), "placeholder-text", "Find", nullptr);
    count_.add_css_class("dim-label");
    count_.set_width_chars(11);
    previous_.set_icon_name("go-up-symbolic");
    previous_.set_tooltip_text("Previous Match (Shift+Enter)");
    next_.set_icon_name("go-down-symbolic");
    next_.set_tooltip_text("Next Match (Enter)");
    matchCase_.set_tooltip_text("Match Case");
    close_.set_icon_name("window-close-symbolic");
    close_.set_tooltip_text("Close (Escape)");
    close_.add_css_class("flat");
    for (Gtk::Widget* widget :
         std::initializer_list<Gtk::Widget*>{&query_, &count_, &previous_, &next_, &matchCase_, &wholeWords_, &close_}) {
        findRow_.append(*widget);
    }
    replacement_.set_hexpand(true);
    replacement_.set_placeholder_text("Replace with");
    replaceRow_.append(replacement_);
    replaceRow_.append(replace_);
    replaceRow_.append(replaceAll_);
    rows_.append(findRow_);
    rows_.append(replaceRow_);
    set_child(rows_);

    // GTK sends this signal after a short delay, so fast typing does not search at every letter.
    query_.signal_search_changed().connect([this] { search(); });
    query_.signal_activate().connect([this] { next(); });
    query_.signal_next_match().connect([this] { next(); });
    query_.signal_previous_match().connect([this] { previous(); });
    query_.signal_stop_search().connect([this] { close(); });
    // Shift+Enter steps back.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            // The state is masked, so Shift still counts when Caps Lock is on. Plain Enter is
            // passed on and arrives as the activate signal.
            if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) &&
                (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK) {
                previous();
                return true;
            }
            return false;
        },
        false);
    query_.add_controller(keys);
    // A plain entry has no stop-search signal as the query has, so Escape is caught by its own
    // controller.
    auto escape = Gtk::EventControllerKey::create();
    escape->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Escape) {
                close();
                return true;
            }
            return false;
        },
        false);
    replacement_.add_controller(escape);
    replacement_.signal_activate().connect([this] { replaceCurrent(); });
    previous_.signal_clicked().connect([this] { previous(); });
    next_.signal_clicked().connect([this] { next(); });
    matchCase_.signal_toggled().connect([this] { search(); });
    wholeWords_.signal_toggled().connect([this] { search(); });
    close_.signal_clicked().connect([this] { close(); });
    replace_.signal_clicked().connect([this] { replaceCurrent(); });
    replaceAll_.signal_clicked().connect([this] { replaceAll(); });
    // Matches follow edits while the bar is open, once typing pauses.
    changed_ = view_.get_buffer()->signal_changed().connect([this] {
        if (!isOpen()) {
            return;
        }
        // Only one timer is ever pending: changes at 0 and 200 ms give a single search at 500 ms.
        research_.disconnect();
        research_ = Glib::signal_timeout().connect(
            [this] {
                // show() is not used here, because it would select a match and take the caret from
                // the writer.
                const auto keep = current_;
                engine_.search(text_.lines().units(), query_.get_text().raw(),
                               {matchCase_.get_active(), wholeWords_.get_active()});
                // The index is kept as long as it exists: index 2 stays with three matches and is
                // cleared with two.
                current_ = keep && *keep < engine_.matches().size() ? keep : std::nullopt;
                count_.set_text(engine_.countText(current_));
                refreshHighlights();
                // Ends the timer after this one run.
                return false;
            },
            researchDelayMs);
    });
}

FindBar::~FindBar() {
    // Both callbacks capture this, and the buffer and the main loop can outlast the bar.
    changed_.disconnect();
    research_.disconnect();
}

void FindBar::open(bool withReplace) {
    const TextRange selection = text_.selectedRange();
    if (selection.length > 0) {
        const std::string selected = text_.lines().text(selection.location, selection.length);
        // A selection over several lines leaves the former query in place.
        if (selected.find_first_of("\n\r") == std::string::npos) {
            query_.set_text(selected);
        }
    }
    replaceRow_.set_visible(withReplace);
    set_reveal_child(true);
    query_.grab_focus();
    query_.select_region(0, -1);
    // Called directly, because an unchanged query sends no signal and close() has emptied the
    // matches.
    search();
}

void FindBar::close() {
    set_reveal_child(false);
    // Stopped before the matches are emptied: a late run would search for the text still in the
    // entry and bring the highlights back.
    research_.disconnect();
    engine_.search({}, "", {});
    current_.reset();
    refreshHighlights();
    view_.grab_focus();
}

void FindBar::search() {
    engine_.search(text_.lines().units(), query_.get_text().raw(), {matchCase_.get_active(), wholeWords_.get_active()});
    // Looking from the selection's start keeps a match in place while the query grows: with "ca"
    // selected at 10, typing "t" looks from 10 again.
    show(engine_.next(text_.selectedRange().location));
}

void FindBar::show(std::optional<size_t> index) {
    current_ = index;
    // An empty query shows no count, where countText would say "No matches".
    count_.set_text(query_.get_text().empty() ? Glib::ustring() : Glib::ustring(engine_.countText(current_)));
    if (current_) {
        text_.setSelectedRange(engine_.matches()[*current_]);
        text_.revealSelection();
    }
    refreshHighlights();
}

void FindBar::next() {
    const TextRange selection = text_.selectedRange();
    // Steps over the current match: one at 10 with length 3 continues from 13, and past the last
    // match the engine wraps to the first. Without a current match the search begins at the
    // selection itself, so a match right there is not skipped.
    show(engine_.next(current_ ? selection.location + std::max<int64_t>(selection.length, 1) : selection.location));
}

// Takes the last match that starts before the selection, or the very last one when there is none.
void FindBar::previous() { show(engine_.previous(text_.selectedRange().location)); }

void FindBar::replaceCurrent() {
    // With no current match the first call only selects one, so the writer sees what the next call
    // will replace.
    if (!current_) {
        next();
        return;
    }
    const TextEdit edit = engine_.replace(*current_, replacement_.get_text().raw());
    text_.replace(edit.range, edit.replacement);
    // Offsets count UTF-16 units, not bytes: "né" is three bytes but two units, so put in at 10 it
    // ends at 12.
    const int64_t after = edit.range.location + static_cast<int64_t>(TextUnits::fromUtf8(edit.replacement).size());
    text_.setSelectedRange({after, 0});
    engine_.search(text_.lines().units(), query_.get_text().raw(), {matchCase_.get_active(), wholeWords_.get_active()});
    // Going on behind the inserted text passes over a replacement that holds the query, such as
    // "cats" for "cat", until the search wraps around.
    show(engine_.next(after));
}

void FindBar::replaceAll() {
    // The one edit runs from the start of the first match to the end of the last and carries the
    // text between them along unchanged.
    const auto edit = engine_.replaceAll(text_.lines().units(), replacement_.get_text().raw());
    if (!edit) {
        return;
    }
    text_.replace(edit->range, edit->replacement);
    search();
}

void FindBar::refreshHighlights() { text_.setHighlights(engine_.matches(), current_); }

} // namespace scrivlet
