/*
 * Finds the font families behind the generic choices, from GNOME's settings where their schema
 * exists and from fontconfig otherwise. Answers from fontconfig also fill the gaps when a GNOME
 * setting names no family. A separate lookup asks Pango which family it really draws for a given
 * name.
 */
#include "appearance/DesktopFonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace scrivlet {

namespace {

constexpr const char* gnomeInterface = "org.gnome.desktop.interface";

// The family of a Pango font name such as "Cantarell 11"; empty when it names none.
std::string familyOf(const Glib::ustring& fontName) {
    PangoFontDescription* description = pango_font_description_from_string(fontName.c_str());
    const char* family = pango_font_description_get_family(description);
    // The family text belongs to the description, so it is copied before the description is freed.
    std::string result = family ? family : "";
    pango_font_description_free(description);
    return result;
}

std::string fontconfigMatch(const char* generic) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
    // Both substitutions must come before FcFontMatch: they apply the configured aliases and fill
    // in defaults, without which a generic name may not resolve as the user set it up.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        family = reinterpret_cast<const char*>(name);
    }
    if (match) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // With no match the generic name itself is returned, so the result is still a name that Pango
    // can look up.
    return family.empty() ? generic : family;
}

} // namespace

const DesktopFonts& DesktopFonts::current() {
    // Worked out once, on the first call; a later change of the desktop's fonts is not seen by
    // this process.
    static const DesktopFonts fonts = [] {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        // The schema is looked up first because creating a Gio::Settings for a schema that is not
        // installed aborts the program.
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, gnomeInterface, TRUE) : nullptr;
        if (!schema) {
            return fromFontconfig();
        }
        g_settings_schema_unref(schema);
        return fromSettings(Gio::Settings::create(gnomeInterface));
    }();
    return fonts;
}

DesktopFonts DesktopFonts::fromSettings(const Glib::RefPtr<Gio::Settings>& gnome) {
    const DesktopFonts fallback = fromFontconfig();
    DesktopFonts fonts;
    const std::string system = familyOf(gnome->get_string("font-name"));
    const std::string document = familyOf(gnome->get_string("document-font-name"));
    const std::string monospace = familyOf(gnome->get_string("monospace-font-name"));
    fonts.system = system.empty() ? fallback.system : system;
    // With "Cantarell 11" for both interface and document, the families are equal and fontconfig's
    // serif is taken instead.
    fonts.serif = document.empty() || document == system ? fallback.serif : document;
    fonts.monospace = monospace.empty() ? fallback.monospace : monospace;
    return fonts;
}

DesktopFonts DesktopFonts::fromFontconfig() {
    FcInit();
    return {fontconfigMatch("sans-serif"), fontconfigMatch("serif"), fontconfigMatch("monospace")};
}

std::string drawnFamily(const std::string& family) {
    // The default font map belongs to Pango and is not released here, unlike the context,
    // description and font made below.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_size(description, 12 * PANGO_SCALE);
    std::string drawn = family;
    if (PangoFont* font = pango_font_map_load_font(map, context, description)) {
        PangoFontDescription* described = pango_font_describe(font);
        if (const char* name = pango_font_description_get_family(described)) {
            drawn = name;
        }
        pango_font_description_free(described);
        g_object_unref(font);
    }
    pango_font_description_free(description);
    g_object_unref(context);
    return drawn;
}

} // namespace scrivlet
