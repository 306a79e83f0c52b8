/*
 * Fills a list box with one row per outline entry, in the same order, so that a row's index is
 * also its index in `entries_`. Listing an outline replaces rows and entries together and then
 * sets the mark; the mark can also move alone, without rebuilding the rows. An activated row goes
 * out as a signal carrying its entry, and whoever is connected does the jump.
 */
#include "window/OutlinePopover.h"

#include <gtkmm/box.h>

namespace scrivlet {

namespace {

constexpr int indentPerLevel = 14;

} // namespace

OutlinePopover::OutlinePopover() {
    add_css_class("scrivlet-outline");
    list_.set_selection_mode(Gtk::SelectionMode::SINGLE);
    list_.set_activate_on_single_click(true);
    list_.add_css_class("navigation-sidebar");
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        // A row no longer in a list has index -1, which the cast to an unsigned type would hide.
        if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
            return;
        }
        // Copied: the jump may open another chapter, which lists the outline anew.
        const OutlineEntry entry = entries_[static_cast<size_t>(index)];
        popdown();
        jump_.emit(entry);
    });
    scroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll_.set_propagate_natural_height(true);
    scroll_.set_max_content_height(480);
    // Wide enough for a heading of a few words; longer ones are cut short, whole in the tooltip.
    list_.set_size_request(280, -1);
    scroll_.set_child(list_);
    empty_.add_css_class("dim-label");
    empty_.set_margin(12);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->append(scroll_);
    box->append(empty_);
    set_child(*box);
}

void OutlinePopover::showOutline(const Outline& outline, const std::string& openPath) {
    entries_ = outline.entries;
    openPath_ = openPath;
    // Removing row 0 moves the next row up to 0, so this ends once the list is empty.
    while (Gtk::Widget* row = list_.get_row_at_index(0)) {
        list_.remove(*row);
    }
    for (const OutlineEntry& entry : entries_) {
        auto* label = Gtk::make_managed<Gtk::Label>(entry.title);
        label->set_xalign(0);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_max_width_chars(48);
        // Levels count from 1: level 1 starts at 6 pixels, level 3 at 6 + 14 * 2 = 34.
        label->set_margin_start(6 + indentPerLevel * (entry.level - 1));
        if (entry.level == 1) {
            label->add_css_class("heading");
        }
        if (entry.path != openPath_) {
            label->add_css_class("dim-label");
        }
        label->set_tooltip_text(entry.title);
        list_.append(*label);
    }
    empty_.set_visible(entries_.empty());
    scroll_.set_visible(!entries_.empty());
    markCurrent(outline.current);
}

void OutlinePopover::markCurrent(std::optional<size_t> index) {
    // An index past the last row gives null and clears the mark, just as no index does.
    Gtk::ListBoxRow* row = index ? list_.get_row_at_index(static_cast<int>(*index)) : nullptr;
    if (!row) {
        list_.unselect_all();
        return;
    }
    // Selecting a row does not activate it, so moving the mark causes no jump.
    list_.select_row(*row);
}

} // namespace scrivlet
