#pragma once

#include <string>
#include <unordered_map>

#include <pangomm/fontdescription.h>

#include "appearance/DesktopFonts.h"
#include "settings/FontFamily.h"

namespace scrivlet {

// Fonts of one family for every size and bold/italic/monospaced combination, cached. One book
// per owner (an editor styler, a settings window row). Main thread only.
class FontBook final {
public:
    // Symbolic traits for `adding`.
    enum Trait : unsigned { italicTrait = 1, boldTrait = 2 };

    FontFamily family() const { return family_; }
    // A different family empties the cache; the same one keeps it.
    void setFamily(FontFamily family);

    // Always gives a font: a missing face falls back to its family's stand-in (Charis SIL for
    // Charter, Gelasio for Georgia), else to the system font, with a slanted style when italic
    // was asked for.
    Pango::FontDescription font(double size, bool bold, bool italic, bool mono);

    // The same family's face with `traits` added; a monospaced system font stays monospaced,
    // every other font becomes this book's family.
    Pango::FontDescription adding(unsigned traits, const Pango::FontDescription& font);

    size_t cachedCount() const { return cache_.size(); }

    // The desktop's faces that "System", "Serif" and "Monospace" draw with; the desktop's own
    // unless set. Setting others empties the cache.
    const DesktopFonts& desktop() const { return desktop_; }
    void setDesktop(DesktopFonts desktop);

    // What the family is drawn with, for the writer: "Serif — DejaVu Serif" for the desktop's
    // families, the display name alone for the others.
    std::string drawnName(FontFamily family) const;

private:
    FontFamily family_ = FontFamily::quattro;
    DesktopFonts desktop_ = DesktopFonts::current();
    std::unordered_map<std::string, Pango::FontDescription> cache_;
};

} // namespace scrivlet
