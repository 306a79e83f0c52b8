/*
 * Holds the application's key bindings in one table and turns an accelerator into the text a
 * tooltip shows. The lookups build on each other: withKey asks labelFor for the key, labelFor
 * finds the action's row in the table, and label spells out that row's first accelerator. An
 * action that is not in the table yields an empty label, which withKey takes as a sign to leave
 * the text as it is.
 */
#include "shortcuts/Shortcuts.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace scrivlet::Shortcuts {

const std::vector<Shortcut>& table() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order within a row's accelerators matters: "Bigger Text" reads "Ctrl++" and not
    // "Ctrl+=" because plus comes first.
    static const std::vector<Shortcut> table = {
        {"app.open-folder", "Open Folder…", {"<Control>o"}, "File"},
        {"app.new-file", "New Markdown File", {"<Control>n"}, "File"},
        {"app.save", "Save", {"<Control>s"}, "File"},
        {"app.show-in-files", "Show in Files", {"<Control><Shift>r"}, "File"},
        {"win.export-book", "Export Book…", {"<Control><Shift>e"}, "File"},
        {"app.view-mode::write", "Write", {"<Control>1"}, "View"},
        {"app.view-mode::split", "Split", {"<Control>2"}, "View"},
        {"app.view-mode::preview", "Preview", {"<Control>3"}, "View"},
        {"app.theme::light", "Light Theme", {"<Control><Alt>1"}, "View"},
        {"app.theme::paper", "Paper Theme", {"<Control><Alt>2"}, "View"},
        {"app.theme::sepia", "Sepia Theme", {"<Control><Alt>3"}, "View"},
        {"app.theme::dark", "Dark Theme", {"<Control><Alt>4"}, "View"},
        {"app.distraction-free", "Toggle Distraction-free", {"<Control><Shift>d"}, "View"},
        {"app.focus-mode", "Focus Mode", {"<Control><Shift>f"}, "View"},
        {"app.typewriter", "Typewriter Scrolling", {"<Control><Shift>t"}, "View"},
        {"app.hide-syntax", "Hide Markdown Syntax", {"<Control><Shift>h"}, "View"},
        {"win.outline", "Outline", {"<Control><Shift>o"}, "View"},
        {"app.bigger-text", "Bigger Text", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}, "View"},
        {"app.smaller-text", "Smaller Text", {"<Control>minus", "<Control>KP_Subtract"}, "View"},
        {"app.default-text-size", "Default Text Size", {"<Control>0", "<Control>KP_0"}, "View"},
        {"editor.bold", "Bold", {"<Control>b"}, "Format"},
        {"editor.italic", "Italic", {"<Control>i"}, "Format"},
        {"editor.code", "Inline Code", {"<Control><Shift>k"}, "Format"},
        {"editor.find", "Find", {"<Control>f"}, "Editing"},
        {"editor.find-replace", "Find and Replace", {"<Control>h"}, "Editing"},
        {"editor.find-next", "Next Match", {"<Control>g"}, "Editing"},
        {"editor.find-previous", "Previous Match", {"<Control><Shift>g"}, "Editing"},
        {"win.next-note", "Next Writer's Note", {"<Control>j"}, "Editing"},
        {"win.next-chapter", "Next Chapter", {"<Control>Page_Down"}, "Book"},
        {"win.previous-chapter", "Previous Chapter", {"<Control>Page_Up"}, "Book"},
        {"app.preferences", "Preferences", {"<Control>comma"}, "Application"},
        {"app.shortcuts", "Keyboard Shortcuts", {"<Control>question"}, "Application"},
        {"app.quit", "Quit", {"<Control>q"}, "Application"},
    };
    return table;
}

std::string label(std::string_view accelerator) {
    static const std::pair<std::string_view, std::string_view> modifiers[] = {
        {"<Control>", "Ctrl+"}, {"<Shift>", "Shift+"}, {"<Alt>", "Alt+"}, {"<Super>", "Super+"}};
    // Keys whose names are not what their caps show.
    static const std::pair<std::string_view, std::string_view> keys[] = {
        {"plus", "+"},     {"minus", "\u2212"},        {"equal", "="},        {"comma", ","},
        {"question", "?"}, {"Page_Down", "Page Down"}, {"Page_Up", "Page Up"}};
    // The modifiers in one order (Ctrl, Shift, Alt), whichever order the accelerator names them in:
    // GTK gives its installed ones back as "<Shift><Control>d".
    std::string text;
    std::string_view rest = accelerator;
    bool held[std::size(modifiers)] = {};
    // Strips modifiers until a whole pass finds none. "<Shift><Control>d" loses "<Shift>" in the
    // first pass and "<Control>" in the second, because "<Control>" is tried before "<Shift>"
    // within a pass; the third pass finds nothing and leaves "d".
    for (bool found = true; found;) {
        found = false;
        for (size_t i = 0; i < std::size(modifiers); ++i) {
            // substr cuts at the end of the text, so a rest shorter than the modifier simply does
            // not match.
            if (rest.substr(0, modifiers[i].first.size()) == modifiers[i].first) {
                held[i] = true;
                rest.remove_prefix(modifiers[i].first.size());
                found = true;
            }
        }
    }
    for (size_t i = 0; i < std::size(modifiers); ++i) {
        if (held[i]) {
            text += modifiers[i].second;
        }
    }
    const auto* key =
        std::find_if(std::begin(keys), std::end(keys), [&](const auto& entry) { return entry.first == rest; });
    if (key != std::end(keys)) {
        text += key->second;
    } else if (rest.size() == 1) {
        // toupper is undefined for a negative char, hence the cast to unsigned char first.
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    } else {
        // Other names are shown as they stand: "<Control>KP_Add" reads "Ctrl+KP_Add".
        text += rest;
    }
    return text;
}

std::string labelFor(std::string_view action) {
    const auto& shortcuts = table();
    // The whole detailed name must match, target included: "app.view-mode" alone finds nothing.
    const auto found = std::find_if(shortcuts.begin(), shortcuts.end(),
                                    [&](const Shortcut& shortcut) { return shortcut.action == action; });
    // front() needs a non-empty list, so every row of the table must name at least one
    // accelerator.
    return found == shortcuts.end() ? std::string() : label(found->accelerators.front());
}

std::string withKey(const std::string& text, std::string_view action) {
    const std::string key = labelFor(action);
    return key.empty() ? text : text + " (" + key + ")";
}

} // namespace scrivlet::Shortcuts
