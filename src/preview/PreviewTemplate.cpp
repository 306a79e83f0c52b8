#include "preview/PreviewTemplate.h"

#include <cmath>

#include <glib.h>

#include "appearance/ThemeColors.h"
#include "rendering/Escape.h"
#include "rendering/Markua.h"
#include "settings/Resources.h"
#include "util/Decimal.h"
#include "util/LocalAddress.h"

namespace scrivlet::PreviewTemplate {

namespace {

constexpr std::string_view pageScript =
#include "PageScript.inc"
    ;

// The element rules of every page (PageStyle.css, compiled in as a string); the colours, faces,
// font size and column come before them from the settings. The page draws its own scroll bar (the
// `::-webkit-scrollbar` rules), thin and always there: the engine's own fades in and out, drawing
// the page and the window on every frame for seconds after each change.
constexpr std::string_view styleTable =
#include "PageStyle.inc"
    ;

std::string_view colorScheme(AppTheme theme) {
    switch (theme) {
    case AppTheme::system: return "light dark";
    case AppTheme::dark: return "dark";
    default: return "light";
    }
}

// The base64 SHA-256 of the script, for the page's content security policy.
std::string scriptHash(std::string_view scriptBlock) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(scriptBlock.data()),
                      static_cast<gssize>(scriptBlock.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, length);
    std::string hash = std::string("'sha256-") + encoded + "'";
    g_free(encoded);
    return hash;
}

// Only the page's own script runs: raw HTML in a manuscript can show pictures but cannot run
// script, load other scripts, send requests or open frames.
std::string securityPolicy(std::string_view scriptBlock, std::string_view localScheme) {
    const std::string local(localScheme);
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src " +
           scriptHash(scriptBlock) + "; style-src 'unsafe-inline'; img-src " + local + " data: http: https:; media-src " +
           local + " data: http: https:; font-src " + local +
           " data:; connect-src 'none'; frame-src 'none'; object-src 'none'; form-action 'none'\">\n";
}

bool isTagNameEnd(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>'; }

// Whether `html` starts a meta tag: "<meta" in any letter case, then the end of the name or of
// the text.
bool opensMeta(std::string_view html) {
    if (html.size() < 5 || html[0] != '<') {
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (g_ascii_tolower(html[i + 1]) != "meta"[i]) {
            return false;
        }
    }
    return html.size() == 5 || isTagNameEnd(html[5]);
}

// Where the tag that starts at `at` ends, just past its ">": a quoted attribute value may hold
// ">". The end of the text when the tag never closes (a browser would take the text after it
// into the tag).
size_t tagEnd(std::string_view html, size_t at) {
    for (size_t i = at + 1; i < html.size();) {
        const char c = html[i++];
        if (c == '>') {
            return i;
        }
        if (c == '=') {
            while (i < html.size() && (html[i] == ' ' || html[i] == '\t' || html[i] == '\n' || html[i] == '\f')) {
                ++i;
            }
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const size_t close = html.find(html[i], i + 1);
                if (close == std::string_view::npos) {
                    return html.size();
                }
                i = close + 1;
            }
        }
    }
    return html.size();
}

// The manuscript's HTML without its meta tags. A page opened from a file has no host to refuse a
// navigation, and no content policy stops a "refresh" meta tag from sending the reader elsewhere;
// in the content a meta tag does nothing else. The escaping of the fragment makes every "<meta"
// in it a tag of the manuscript's own HTML.
std::string withoutMetaTags(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const size_t open = html.find('<', i);
        if (open == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, open - i));
        if (!opensMeta(html.substr(open, 6))) {
            out.push_back('<');
            i = open + 1;
            continue;
        }
        i = tagEnd(html, open);
        // What stood before the tag must not become a meta tag with what follows it ("<me" +
        // "<meta>" + "ta …"): such a start is dropped as well, as often as it forms.
        for (bool joined = true; joined;) {
            joined = false;
            const size_t lt = out.rfind('<');
            if (lt != std::string::npos && out.size() - lt <= 4) {
                const std::string candidate = out.substr(lt) + std::string(html.substr(i, 6));
                if (opensMeta(std::string_view(candidate).substr(0, 6))) {
                    out.resize(lt);
                    joined = true;
                }
            }
        }
    }
    return out;
}

// Each kind of blurb's label above it, and its colour where it has one of its own.
std::string blurbCSS() {
    std::string css;
    for (const Markua::BlurbKind& kind : Markua::blurbKinds()) {
        const std::string selector = "aside." + std::string(kind.cssClass);
        if (const auto color = Markua::cssColor(kind)) {
            css += selector + " { --c: " + *color + "; }\n";
        }
        if (!kind.label.empty()) {
            css += selector + "::before { content: \"" + std::string(kind.label) + "\"; }\n";
        }
    }
    return css;
}

