/*
 * Updates rows and selection before calling the observers, which run at once and read them back;
 * clearing lastDelta on new rows or hover stops scrollToSelected from scrolling.
 */
#include "slash/SlashMenuRows.h"

#include <algorithm>
#include <set>
#include <string>

namespace scrivlet {

void SlashMenuRows::setItems(std::vector<const SlashCommand*> items) {
    items_ = std::move(items);
    selected_ = 0;
    lastDelta = 0;
    if (onItemsChanged) {
        onItemsChanged();
    }
}

void SlashMenuRows::setSelected(int index) {
    if (index == selected_) {
        return;
    }
    selected_ = index;
    if (onSelectedChanged) {
        onSelectedChanged();
    }
}

bool SlashMenuRows::startsSection(size_t index) const {
    // A section that returns after another starts again here, though sectionCount counts it once.
    return index < items_.size() && (index == 0 || items_[index]->section != items_[index - 1]->section);
}

int SlashMenuRows::sectionCount() const {
    std::set<std::string> sections;
    for (const SlashCommand* item : items_) {
        sections.insert(item->section);
    }
    return static_cast<int>(sections.size());
}

int SlashMenuRows::panelHeight() const {
    // Two sections with five rows give 44 + 205 + 14 = 263; nine rows give 427, cut to 360.
    return std::min(22 * sectionCount() + 41 * static_cast<int>(items_.size()) + 14, 360);
}

void SlashMenuRows::hover(int index, double now) {
    if (index >= 0 && index < static_cast<int>(items_.size()) && now - keyboardNavAt > hoverPause) {
        // Cleared before setSelected, whose observer may ask scrollToSelected at once.
        lastDelta = 0;
        setSelected(index);
    }
}

std::optional<double> SlashMenuRows::scrollToSelected(double rowTop, double rowBottom, double offset,
                                                      double viewport) const {
    if (lastDelta == 0 || viewport <= 0 || selected_ < 0 || selected_ >= static_cast<int>(items_.size())) {
        return std::nullopt;
    }
    if (rowTop < offset) {
        return rowTop;
    }
    // With offset 100 and viewport 200, a row from 290 to 331 gives 131.
    if (rowBottom > offset + viewport) {
        return rowBottom - viewport;
    }
    return std::nullopt;
}

} // namespace scrivlet
