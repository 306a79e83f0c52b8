#pragma once

#include <gtkmm/cssprovider.h>

#include "appearance/FontBook.h"
#include "settings/Settings.h"
#include "util/Connections.h"

namespace scrivlet {

// The look that follows the settings: the window's light or dark appearance, the content
// colours of the theme and the editor's font, applied to the whole application.
class ThemeStyle final {
public:
    explicit ThemeStyle(Settings& settings);
    // Takes its look away again and stops following the settings and the desktop.
    ~ThemeStyle();
    ThemeStyle(const ThemeStyle&) = delete;
    ThemeStyle& operator=(const ThemeStyle&) = delete;

    void apply();

private:
    Settings& settings_;
    FontBook fonts_;
    Glib::RefPtr<Gtk::CssProvider> provider_;
    // The desktop's style manager is a C object without a wrapper: its handler is ended by hand.
    unsigned long darkHandler_ = 0;
    Connections connections_;
};

} // namespace scrivlet
