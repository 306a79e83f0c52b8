#include <gtest/gtest.h>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <giomm/settings.h>
#include <pango/pangocairo.h>
#include <pangomm/context.h>

#include "appearance/FontBook.h"
#include "appearance/FontRegistration.h"

namespace scrivlet {
namespace {

class FontBookTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerPackagedFonts(); }
    FontBook book;
};

TEST_F(FontBookTest, packagedFaces_areUsedAsShippedInEveryWeightAndStyle) {
    struct Case {
        FontFamily family;
        const char* name;
    };
    for (const Case& c : {Case{FontFamily::quattro, "iA Writer Quattro S"}, Case{FontFamily::duo, "iA Writer Duo S"},
                          Case{FontFamily::iaMono, "iA Writer Mono S"}, Case{FontFamily::lato, "Lato"}}) {
        book.setFamily(c.family);
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (bold ? " bold" : "") + (italic ? " italic" : ""));
                const auto font = book.font(16, bold, italic, false);
                EXPECT_EQ(font.get_family(), c.name);
                EXPECT_EQ(font.get_weight(), bold ? Pango::Weight::BOLD : Pango::Weight::NORMAL);
                EXPECT_EQ(font.get_style(), italic ? Pango::Style::ITALIC : Pango::Style::NORMAL);
                EXPECT_EQ(font.get_size(), 16 * PANGO_SCALE);
            }
        }
    }
}

// Pango draws what fontconfig matches for the description: the matched file must be the face
// itself, not a regular face emboldened or slanted by the renderer.
TEST_F(FontBookTest, boldAndItalicDescriptions_matchTheBoldAndItalicFiles) {
    book.setFamily(FontFamily::quattro);
    // A font map of its own: the default one may predate the registration (earlier tests).
    PangoFontMap* map = pango_cairo_font_map_new();
    auto context = Glib::wrap(pango_font_map_create_context(map));
    g_object_unref(map);
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            const auto font = context->load_font(book.font(16, bold, italic, false));
            ASSERT_TRUE(font);
            const auto described = font->describe();
            EXPECT_EQ(described.get_weight(), bold ? Pango::Weight::BOLD : Pango::Weight::NORMAL);
            EXPECT_EQ(described.get_style(), italic ? Pango::Style::ITALIC : Pango::Style::NORMAL);
        }
    }
}

// "System", "Serif" and "Monospace" draw with the faces GNOME's interface settings name, and are
// named with the face as drawn.
TEST_F(FontBookTest, desktopFamilies_followGnomesInterfaceSettings) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema) {
        GTEST_SKIP() << "GNOME's interface settings schema is not installed";
    }
    g_settings_schema_unref(schema);
    GSettingsBackend* backend = g_memory_settings_backend_new();
    auto gnome = Glib::wrap(g_settings_new_with_backend("org.gnome.desktop.interface", backend));
    g_object_unref(backend);
    gnome->set_string("font-name", "Lato 11");
    gnome->set_string("document-font-name", "DejaVu Serif 11");
    gnome->set_string("monospace-font-name", "DejaVu Sans Mono 10");
    book.setDesktop(DesktopFonts::fromSettings(gnome));
    struct Case {
        FontFamily family;
        bool mono;
        const char* face;
        const char* named;
    };
    for (const Case& c : {Case{FontFamily::sans, false, "Lato", "System \u2014 Lato"},
                          Case{FontFamily::serif, false, "DejaVu Serif", "Serif \u2014 DejaVu Serif"},
                          Case{FontFamily::mono, false, "DejaVu Sans Mono", "Monospace \u2014 DejaVu Sans Mono"},
                          Case{FontFamily::lato, true, "DejaVu Sans Mono", "Lato"}}) {
        SCOPED_TRACE(c.named);
        book.setFamily(c.family);
        EXPECT_EQ(book.font(16, false, false, c.mono).get_family().raw(), c.face);
        EXPECT_EQ(book.drawnName(c.family), c.named);
    }
    // GNOME names its interface face for documents too unless the writer chose another: that
    // says nothing of a serif design, and the serif choice keeps fontconfig's serif face.
    gnome->set_string("document-font-name", "Lato 11");
    EXPECT_EQ(DesktopFonts::fromSettings(gnome).serif, DesktopFonts::fromFontconfig().serif);
    // A face that is not installed is named by the face drawn in its place.
    gnome->set_string("font-name", "No Such Face 11");
    book.setDesktop(DesktopFonts::fromSettings(gnome));
    EXPECT_EQ(book.drawnName(FontFamily::sans), "System \u2014 " + drawnFamily("No Such Face"));
    EXPECT_NE(drawnFamily("No Such Face"), "No Such Face");
}

TEST_F(FontBookTest, systemFamilies) {
    book.setFamily(FontFamily::sans);
    EXPECT_EQ(book.font(16, true, false, false).get_weight(), Pango::Weight::SEMIBOLD);
    book.setFamily(FontFamily::lato);
    const auto mono = book.font(16, true, false, true);
    EXPECT_EQ(mono.get_family().raw(), book.desktop().monospace);
    EXPECT_EQ(mono.get_weight(), Pango::Weight::BOLD);
}

// Without Charter or Georgia on the system, the stand-ins of close metrics take their place in
// every weight and style, never the system sans.
TEST_F(FontBookTest, charterAndGeorgia_fallBackToTheirStandIns) {
    struct Case {
        FontFamily family;
        const char* own;
        const char* standIn;
    };
    for (const Case& c :
         {Case{FontFamily::charter, "Charter-Roman", "Charis SIL"}, Case{FontFamily::georgia, "Georgia", "Gelasio"}}) {
        if (hasFace(c.own)) {
            continue;
        }
        book.setFamily(c.family);
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                const auto font = book.font(16, bold, italic, false);
                EXPECT_EQ(font.get_family(), c.standIn);
                EXPECT_EQ(font.get_weight(), bold ? Pango::Weight::BOLD : Pango::Weight::NORMAL);
                EXPECT_EQ(font.get_style(), italic ? Pango::Style::ITALIC : Pango::Style::NORMAL);
            }
        }
    }
}

TEST_F(FontBookTest, cache_survivesTheSameFamilyOnly) {
    book.font(16, false, false, false);
    book.font(16, false, false, false);
    book.font(18, false, false, false);
    EXPECT_EQ(book.cachedCount(), 2u);
    book.setFamily(FontFamily::quattro);
    EXPECT_EQ(book.cachedCount(), 2u);
    book.setFamily(FontFamily::lato);
    EXPECT_EQ(book.cachedCount(), 0u);
}

TEST_F(FontBookTest, adding_keepsMonospaceAndAddsTraits) {
    book.setFamily(FontFamily::lato);
    const auto italic = book.font(16, false, true, false);
    const auto boldItalic = book.adding(FontBook::boldTrait, italic);
    EXPECT_EQ(boldItalic.get_family(), "Lato");
    EXPECT_EQ(boldItalic.get_weight(), Pango::Weight::BOLD);
    EXPECT_EQ(boldItalic.get_style(), Pango::Style::ITALIC);
    const auto mono = book.font(16, false, false, true);
    EXPECT_EQ(book.adding(FontBook::italicTrait, mono).get_family().raw(), book.desktop().monospace);
}

} // namespace
} // namespace scrivlet
