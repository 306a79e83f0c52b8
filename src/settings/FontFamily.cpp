/*
 * Describes the selectable font families: their stored and shown names, the font faces behind
 * them, and the CSS that lets the preview use them. The PostScript names double as file names, so
 * `bundledFiles` builds on `postScriptNames`, and `fontFaceCSS` turns those files into rules. The
 * family names in these rules have to match the 'sv-' names in `fontStack`, or the page falls
 * through to the next font of the stack.
 */
#include "settings/FontFamily.h"

#include "settings/RawValue.h"

#include "settings/Resources.h"
#include "util/LocalAddress.h"

namespace scrivlet {

// Besides being stored, the strings of quattro, duo and lato become part of their CSS names: "duo"
// gives 'sv-duo'. Changing one means changing `fontStack` too.
std::string_view rawValue(FontFamily family) {
    switch (family) {
    case FontFamily::quattro: return "quattro";
    case FontFamily::duo: return "duo";
    case FontFamily::iaMono: return "iaMono";
    case FontFamily::mono: return "mono";
    case FontFamily::sans: return "sans";
    case FontFamily::lato: return "lato";
    case FontFamily::serif: return "serif";
    case FontFamily::charter: return "charter";
    case FontFamily::georgia: return "georgia";
    }
    return "quattro";
}

std::optional<FontFamily> fontFamilyFromRaw(std::string_view raw) { return fromRawValue(allFontFamilies, raw); }

std::string_view displayName(FontFamily family) {
    switch (family) {
    case FontFamily::quattro: return "Quattro";
    case FontFamily::duo: return "Duo";
    case FontFamily::iaMono: return "iA Mono";
    case FontFamily::mono: return "Monospace";
    case FontFamily::sans: return "System";
    case FontFamily::lato: return "Lato";
    case FontFamily::serif: return "Serif";
    case FontFamily::charter: return "Charter";
    case FontFamily::georgia: return "Georgia";
    }
    return "Quattro";
}

std::optional<PostScriptNames> postScriptNames(FontFamily family) {
    switch (family) {
    case FontFamily::quattro:
        return PostScriptNames{"iAWriterQuattroS-Regular", "iAWriterQuattroS-Bold", "iAWriterQuattroS-Italic",
                               "iAWriterQuattroS-BoldItalic"};
    case FontFamily::duo:
        return PostScriptNames{"iAWriterDuoS-Regular", "iAWriterDuoS-Bold", "iAWriterDuoS-Italic",
                               "iAWriterDuoS-BoldItalic"};
    case FontFamily::iaMono:
        return PostScriptNames{"iAWriterMonoS-Regular", "iAWriterMonoS-Bold", "iAWriterMonoS-Italic",
                               "iAWriterMonoS-BoldItalic"};
    case FontFamily::lato: return PostScriptNames{"Lato-Regular", "Lato-Bold", "Lato-Italic", "Lato-BoldItalic"};
    case FontFamily::charter:
        return PostScriptNames{"Charter-Roman", "Charter-Bold", "Charter-Italic", "Charter-BoldItalic"};
    case FontFamily::georgia: return PostScriptNames{"Georgia", "Georgia-Bold", "Georgia-Italic", "Georgia-BoldItalic"};
    // Mono, sans and serif have no fixed faces; their CSS stacks are the generic families.
    default: return std::nullopt;
    }
}

std::vector<BundledFontFile> bundledFiles(FontFamily family) {
    // These two have PostScript names but no packaged files, so without this check the names below
    // would point to files that are not part of the package.
    if (family == FontFamily::charter || family == FontFamily::georgia) {
        return {};
    }
    const auto names = postScriptNames(family);
    if (!names) {
        return {};
    }
    return {{names->regular, 400, false},
            {names->bold, 700, false},
            {names->italic, 400, true},
            {names->boldItalic, 700, true}};
}

std::optional<PostScriptNames> fallbackPostScriptNames(FontFamily family) {
    switch (family) {
    case FontFamily::charter:
        return PostScriptNames{"CharisSIL", "CharisSIL-Bold", "CharisSIL-Italic", "CharisSIL-BoldItalic"};
    case FontFamily::georgia:
        return PostScriptNames{"Gelasio-Regular", "Gelasio-Bold", "Gelasio-Italic", "Gelasio-BoldItalic"};
    default: return std::nullopt;
    }
}

std::vector<BundledFontFile> packagedFallbackFiles() {
    return {{"Gelasio-Regular", 400, false},
            {"Gelasio-Bold", 700, false},
            {"Gelasio-Italic", 400, true},
            {"Gelasio-BoldItalic", 700, true}};
}

// Duo does not count as monospaced, although its CSS stack ends in monospace.
bool isMonospaced(FontFamily family) { return family == FontFamily::mono || family == FontFamily::iaMono; }

std::string_view fontStack(FontFamily family) {
    switch (family) {
    case FontFamily::quattro: return "'sv-quattro', sans-serif";
    case FontFamily::duo: return "'sv-duo', monospace";
    case FontFamily::iaMono: return "'sv-iamono', monospace";
    case FontFamily::lato: return "'sv-lato', sans-serif";
    case FontFamily::mono: return "monospace";
    case FontFamily::sans: return "sans-serif";
    case FontFamily::serif: return "serif";
    case FontFamily::charter: return "Charter, 'Charis SIL', serif";
    case FontFamily::georgia: return "Georgia, 'sv-gelasio', serif";
    }
    return "serif";
}

std::string fontFaceCSS(const std::function<std::optional<std::string>(const std::string&)>& urlFor,
                        std::optional<FontFamily> only) {
    const auto fonts = fontsDirectory();
    if (!fonts) {
        return {};
    }
    std::string css;
    auto addRules = [&](const std::string& key, const std::vector<BundledFontFile>& files) {
        const std::string name = "'sv-" + key + "'";
        // The quotes belong to the searched name, so a key cannot match the beginning of a longer
        // one. For Georgia only 'sv-gelasio' is found, which leaves four rules; for Charter, whose
        // stack has no 'sv-' name, the result is empty.
        if (only && fontStack(*only).find(name) == std::string_view::npos) {
            return;
        }
        for (const BundledFontFile& file : files) {
            const auto url = urlFor(*fonts + "/" + std::string(file.file) + ".ttf");
            if (!url) {
                continue;
            }
            css += "@font-face { font-family: " + name + "; src: url('" + *url +
                   "'); font-weight: " + std::to_string(file.weight) +
                   "; font-style: " + (file.italic ? "italic" : "normal") + "; }\n";
        }
    };
    for (FontFamily family : allFontFamilies) {
        // The stack spells this name in lower case and the search above is case-sensitive, so the
        // raw value "iaMono" would not be found. Families without packaged files pass through here
        // and add nothing.
        addRules(family == FontFamily::iaMono ? "iamono" : std::string(rawValue(family)), bundledFiles(family));
    }
    addRules("gelasio", packagedFallbackFiles());
    return css;
}

std::string fontFaceCSS() {
    return fontFaceCSS([](const std::string& path) { return std::optional(LocalAddress::url(path)); });
}

} // namespace scrivlet
