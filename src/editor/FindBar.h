#pragma once

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/togglebutton.h>

#include "editor/FindEngine.h"
#include "editor/GtkTextSystem.h"

namespace scrivlet {

// The editor's find bar: an incremental search that highlights every match (hidden syntax
// included), steps through them, and replaces one or all, each replacement one undo step.
// Enter and Ctrl+G go to the next match, Shift+Enter and Ctrl+Shift+G to the previous one,
// Escape closes the bar and gives the keyboard back to the text.
class FindBar final : public Gtk::Revealer {
public:
    static constexpr unsigned researchDelayMs = 300;

    FindBar(GtkTextSystem& text, Gtk::TextView& view);
    ~FindBar() override;

    // Opens the bar with the selection as the query (a selection within one line), with the
    // replace row when asked.
    void open(bool withReplace);
    void close();
    void next();
    void previous();
    bool isOpen() const { return get_reveal_child(); }

    const FindEngine& engine() const { return engine_; }
    std::optional<size_t> current() const { return current_; }
    Glib::ustring countText() const { return count_.get_text(); }
    void setQuery(const Glib::ustring& query) { query_.set_text(query); }
    void setReplacement(const Glib::ustring& text) { replacement_.set_text(text); }
    void replaceCurrent();
    void replaceAll();

private:
    // Searches anew and selects the first match at or after the caret.
    void search();
    void show(std::optional<size_t> index);
    void refreshHighlights();

    GtkTextSystem& text_;
    Gtk::TextView& view_;
    FindEngine engine_;
    std::optional<size_t> current_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box findRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box replaceRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::SearchEntry query_;
    Gtk::Label count_;
    Gtk::Button previous_;
    Gtk::Button next_;
    Gtk::ToggleButton matchCase_{"Aa"};
    Gtk::ToggleButton wholeWords_{"Whole Words"};
    Gtk::Button close_;
    Gtk::Entry replacement_;
    Gtk::Button replace_{"Replace"};
    Gtk::Button replaceAll_{"Replace All"};
    sigc::connection changed_;
    sigc::connection research_;
};

} // namespace scrivlet
