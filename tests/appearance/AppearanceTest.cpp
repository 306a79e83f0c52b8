/*
 * Pins the values that themes, colours and font families hand to the rest of the program: raw
 * names, colour tables, the CSS variables and the @font-face rules. Two pieces of process-wide
 * state are involved, the theme set through Palette and the SCRIVLET_RESOURCES environment
 * variable, and tests that change one put it back to a neutral value. The colour tests set a
 * theme, ask Palette for a colour and then resolve it for a dark or a light desktop. The font
 * tests check the tables first and then the CSS built from them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "appearance/Palette.h"
#include "appearance/ThemeColors.h"
#include "settings/AppTheme.h"
#include "settings/FontFamily.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

// Keeps the process-wide theme from leaking between tests.
class PaletteTest : public testing::Test {
protected:
    // Runs after a failed assertion too, so a test may return early without restoring the theme
    // itself.
    void TearDown() override { Palette::setTheme(AppTheme::system); }
};

TEST(AppTheme, rawValuesNamesAndAppearances) {
    for (AppTheme theme : allThemes) {
        EXPECT_EQ(appThemeFromRaw(rawValue(theme)), theme);
    }
    EXPECT_FALSE(appThemeFromRaw("blue"));
    EXPECT_EQ(displayName(AppTheme::sepia), "Sepia");
    EXPECT_EQ(appearanceOf(AppTheme::system), Appearance::followDesktop);
    EXPECT_EQ(appearanceOf(AppTheme::paper), Appearance::light);
    EXPECT_EQ(appearanceOf(AppTheme::dark), Appearance::dark);
    // Compares addresses: the system theme hands out the light table itself, not an equal copy.
    EXPECT_EQ(&colorsOf(AppTheme::system), &ThemeColors::light);
}

TEST(ThemeColors, css_writesTheTwelveVariablesExactly) {
    EXPECT_EQ(ThemeColors::light.css(),
              "--bg: #FBFBFA; --text: #2A2A2A; --heading: #111111; --muted: #9A9A95;\n"
              "--rule: #E2E2DE; --link: #1C76C9; --code-bg: #EFEFEC; --code: #5B4A8A;\n"
              "--placeholder: #FFE3A1; --mark: #FFF29A; --blurb-bg: #F3F3F0;\n--accent: #0A9DFF;");
    const std::string dark = ThemeColors::dark.css();
    EXPECT_NE(dark.find("--code: #C2B3F0;"), std::string::npos);
    EXPECT_NE(dark.find("--mark: #5A5216;"), std::string::npos);
    // These colours belong to the dark theme but have no CSS variable, so finding one here would
    // mean an extra variable was written.
    for (const char* absent : {"#56565A", "#4A4A4E", "#9A9A9E"}) { // syntax, dimmed, quote
        EXPECT_EQ(dark.find(absent), std::string::npos) << absent;
    }
    EXPECT_EQ(ThemeColors::paper.sidebar, 0xFFFFFFu);
    EXPECT_FALSE(ThemeColors::dark.sidebar);
}

TEST_F(PaletteTest, color_fixedThemesUseTheirTable) {
    Palette::setTheme(AppTheme::paper);
    const ThemedColor heading = Palette::color(ColorField::heading);
    // A fixed theme ignores the desktop, so resolving with true, the dark case, still gives paper
    // its black heading.
    EXPECT_FALSE(heading.followsDesktop);
    EXPECT_EQ(heading.resolved(true), (Rgba{0, 0, 0, 1}));

    Palette::setTheme(AppTheme::light);
    EXPECT_EQ(Palette::color(ColorField::background, 0.5).resolved(true), Rgba::fromRGB(0xFBFBFA, 0.5));
}

TEST_F(PaletteTest, color_systemThemeFollowsTheDesktopWhenDrawn) {
    Palette::setTheme(AppTheme::system);
    // The colour is fetched once and resolved twice: it carries both variants, and the choice
    // falls at resolved(), not when Palette is asked.
    const ThemedColor background = Palette::color(ColorField::background);
    EXPECT_EQ(background.resolved(true), Rgba::fromRGB(0x1A1A1C));
    EXPECT_EQ(background.resolved(false), Rgba::fromRGB(0xFBFBFA));
}

TEST_F(PaletteTest, selectionAlpha_isStrongerOnlyOnTheDarkTheme) {
    Palette::setTheme(AppTheme::system);
    EXPECT_DOUBLE_EQ(Palette::selectionAlpha(), 0.22);
    Palette::setTheme(AppTheme::dark);
    EXPECT_DOUBLE_EQ(Palette::selectionAlpha(), 0.3);
}

TEST(FontFamily, data) {
    EXPECT_EQ(fontFamilyFromRaw("iaMono"), FontFamily::iaMono);
    EXPECT_FALSE(fontFamilyFromRaw("comic"));
    // The desktop's own faces, named as what is drawn.
    EXPECT_EQ(displayName(FontFamily::mono), "Monospace");
    EXPECT_EQ(displayName(FontFamily::serif), "Serif");
    EXPECT_EQ(displayName(FontFamily::sans), "System");
    for (FontFamily family : allFontFamilies) {
        for (const char* absent : {"apple", "ui-", "SF ", "New York", "Menlo", "Helvetica", "Iowan"}) {
            EXPECT_EQ(fontStack(family).find(absent), std::string_view::npos) << rawValue(family) << absent;
        }
    }
    EXPECT_TRUE(isMonospaced(FontFamily::iaMono));
    EXPECT_FALSE(isMonospaced(FontFamily::duo));
    EXPECT_TRUE(bundledFiles(FontFamily::georgia).empty());
    // Georgia ships no files of its own, yet it still has face names to look up.
    EXPECT_TRUE(postScriptNames(FontFamily::georgia));
    const auto quattro = bundledFiles(FontFamily::quattro);
    // Stops the test here, because the checks below index the fourth element.
    ASSERT_EQ(quattro.size(), 4u);
    EXPECT_EQ(quattro[3].file, "iAWriterQuattroS-BoldItalic");
    EXPECT_EQ(quattro[3].weight, 700);
    EXPECT_TRUE(quattro[3].italic);
}

TEST(FontFamily, fontFaceCSS_writesARuleForEveryPackagedFaceOrNothingWithoutResources) {
    test::TempFolder resources;
    resources.makeFolder("fonts");
    setenv("SCRIVLET_RESOURCES", resources.path().c_str(), 1);
    const std::string css = fontFaceCSS();
    EXPECT_EQ(std::count(css.begin(), css.end(), '\n'), 20);
    // Every packaged web font a font stack names has its four faces.
    for (FontFamily family : allFontFamilies) {
        const std::string stack(fontStack(family));
        // Walks over each quoted 'sv-' name in the stack. The substring keeps both quotes: for
        // 'sv-gelasio' at 0 the closing quote is at 11, so 12 characters are taken, and a longer
        // name that merely begins the same cannot match.
        for (size_t at = stack.find("'sv-"); at != std::string::npos; at = stack.find("'sv-", at + 1)) {
            const std::string name = stack.substr(at, stack.find('\'', at + 1) - at + 1);
            size_t rules = 0;
            for (size_t r = css.find("font-family: " + name); r != std::string::npos;
                 r = css.find("font-family: " + name, r + 1)) {
                ++rules;
            }
            EXPECT_EQ(rules, 4u) << name;
        }
    }
    EXPECT_NE(css.find("font-family: 'sv-gelasio'; src: url('mdlocal://file" + resources.path() +
                       "/fonts/Gelasio-Italic.ttf'); font-weight: 400; font-style: italic; }"),
              std::string::npos);
    EXPECT_TRUE(css.starts_with("@font-face { font-family: 'sv-quattro'; src: url('mdlocal://file" + resources.path() +
                                "/fonts/iAWriterQuattroS-Regular.ttf'); font-weight: 400; font-style: normal; }\n"));
    EXPECT_NE(css.find("font-family: 'sv-iamono'; src: url('mdlocal://file" + resources.path() +
                       "/fonts/iAWriterMonoS-BoldItalic.ttf'); font-weight: 700; font-style: italic; }"),
              std::string::npos);
    // The variable changes within one process, so fontFaceCSS must read it on each call; an answer
    // kept from the first call would fail here.
    setenv("SCRIVLET_RESOURCES", "/no/such/folder", 1);
    EXPECT_EQ(fontFaceCSS(), "");
    unsetenv("SCRIVLET_RESOURCES");
}

} // namespace
} // namespace scrivlet
