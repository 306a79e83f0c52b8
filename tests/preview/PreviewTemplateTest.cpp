/*
 * Builds preview pages and theme CSS with PreviewTemplate and searches the resulting strings; no
 * browser or web view is involved. Most expected fragments are exact text with line breaks and
 * spaces, so a change of layout in the template can fail these tests as much as a change of
 * meaning. The blurb test also compares the Markua blurb table with the colours looked up by CSS
 * class, and the last test reads the security policy out of the page.
 */
#include <gtest/gtest.h>

#include "preview/PreviewTemplate.h"

#include "editor/BlurbColors.h"
#include "rendering/Markua.h"

namespace scrivlet {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(PreviewTemplate, page_skeletonFollowsTheInputs) {
    const std::string page = PreviewTemplate::page(AppTheme::paper, FontFamily::georgia, 16, 700);
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html><head><meta charset=\"utf-8\">\n"
                                 "<meta name=\"color-scheme\" content=\"light\">\n"));
    // The size is written with one decimal even when whole, so 16 becomes 16.0px.
    EXPECT_TRUE(contains(page, "body {\n  margin: 0; padding: 60px 28px 50vh; color: var(--text); background: var(--bg);\n"
                               "  font: 16.0px/1.65 Georgia, 'sv-gelasio', serif;\n"
                               "  -webkit-font-smoothing: antialiased; text-rendering: optimizeLegibility;\n}\n"));
    // The fragment runs from the end of one rule into the next, which also fixes their order.
    EXPECT_TRUE(contains(page, "#content { max-width: 700px; margin: 0 auto; }\nh1, h2, h3, h4, h5, h6 {"));
    EXPECT_TRUE(contains(page, "::-webkit-scrollbar { width: 8px;")) << "the page's own scroll bar, which never fades";
    EXPECT_TRUE(contains(page, "::selection { background: color-mix(in srgb, var(--accent) 25%, transparent); }\n"));
    EXPECT_TRUE(contains(page, "</style>\n<script>\n(function () {"));
    EXPECT_TRUE(page.ends_with("})();\n</script>\n</head><body><article id=\"content\"></article></body></html>"));
    // A fixed theme must not carry a media query, or the desktop's setting could change its
    // colours.
    EXPECT_FALSE(contains(page, "prefers-color-scheme"));
    EXPECT_TRUE(contains(PreviewTemplate::page(AppTheme::sepia, FontFamily::quattro, 17.5, 880.9),
                         "font: 17.5px/1.65 'sv-quattro', sans-serif;"));
    // The width is truncated, not rounded: 880.9 gives 880px, where rounding would give 881px.
    EXPECT_TRUE(contains(PreviewTemplate::page(AppTheme::sepia, FontFamily::quattro, 17.5, 880.9), "max-width: 880px;"));
}

TEST(PreviewTemplate, page_blurbsTakeTheEditorsColoursAndTheirLabels) {
    const std::string page = PreviewTemplate::page(AppTheme::paper, FontFamily::georgia, 18, 700);
    EXPECT_NE(page.find("aside.warning { --c: #E8A13A; }"), std::string::npos);
    EXPECT_NE(page.find("aside.information::before { content: \"Info\"; }"), std::string::npos);
    // Kinds without a colour of their own are skipped; for the others the lookup by CSS class must
    // give the same fixed colour as the table.
    for (const Markua::BlurbKind& kind : Markua::blurbKinds()) {
        if (kind.rgb) {
            EXPECT_EQ(Markua::colorForClass(kind.cssClass), StyleColor::fixed(*kind.rgb)) << kind.cssClass;
        }
    }
}

TEST(PreviewTemplate, themeCSS_systemFollowsTheDesktop) {
    EXPECT_EQ(PreviewTemplate::themeCSS(AppTheme::dark), ":root { " + ThemeColors::dark.css() + " }");
    // The light block has to come first. Both blocks use the same selector, so in a dark desktop
    // the later one wins.
    EXPECT_EQ(PreviewTemplate::themeCSS(AppTheme::system), ":root { " + ThemeColors::light.css() +
                                                               " }\n@media (prefers-color-scheme: dark) { :root { " +
                                                               ThemeColors::dark.css() + " } }");
    EXPECT_TRUE(contains(PreviewTemplate::page(AppTheme::system, FontFamily::quattro, 16, 700), "content=\"light dark\""));
}

TEST(PreviewTemplate, page_allowsOnlyItsOwnScript) {
    const std::string page = PreviewTemplate::page(AppTheme::light, FontFamily::lato, 16, 700);
    const size_t policy = page.find("Content-Security-Policy");
    ASSERT_NE(policy, std::string::npos);
    // A policy in a meta tag does not govern scripts that stand before it, so it must precede the
    // script.
    EXPECT_LT(policy, page.find("<script>"));
    // The script-src entry stops before the digest, so an edit to the script does not change this
    // list.
    for (const char* directive : {"default-src 'none'", "script-src 'sha256-", "connect-src 'none'", "frame-src 'none'",
                                  "img-src mdlocal: data: http: https:", "font-src mdlocal: data:"}) {
        EXPECT_TRUE(contains(page, directive)) << directive;
    }
    EXPECT_FALSE(contains(page, "unsafe-eval"));
    // Cuts the page from the policy's name to the next '>', so a match elsewhere in the page does
    // not count.
    EXPECT_FALSE(contains(page.substr(policy, page.find('>', policy) - policy), "script-src 'unsafe-inline'"));
}

} // namespace
} // namespace scrivlet
