#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "slash/SlashCommand.h"

namespace scrivlet {

// The rows of the slash menu and which one is selected. The controller fills and steers it; the
// list on screen shows it, selects on hover and picks on click.
class SlashMenuRows final {
public:
    // After an arrow key, the pointer selects nothing for this long (seconds): rows scrolling
    // under a resting pointer must not take the selection back.
    static constexpr double hoverPause = 0.4;

    const std::vector<const SlashCommand*>& items() const { return items_; }
    int selected() const { return selected_; }
    // A new list: its first row selected, no keyboard move yet. Tells the observer below.
    void setItems(std::vector<const SlashCommand*> items);
    // Tells the observer below when the selection moves.
    void setSelected(int index);

    // Whether the row at `index` is the first of its section in the list, so a heading goes above it.
    bool startsSection(size_t index) const;
    // How many different sections the rows come from.
    int sectionCount() const;
    // The panel's height for the rows in logical pixels: a heading's room per section, a row's
    // per row and the padding, at most 360 (the list scrolls beyond).
    int panelHeight() const;

    // The pointer entered the row at `index` at time `now`.
    void hover(int index, double now);

    // Where the list must scroll to show the selected row, which lies at [rowTop, rowBottom) of
    // the list while [offset, offset + viewport) shows: none when it is fully visible or the
    // selection did not come from a key.
    std::optional<double> scrollToSelected(double rowTop, double rowBottom, double offset, double viewport) const;

    // Direction of the last keyboard move: -1 up, +1 down, 0 after the list was replaced.
    int lastDelta = 0;
    // When the last keyboard move was made (the scheduler's clock).
    double keyboardNavAt = -std::numeric_limits<double>::infinity();
    // A row was clicked.
    std::function<void(const SlashCommand&)> onPick;
    // The list on screen: the rows changed, the selection changed.
    std::function<void()> onItemsChanged;
    std::function<void()> onSelectedChanged;

private:
    std::vector<const SlashCommand*> items_;
    int selected_ = 0;
};

} // namespace scrivlet
