#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include "text/TextStyle.h"

// A line's style read back as text, so that tests can state whole lines in one string.
namespace scrivlet::test {

inline std::string fontName(FontRole font) {
    static const char* const names[] = {"", "H1", "H2", "H3", "H4", "H5", "H6", "CODE", "ATTR", "QUOTE", "PLAIN"};
    return names[static_cast<int>(font)];
}

inline std::string colorName(const StyleColor& color) {
    if (color.kind == StyleColor::Kind::none) {
        return "none";
    }
    if (color.kind == StyleColor::Kind::fixed) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", color.rgb);
        return hex;
    }
    switch (color.field) {
    case ColorField::text: return "text";
    case ColorField::heading: return "heading";
    case ColorField::syntax: return "syntax";
    case ColorField::marker: return "marker";
    case ColorField::accent: return "accent";
    case ColorField::link: return "link";
    case ColorField::codeBackground: return "codeBackground";
    case ColorField::codeText: return "codeText";
    case ColorField::quote: return "quote";
    case ColorField::placeholder: return "placeholder";
    case ColorField::highlight: return "highlight";
    default: return "other";
    }
}

// The attributes of a run that differ from the base: font (upper case), traits (+b, +i, +bi),
// foreground, background (bg:), link underline (u), strikethrough (s), hidden.
inline std::string attributes(const CharStyle& style) {
    std::vector<std::string> parts;
    if (style.font != FontRole::body) {
        parts.push_back(fontName(style.font));
    }
    if (style.traits != noTraits) {
        parts.push_back(std::string("+") + ((style.traits & boldTrait) ? "b" : "") +
                        ((style.traits & italicTrait) ? "i" : ""));
    }
    if (!(style.foreground == StyleColor::of(ColorField::text))) {
        parts.push_back(colorName(style.foreground));
    }
    if (style.background.kind != StyleColor::Kind::none) {
        parts.push_back("bg:" + colorName(style.background));
    }
    if (style.linkUnderline) {
        parts.push_back("u");
    }
    if (style.strikethrough) {
        parts.push_back("s");
    }
    if (style.hidden) {
        parts.push_back("hidden");
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : " ") + part;
    }
    return joined;
}

// A line's runs as `"text"{attributes}` separated by blanks. Also checks that the runs cover the
// line in order without gaps and that neighbours differ.
inline std::string describe(std::string_view text, const LineStyle& style) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    int64_t next = 0;
    for (size_t i = 0; i < style.runs.size(); ++i) {
        const StyleRun& run = style.runs[i];
        EXPECT_EQ(run.location, next) << "gap or overlap before run " << i;
        EXPECT_GT(run.length, 0);
        if (i > 0) {
            EXPECT_NE(run.style, style.runs[i - 1].style) << "run " << i << " equals its neighbour";
        }
        std::string segment;
        units.tempSubString(static_cast<int32_t>(run.location), static_cast<int32_t>(run.length)).toUTF8String(segment);
        const std::string attrs = attributes(run.style);
        out += (out.empty() ? "" : " ") + ("\"" + segment + "\"") + (attrs.empty() ? "" : "{" + attrs + "}");
        next = run.location + run.length;
    }
    EXPECT_EQ(next, units.length()) << "the runs do not reach the line's end";
    return out;
}

} // namespace scrivlet::test
