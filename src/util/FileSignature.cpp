/*
 * Recognises a file's type by comparing its first bytes with known signatures. sniff tries them in
 * a fixed order and returns at the first that fits; formats without a distinctive signature go to
 * helpers that look further into the header. Nothing is decoded, so a match speaks for the
 * beginning of the file only.
 */
#include "util/FileSignature.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace scrivlet::FileSignature {

namespace {

// The length is tested first because substr throws when it starts past the end; a file shorter
// than the signature just doesn't match.
bool startsWith(std::string_view bytes, std::string_view signature, size_t at = 0) {
    return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
}

// The caller makes sure that four bytes exist from `at`. Each goes through unsigned char, since a
// plain char of 0x80 or more may be negative and would set the higher bits too. The bytes 28 00 00
// 00 in hex give 40.
uint32_t littleEndian32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return value;
}

uint16_t bigEndian16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]));
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An SVG drawing: an XML prolog (declaration, comments, processing instructions, a doctype) and
// then the <svg> element, within the first few kilobytes.
bool isSvg(std::string_view bytes) {
    std::string_view text = bytes.substr(0, 4096);
    // A UTF-8 byte order mark may stand before the prolog.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // Drops one item from the front of the text if it begins with `opening`. The search for
    // `closing` starts after the opening, so "<!-->" doesn't close itself. An item that isn't
    // closed within the window uses up all the text, and the check then ends in false.
    auto skip = [&text](std::string_view opening, std::string_view closing) {
        if (!text.starts_with(opening)) {
            return false;
        }
        const size_t end = text.find(closing, opening.size());
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + closing.size());
        return true;
    };
    while (true) {
        while (!text.empty() && isXmlSpace(text.front())) {
            text.remove_prefix(1);
        }
        if (skip("<?", "?>") || skip("<!--", "-->")) {
            continue;
        }
        if (text.starts_with("<!DOCTYPE")) {
            // An internal subset in brackets may hold ">".
            const size_t bracket = text.find_first_of("[>");
            // In a doctype with an internal subset the "[" comes before the first ">", so the end
            // to look for is "]>". Without a subset the first ">" ends it.
            const bool subset = bracket != std::string_view::npos && text[bracket] == '[';
            if (!skip("<!DOCTYPE", subset ? "]>" : ">")) {
                return false;
            }
            continue;
        }
        break;
    }
    for (std::string_view name : {"<svg", "<svg:svg"}) {
        if (text.starts_with(name) && text.size() > name.size()) {
            const char next = text[name.size()];
            // The character after the name must end it, so an element such as "<svgfoo>" is not
            // taken for a drawing.
            if (isXmlSpace(next) || next == '>' || next == '/') {
                return true;
            }
        }
    }
    return false;
}

// A BMP file: "BM", then a DIB header of one of the sizes the format has known.
bool isBmp(std::string_view bytes) {
    // 18 bytes are the 14 of the file header and the 4 of the DIB header's size, read below.
    if (!startsWith(bytes, "BM") || bytes.size() < 18) {
        return false;
    }
    constexpr std::array<uint32_t, 7> headerSizes = {12, 40, 52, 56, 64, 108, 124};
    const uint32_t header = littleEndian32(bytes, 14);
    return std::find(headerSizes.begin(), headerSizes.end(), header) != headerSizes.end();
}

// An sfnt font (TrueType, OpenType): a version tag, then a table count that is not zero.
bool isSfnt(std::string_view bytes) { return bytes.size() >= 12 && bigEndian16(bytes, 4) > 0; }

bool isMp3(std::string_view bytes) {
    if (startsWith(bytes, "ID3")) {
        return true;
    }
    // A bare MPEG audio frame: eleven set sync bits, a defined version and layer.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF) {
        return false;
    }
    const auto second = static_cast<unsigned char>(bytes[1]);
    // For 0xFB the masks give 0xE0, 0x18 and 0x02, so it passes. 0xF1 fails because its layer bits
    // are zero.
    return (second & 0xE0) == 0xE0 && (second & 0x18) != 0x08 && (second & 0x06) != 0;
}

} // namespace

std::optional<Sniffed> sniff(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n"sv)) {
        return Sniffed{Kind::picture, "image/png"};
    }
    if (startsWith(bytes, "\xFF\xD8\xFF"sv)) {
        return Sniffed{Kind::picture, "image/jpeg"};
    }
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
        return Sniffed{Kind::picture, "image/gif"};
    }
    // RIFF is a container shared with WAV: bytes 4 to 7 hold a length, and the form name at 8
    // tells the two apart.
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) {
        return Sniffed{Kind::picture, "image/webp"};
    }
    // The sv suffix keeps the NUL in the signature; a plain literal would be cut off there.
    if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)) {
        return Sniffed{Kind::picture, "image/tiff"};
    }
    if (isBmp(bytes)) {
        return Sniffed{Kind::picture, "image/bmp"};
    }
    if (isSvg(bytes)) {
        return Sniffed{Kind::picture, "image/svg+xml"};
    }
    // Without sv the leading NUL would make this signature empty, and startsWith accepts an empty
    // one for any file.
    if ((startsWith(bytes, "\0\1\0\0"sv) || startsWith(bytes, "true")) && isSfnt(bytes)) {
        return Sniffed{Kind::font, "font/ttf"};
    }
    if (startsWith(bytes, "OTTO") && isSfnt(bytes)) {
        return Sniffed{Kind::font, "font/otf"};
    }
    if (startsWith(bytes, "ttcf")) {
        return Sniffed{Kind::font, "font/collection"};
    }
    if (startsWith(bytes, "wOFF")) {
        return Sniffed{Kind::font, "font/woff"};
    }
    if (startsWith(bytes, "wOF2")) {
        return Sniffed{Kind::font, "font/woff2"};
    }
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WAVE", 8)) {
        return Sniffed{Kind::media, ""};
    }
    if (startsWith(bytes, "OggS") || startsWith(bytes, "fLaC") || isMp3(bytes)) {
        return Sniffed{Kind::media, ""};
    }
    // MP4 and QuickTime files are made of boxes, each with a four-byte size before its name, hence
    // the offset of 4.
    for (std::string_view box : {"ftyp", "moov", "mdat", "wide"}) {
        if (startsWith(bytes, box, 4)) {
            return Sniffed{Kind::media, ""};
        }
    }
    // The EBML header, which Matroska and WebM share.
    if (startsWith(bytes, "\x1A\x45\xDF\xA3"sv)) {
        return Sniffed{Kind::media, ""};
    }
    return std::nullopt;
}

} // namespace scrivlet::FileSignature