// The page's style: colours, faces, the body's font and column, the element rules.
std::string pageStyle(AppTheme theme, FontFamily family, double fontSize, double width, std::string_view fontFaces) {
    std::string style;
    style += themeCSS(theme);
    style += "\n";
    style += fontFaces;
    style += "\nhtml { background: var(--bg); }\nbody {\n";
    style += "  margin: 0; padding: 60px 28px 50vh; color: var(--text); background: var(--bg);\n";
    style += "  font: " + util::shortestDecimal(fontSize) + "px/1.65 " + std::string(fontStack(family)) + ";\n";
    style += "  -webkit-font-smoothing: antialiased; text-rendering: optimizeLegibility;\n}\n";
    style +=
        "#content { max-width: " + std::to_string(static_cast<long long>(std::trunc(width))) + "px; margin: 0 auto; }\n";
    style += styleTable;
    style += blurbCSS();
    return style;
}

// The preview's own rules. A book's chapters other than the open one are laid out only when they
// come near the screen, each holding the place of its estimated height until then (the page
// script estimates it): a whole book laid out at once costs the web process hundreds of MB. A
// chapter the page script is bringing a link's target in from is laid out whole ("shown").
// A chapter's page shows only a stretch of its runs of blocks near the screen; the others
// ("far") take no part in it, and two spacers hold their place at the heights the page script
// gives them. On paper every run is shown whole.
constexpr std::string_view previewStyle =
    "section.chapter:not([data-open]):not(.shown) { content-visibility: auto; contain-intrinsic-size: auto 2000px; }\n"
    "@media screen {\n"
    "  #content > .run.far { display: none; }\n"
    "  #content::before { content: ''; display: block; height: var(--above, 0px); }\n"
    "  #content::after { content: ''; display: block; height: var(--below, 0px); }\n"
    "}\n";

std::string assemble(AppTheme theme, FontFamily family, double fontSize, double width, std::string_view fontFaces,
                     std::string_view localScheme, std::string_view content, std::string_view extraStyle = {}) {
    const std::string scriptBlock = "\n" + std::string(pageScript) + "\n";
    std::string page;
    page.reserve(8192 + fontFaces.size() + content.size());
    page += "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n<meta name=\"color-scheme\" content=\"";
    page += colorScheme(theme);
    page += "\">\n";
    page += securityPolicy(scriptBlock, localScheme);
    page += "<style>\n";
    page += pageStyle(theme, family, fontSize, width, fontFaces);
    page += extraStyle;
    page += "</style>\n<script>";
    page += scriptBlock;
    page += "</script>\n</head><body><article id=\"content\">";
    page += content;
    page += "</article></body></html>";
    return page;
}

// A book on paper (PrintStyle.css): the table of contents and each chapter start a page, the
// directives' page breaks are kept, the page is the paper's, without the screen's margins and
// colours.
constexpr std::string_view printStyle =
#include "PrintStyle.inc"
    ;

} // namespace

std::string themeCSS(AppTheme theme) {
    if (theme == AppTheme::system) {
        return ":root { " + ThemeColors::light.css() + " }\n@media (prefers-color-scheme: dark) { :root { " +
               ThemeColors::dark.css() + " } }";
    }
    return ":root { " + colorsOf(theme).css() + " }";
}

std::string page(AppTheme theme, FontFamily family, double fontSize, double width) {
    return assemble(theme, family, fontSize, width, fontFaceCSS(), "mdlocal:", "", previewStyle);
}

std::string standalonePage(AppTheme theme, FontFamily family, double fontSize, double width, std::string_view contentHTML) {
    // The fonts travel inside the page, and only the faces its family uses.
    const auto fontsFolder = fontsDirectory();
    const std::vector<std::string> folders = fontsFolder ? std::vector{*fontsFolder} : std::vector<std::string>{};
    const std::string fonts =
        fontFaceCSS([&](const std::string& path) { return LocalAddress::dataURL(path, folders); }, family);
    return assemble(theme, family, fontSize, width, fonts, "file:", withoutMetaTags(contentHTML));
}

std::string bookPage(const BookLook& look, std::string_view title, std::string_view language,
                     std::string_view contentHTML) {
    const auto fontsFolder = fontsDirectory();
    const std::vector<std::string> folders = fontsFolder ? std::vector{*fontsFolder} : std::vector<std::string>{};
    const std::string fonts =
        fontFaceCSS([&](const std::string& path) { return LocalAddress::dataURL(path, folders); }, look.family);
    std::string page;
    page.reserve(16384 + fonts.size() + contentHTML.size());
    page += "<!doctype html>\n<html lang=\"";
    appendEscaped(page, language);
    page += "\"><head><meta charset=\"utf-8\">\n<meta name=\"color-scheme\" content=\"";
    page += colorScheme(look.theme);
    page += "\">\n";
    // No script of any kind, whatever slipped into the content.
    page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'none'; "
            "style-src 'unsafe-inline'; img-src data:; font-src data:; form-action 'none'\">\n";
    page += "<title>";
    appendEscaped(page, title);
    page += "</title>\n<style>\n";
    page += pageStyle(look.theme, look.family, look.fontSize, look.width, fonts);
    page += printStyle;
    page += "</style>\n</head><body><article id=\"content\">";
    page += contentHTML;
    page += "</article></body></html>\n";
    return page;
}

} // namespace scrivlet::PreviewTemplate
