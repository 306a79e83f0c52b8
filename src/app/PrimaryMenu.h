#pragma once

#include <giomm/menumodel.h>

#include "app/AppCommands.h"

namespace scrivlet {

// The header bar's primary menu, read from resources/ui/PrimaryMenu.ui: File, View, Format and
// Help, then the application's own items and Quit. `parts` are the menus in it that the
// application's commands fill.
struct PrimaryMenu {
    Glib::RefPtr<Gio::MenuModel> model;
    AppCommands::MenuParts parts;

    static PrimaryMenu load();
};

} // namespace scrivlet
