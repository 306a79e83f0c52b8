/*
 * Reads a font's embedding permission straight from its bytes, and gathers the faces of a family
 * that an e-book may carry. `forBook` hands `fontFaceCSS` a callback that both collects a face's
 * bytes and returns its address in the book, so the rules and the font list come from the same
 * pass.
 */
#include "export/BookFonts.h"

#include <cstdint>
#include <optional>

#include "settings/Resources.h"
#include "util/PageMedia.h"
#include "util/Paths.h"

namespace scrivlet::BookFonts {

namespace {

uint32_t bigEndian(std::string_view bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

} // namespace

bool allowsEmbedding(std::string_view sfnt) {
    if (sfnt.size() < 12) {
        return false;
    }
    const uint32_t tables = bigEndian(sfnt, 4, 2);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * static_cast<size_t>(i);
        // A font cut short in its table directory is refused, since its permissions can't be
        // known.
        if (record + 16 > sfnt.size()) {
            return false;
        }
        if (sfnt.substr(record, 4) != "OS/2") {
            continue;
        }
        // The table's offset counts from the start of the font; fsType takes bytes 8 and 9 of the
        // table, so 10 must be there.
        const size_t table = bigEndian(sfnt, record + 8, 4);
        if (table + 10 > sfnt.size()) {
            return false;
        }
        const uint32_t fsType = bigEndian(sfnt, table + 8, 2);
        // 0x0006 passes because another permission bit is set beside the restricted one; 0x0002
        // alone is refused, and so is 0x0204.
        constexpr uint32_t restricted = 0x0002;
        constexpr uint32_t bitmapOnly = 0x0200;
        // Of several permission bits the least restrictive applies.
        return (fsType & bitmapOnly) == 0 && (fsType & 0x000E) != restricted;
    }
    return true;
}

Embedded forBook(FontFamily family, const std::string& folder) {
    Embedded embedded;
    const auto fonts = fontsDirectory();
    if (fonts) {
        embedded.css = fontFaceCSS(
            [&](const std::string& path) -> std::optional<std::string> {
                auto file = PageMedia::read(path, {*fonts}, {PageMedia::Kind::font});
                if (!file || !allowsEmbedding(file->bytes)) {
                    return std::nullopt;
                }
                std::string name(util::lastComponent(path));
                embedded.fonts.push_back({name, file->mimeType, std::move(file->bytes)});
                return folder + name;
            },
            family);
    }
    embedded.css += "body { font-family: " + std::string(fontStack(family)) + "; }\n";
    return embedded;
}

} // namespace scrivlet::BookFonts
