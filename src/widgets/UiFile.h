#pragma once

#include <string>

#include <gtkmm/builder.h>

// The windows' static parts: GtkBuilder files (resources/ui) compiled into the program.
namespace scrivlet::UiFile {

// A builder holding the objects of the file `name` ("HeaderBar.ui"). A file the program does not
// hold, or one that does not parse, is a fault of the build: it throws.
Glib::RefPtr<Gtk::Builder> load(const std::string& name);

} // namespace scrivlet::UiFile
