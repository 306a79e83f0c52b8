#pragma once

#include <string>
#include <string_view>
#include <vector>

// The keyboard shortcuts: one table, which the application installs, the shortcuts window lists and
// the tooltips that name a key read.
namespace scrivlet::Shortcuts {

// A keyboard shortcut: the detailed action name, what the shortcuts window calls it, and its
// accelerators in GTK's notation (the first is the one shown).
struct Shortcut {
    std::string action;
    std::string title;
    std::vector<std::string> accelerators;
    std::string group;
};
const std::vector<Shortcut>& table();

// How an accelerator reads in a tooltip: "<Control><Shift>d" is "Ctrl+Shift+D", "<Control>plus"
// "Ctrl++".
std::string label(std::string_view accelerator);
// The label of the first accelerator of `action` (a detailed name such as "app.view-mode::write");
// empty for an action without one.
std::string labelFor(std::string_view action);
// `text` followed by the action's key in brackets: "Write (Ctrl+1)"; `text` alone without one.
std::string withKey(const std::string& text, std::string_view action);

} // namespace scrivlet::Shortcuts
