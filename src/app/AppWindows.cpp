/*
 * Builds the application's small windows and hands them to GTK to show, with the given parent, if
 * there is one, as the window they stay above. The About window is kept in a static pointer
 * between calls, while the shortcuts window and the update dialog are made anew each time. The
 * shortcuts window goes through text: the shortcut table is turned into builder XML, which
 * GtkBuilder then turns into widgets.
 */
#include "app/AppWindows.h"

#include <adwaita.h>
#include <glibmm/markup.h>
#include <gtkmm/builder.h>
#include <gtkmm/shortcutswindow.h>

#include "app/AppCommands.h"
#include "shortcuts/Shortcuts.h"

namespace scrivlet::AppWindows {

std::string versionLine() { return "Version " SCRIVLET_VERSION; }

// `parent` counts when the window is made; a call that finds it open returns before reaching the
// transient-for step, so the window keeps its first parent.
Gtk::Window& showAbout(Gtk::Window* parent) {
    // One About window: asking again brings the open one forward. The pointer clears itself when
    // the window goes.
    static GtkWidget* shown = nullptr;
    if (shown) {
        gtk_window_present(GTK_WINDOW(shown));
        return *Glib::wrap(GTK_WINDOW(shown));
    }
    GtkWidget* about = adw_about_window_new();
    shown = about;
    // GObject writes null into `shown` when the window is destroyed, and the next call then builds
    // a new one. The address must stay valid for as long as the window lives, which static storage
    // gives.
    g_object_add_weak_pointer(G_OBJECT(about), reinterpret_cast<gpointer*>(&shown));
    AdwAboutWindow* window = ADW_ABOUT_WINDOW(about);
    adw_about_window_set_application_name(window, "scrivlet");
    adw_about_window_set_application_icon(window, "org.scrivlet.Scrivlet");
    adw_about_window_set_version(window, SCRIVLET_VERSION);
    adw_about_window_set_comments(window, "A quiet Markdown editor for writing books.");
    adw_about_window_set_developer_name(window, "The scrivlet developers");
    adw_about_window_set_license_type(window, GTK_LICENSE_CUSTOM);
    adw_about_window_set_license(window, "The fonts that come with scrivlet are under the SIL Open Font License; their "
                                         "licence files lie beside them.");
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(about), parent->gobj());
    }
    gtk_window_present(GTK_WINDOW(about));
    return *Glib::wrap(GTK_WINDOW(about));
}

// Walks the table once and opens a group element whenever the group name changes. Rows of one
// group must therefore stand together: groups File, File, Edit give two headings, but File, Edit,
// File would give three.
std::string shortcutsDescription() {
    std::string xml = "<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\"><property name=\"modal\">1"
                      "</property><child><object class=\"GtkShortcutsSection\"><property name=\"section-name\">"
                      "shortcuts</property><property name=\"max-height\">16</property>";
    std::string group;
    for (const auto& shortcut : Shortcuts::table()) {
        if (shortcut.group != group) {
            if (!group.empty()) {
                // Closes the group before this one. The first group has none to close, which the
                // empty `group` tells.
                xml += "</object></child>";
            }
            group = shortcut.group;
            xml += "<child><object class=\"GtkShortcutsGroup\"><property name=\"title\">" +
                   Glib::Markup::escape_text(group) + "</property>";
        }
        std::string accelerators;
        // The keypad's twins would only repeat the same key caps.
        for (const auto& accelerator : shortcut.accelerators) {
            if (accelerator.find("KP_") == std::string::npos) {
                // Joins what is left with spaces, the form GtkShortcutsShortcut reads as
                // alternatives: "<Control>plus" and "<Control>KP_Add" leave just "<Control>plus".
                accelerators += (accelerators.empty() ? "" : " ") + accelerator;
            }
        }
        xml += "<child><object class=\"GtkShortcutsShortcut\"><property name=\"title\">" +
               Glib::Markup::escape_text(shortcut.title) + "</property><property name=\"accelerator\">" +
               Glib::Markup::escape_text(accelerators) + "</property></object></child>";
    }
    // The first object and child pair closes the last group, which the loop leaves open; the rest
    // closes the section, the window and the interface.
    xml += "</object></child></object></child></object></interface>";
    return xml;
}

Gtk::Window& showShortcuts(Gtk::Window* parent) {
    auto builder = Gtk::Builder::create_from_string(shortcutsDescription());
    // The name must match the id in the XML of `shortcutsDescription`.
    auto* window = builder->get_widget<Gtk::ShortcutsWindow>("shortcuts");
    if (parent) {
        window->set_transient_for(*parent);
    }
    window->present();
    return *window;
}

void showUpdateOutcome(Gtk::Window* parent, const Updater::Outcome& outcome) {
    using Kind = Updater::Outcome::Kind;
    // A failure gets a fixed heading and its message goes to the body; the other outcomes use
    // their message as the heading.
    const char* heading = outcome.kind == Kind::failed ? "Couldn't Check for Updates" : outcome.message.c_str();
    const std::string body = outcome.kind == Kind::available ? "Its page tells what is new and how to get it."
                             : outcome.kind == Kind::failed  ? outcome.message.substr(outcome.message.find(':') + 2)
                                                             : "You have the newest version.";
    GtkWidget* dialog = adw_message_dialog_new(parent ? parent->gobj() : nullptr, heading, body.c_str());
    AdwMessageDialog* message = ADW_MESSAGE_DIALOG(dialog);
    adw_message_dialog_add_response(message, "close", "_Close");
    if (outcome.kind == Kind::available) {
        adw_message_dialog_add_response(message, "open", "_Open Release Page");
        adw_message_dialog_set_response_appearance(message, "open", ADW_RESPONSE_SUGGESTED);
        adw_message_dialog_set_default_response(message, "open");
        // The "open" detail limits the handler to that response. The page address is copied
        // because the writer answers after this function has returned, when `outcome` may be gone;
        // the closure's destroy function frees the copy.
        g_signal_connect_data(
            dialog, "response::open", G_CALLBACK(+[](AdwMessageDialog*, const char*, gpointer page) {
                g_app_info_launch_default_for_uri_async(static_cast<const char*>(page), nullptr, nullptr, nullptr, nullptr);
            }),
            g_strdup(outcome.page.c_str()), +[](gpointer page, GClosure*) { g_free(page); }, GConnectFlags(0));
    }
    // Escape or closing the window then counts as "close", which has no handler here.
    adw_message_dialog_set_close_response(message, "close");
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace scrivlet::AppWindows
