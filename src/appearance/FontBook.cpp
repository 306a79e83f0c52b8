#include "appearance/FontBook.h"

#include "appearance/FontRegistration.h"
#include "util/Decimal.h"

namespace scrivlet {

namespace {

// The key leaves out the family and the desktop fonts, which is why setFamily and setDesktop must
// clear the cache. Bold alone ends in "-true-false-false".
std::string cacheKey(double size, bool bold, bool italic, bool mono) {
    auto word = [](bool b) { return b ? "-true" : "-false"; };
    return util::shortestDecimal(size) + word(bold) + word(italic) + word(mono);
}

Pango::FontDescription described(const char* familyName, double size, Pango::Weight weight, bool italic) {
    Pango::FontDescription font;
    font.set_family(familyName);
    // Pango counts in 1/1024 of a point: 10.5 becomes 10752.
    font.set_size(static_cast<int>(size * PANGO_SCALE));
    font.set_weight(weight);
    font.set_style(italic ? Pango::Style::ITALIC : Pango::Style::NORMAL);
    return font;
}

// The face with this PostScript name, as a description that selects exactly it; none when the
// face is not available.
std::optional<Pango::FontDescription> face(std::string_view postScriptName, double size) {
    const auto found = findFace(std::string(postScriptName));
    if (!found) {
        return std::nullopt;
    }
    // Weight and slant come from the face that was found, not from the request, so that the
    // description matches that face and Pango does not have to imitate a style.
    return described(found->family.c_str(), size, found->bold ? Pango::Weight::BOLD : Pango::Weight::NORMAL, found->italic);
}

std::string_view pick(const PostScriptNames& names, bool bold, bool italic) {
    return bold && italic ? names.boldItalic : bold ? names.bold : italic ? names.italic : names.regular;
}

} // namespace

void FontBook::setDesktop(DesktopFonts desktop) {
    desktop_ = std::move(desktop);
    cache_.clear();
}

std::string FontBook::drawnName(FontFamily family) const {
    const std::string name(displayName(family));
    switch (family) {
    case FontFamily::sans: return name + " \u2014 " + drawnFamily(desktop_.system);
    case FontFamily::serif: return name + " \u2014 " + drawnFamily(desktop_.serif);
    case FontFamily::mono: return name + " \u2014 " + drawnFamily(desktop_.monospace);
    default: return name;
    }
}

void FontBook::setFamily(FontFamily family) {
    if (family != family_) {
        family_ = family;
        cache_.clear();
    }
}

Pango::FontDescription FontBook::font(double size, bool bold, bool italic, bool mono) {
    const std::string key = cacheKey(size, bold, italic, mono);
    if (auto it = cache_.find(key); it != cache_.end()) {
        return it->second;
    }
    const Pango::Weight weight = bold ? Pango::Weight::BOLD : Pango::Weight::NORMAL;
    Pango::FontDescription result;
    // A request for monospace wins over the family, so code stays fixed-width in every family.
    if (mono || family_ == FontFamily::mono) {
        result = described(desktop_.monospace.c_str(), size, weight, italic);
    } else if (auto names = postScriptNames(family_)) {
        // A packaged or installed italic face is used as it is. A missing face gives way to its
        // stand-in of close metrics, and without that to the system font, slanted when italic
        // was asked for.
        auto found = face(pick(*names, bold, italic), size);
        if (auto fallback = fallbackPostScriptNames(family_); !found && fallback) {
            found = face(pick(*fallback, bold, italic), size);
        }
        result = found.value_or(described(desktop_.system.c_str(), size, weight, italic));
    } else if (family_ == FontFamily::serif) {
        result = described(desktop_.serif.c_str(), size, weight, italic);
    } else {
        // Bold is semibold here; adding counts semibold as bold, so this font keeps its boldness
        // when a trait is added.
        result = described(desktop_.system.c_str(), size, bold ? Pango::Weight::SEMIBOLD : Pango::Weight::NORMAL, italic);
    }
    cache_.emplace(key, result);
    return result;
}

Pango::FontDescription FontBook::adding(unsigned traits, const Pango::FontDescription& font) {
    // Traits are only ever added: what the font already has is kept, and any slant other than
    // normal counts as italic.
    const bool bold = font.get_weight() >= Pango::Weight::SEMIBOLD || (traits & boldTrait) != 0;
    const bool italic = font.get_style() != Pango::Style::NORMAL || (traits & italicTrait) != 0;
    const double size = static_cast<double>(font.get_size()) / PANGO_SCALE;
    if (font.get_family().raw() == desktop_.monospace) {
        // In the mono family the plain request already gives the monospace font, so the flag stays
        // off and both cases share one cache entry.
        return this->font(size, bold, italic, family_ != FontFamily::mono);
    }
    return this->font(size, bold, italic, false);
}

} // namespace scrivlet
