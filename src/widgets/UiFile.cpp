/*
 * Loads GtkBuilder files from the program's own resource bundle, which the first call registers,
 * once even when several threads call, so start-up needs no step.
 */
#include "widgets/UiFile.h"

#include <mutex>

#include <gio/gio.h>

// Made by glib-compile-resources from resources/ui/scrivlet.gresource.xml.
extern "C" void scrivlet_ui_register_resource(void);

namespace scrivlet::UiFile {

Glib::RefPtr<Gtk::Builder> load(const std::string& name) {
    static std::once_flag registered;
    std::call_once(registered, [] { scrivlet_ui_register_resource(); });
    return Gtk::Builder::create_from_resource("/org/scrivlet/Scrivlet/ui/" + name);
}

} // namespace scrivlet::UiFile
