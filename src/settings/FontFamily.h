#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// The font families of editor and preview, in menu order. The raw value is what the
// "fontFamily" setting stores.
enum class FontFamily { quattro, duo, iaMono, mono, sans, lato, serif, charter, georgia };

inline constexpr std::array<FontFamily, 9> allFontFamilies = {
    FontFamily::quattro, FontFamily::duo,   FontFamily::iaMono,  FontFamily::mono,   FontFamily::sans,
    FontFamily::lato,    FontFamily::serif, FontFamily::charter, FontFamily::georgia};

// The families the status bar offers as one-click items.
inline constexpr std::array<FontFamily, 6> quickPickFamilies = {
    FontFamily::quattro, FontFamily::duo, FontFamily::mono, FontFamily::lato, FontFamily::serif, FontFamily::charter};

struct PostScriptNames {
    std::string_view regular;
    std::string_view bold;
    std::string_view italic;
    std::string_view boldItalic;
};

struct BundledFontFile {
    std::string_view file; // the PostScript name; on disk with ".ttf"
    int weight;
    bool italic;
};

std::string_view rawValue(FontFamily family);
std::optional<FontFamily> fontFamilyFromRaw(std::string_view raw);
std::string_view displayName(FontFamily family);
std::optional<PostScriptNames> postScriptNames(FontFamily family);
std::vector<BundledFontFile> bundledFiles(FontFamily family);
// The faces that stand in when the family's own are not installed: free fonts drawn for the same
// purpose with close metrics, so the text keeps its colour and length. Charter falls back to
// Charis SIL (derived from Charter; Debian's fonts-sil-charis), Georgia to the packaged Gelasio
// (metric-compatible with Georgia). None for the other families.
std::optional<PostScriptNames> fallbackPostScriptNames(FontFamily family);
// The packaged files of the stand-in faces, in the order of `bundledFiles`; the preview names
// them 'sv-gelasio'.
std::vector<BundledFontFile> packagedFallbackFiles();
bool isMonospaced(FontFamily family);

// The CSS font stack of the preview page for the family.
std::string_view fontStack(FontFamily family);

// "@font-face" rules for every packaged font file (the families' own, then the stand-ins), one per line; each file's
// address is made by `urlFor` from its absolute path (a file it gives none for is left out). With `only`, just the faces
// that family's font stack names. Empty when there is no resources folder.
std::string fontFaceCSS(const std::function<std::optional<std::string>(const std::string&)>& urlFor,
                        std::optional<FontFamily> only = std::nullopt);
// The same, with the preview's mdlocal addresses.
std::string fontFaceCSS();

} // namespace scrivlet
