#pragma once

#include <string>

#include <giomm/settings.h>

namespace scrivlet {

// The desktop's own faces for its interface, its documents and fixed-width text: what the
// "System", "Serif" and "Monospace" choices draw with.
struct DesktopFonts {
    std::string system;
    std::string serif;
    std::string monospace;

    // GNOME's interface settings when their schema is installed, fontconfig's choices otherwise.
    static const DesktopFonts& current();
    // From GNOME's interface settings (org.gnome.desktop.interface). The document font stands
    // for the serif choice only when the writer chose one of its own: GNOME names the interface
    // face for both by default, and that face says nothing of a serif design.
    static DesktopFonts fromSettings(const Glib::RefPtr<Gio::Settings>& gnome);
    // fontconfig's faces for its generic families.
    static DesktopFonts fromFontconfig();
};

// The family of the face Pango draws for a description naming `family` (the face that stands
// in when `family` itself is not installed).
std::string drawnFamily(const std::string& family);

} // namespace scrivlet
