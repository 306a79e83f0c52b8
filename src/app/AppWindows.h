#pragma once

#include <string>

#include <gtkmm/window.h>

#include "updates/Updater.h"

// The application's small windows: About, the keyboard shortcuts, and the update check's answer.
namespace scrivlet::AppWindows {

// "Version 0.1.0", from the build.
std::string versionLine();
// Shows the About window, or brings the one already open forward.
Gtk::Window& showAbout(Gtk::Window* parent);
// Every shortcut of the menus and the editor, grouped as the menus are.
Gtk::Window& showShortcuts(Gtk::Window* parent);
// The builder description of the shortcuts window.
std::string shortcutsDescription();
// Tells the writer what the update check found; a newer version comes with a button that opens
// its page in the browser.
void showUpdateOutcome(Gtk::Window* parent, const Updater::Outcome& outcome);

} // namespace scrivlet::AppWindows
