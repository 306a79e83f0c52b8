#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include "book/Outline.h"

namespace scrivlet {

// The outline in a popover: headings indented by level, the one the caret is under selected, a
// click on one jumps to it and closes the popover.
class OutlinePopover final : public Gtk::Popover {
public:
    OutlinePopover();

    // Lists `outline`'s entries; those of chapters other than `openPath` are told apart.
    void showOutline(const Outline& outline, const std::string& openPath);
    // Marks the entry at `index` as the caret's heading; none clears the mark.
    void markCurrent(std::optional<size_t> index);

    // Asked to go to an entry.
    sigc::signal<void(const OutlineEntry&)>& signalJump() { return jump_; }

    const std::vector<OutlineEntry>& entries() const { return entries_; }
    Gtk::ListBox& list() { return list_; }

private:
    Gtk::ScrolledWindow scroll_;
    Gtk::ListBox list_;
    Gtk::Label empty_{"No headings yet"};
    std::vector<OutlineEntry> entries_;
    std::string openPath_;
    sigc::signal<void(const OutlineEntry&)> jump_;
};

} // namespace scrivlet
