#pragma once

#include <optional>
#include <string_view>

// What a file's first bytes say it is, for the kinds of file a page shows or carries.
namespace scrivlet::FileSignature {

enum class Kind { picture, font, media };

struct Sniffed {
    Kind kind;
    // The exact type for pictures and fonts; empty for sound and video, whose containers may hold
    // either (the file's name tells which).
    std::string_view mimeType;
};

// Pictures: PNG, JPEG, GIF, WebP, SVG, BMP, TIFF. Fonts: TrueType, OpenType, font collections,
// WOFF, WOFF2. Sound and video: MP3, Ogg, WAV, FLAC, MP4/QuickTime, WebM/Matroska. None for
// anything else, however the file is named.
std::optional<Sniffed> sniff(std::string_view bytes);

} // namespace scrivlet::FileSignature
