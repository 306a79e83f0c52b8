#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/IcuRegex.h"

// Markua syntax helpers shared by the preprocessor, the editor styler and the status bar.
namespace scrivlet::Markua {

using AttributeList = std::map<std::string, std::string>;

// A whole-line attribute list such as "{width: 60%}"; tested on the trimmed line.
const util::IcuRegex& attributeLine();
// A blurb prefix such as "A> "; group 1 is the letter. Tested on the untrimmed line.
const util::IcuRegex& blurbLine();
// How long the blurb prefix that starts `line` is, as blurbLine matches it ("A> " 3, "A>" 2);
// 0 when the line starts none. Without the pattern, for the hot path.
size_t blurbPrefixLength(std::string_view line);
// A writer's note such as "[TODO: …]".
const util::IcuRegex& placeholder();
// The text of the writer's-note pattern, which the renderer's decoration pass uses as well.
extern const char* const placeholderPattern;

// Parses one attribute list: keys lower-cased, the first occurrence of a key wins, "#x" is the id.
AttributeList parseAttributes(std::string_view text);

// Splits at commas outside double quotes; always returns at least one piece.
std::vector<std::string> splitTopLevel(std::string_view text);

// A width or height attribute's number, such as "60%" or "\"150\"": percent signs, blanks and
// double quotes around it are dropped, and the rest must be a decimal number (read without the
// user's locale). None otherwise.
std::optional<double> attributeNumber(std::string_view value);

// A kind of blurb: the letter of its prefix ("W> "), its class in the page ("warning"), the label
// the page shows above it, and its colour as 0xRRGGBB, for the kinds that have one of their own
// (the others take the theme's colours).
struct BlurbKind {
    char letter;
    std::string_view cssClass;
    std::string_view label;
    std::optional<uint32_t> rgb;
};

// A kind's own colour as CSS writes it ("#E8A13A"); none for the kinds without one.
std::optional<std::string> cssColor(const BlurbKind& kind);

// Every kind of blurb, the one table the editor's colours and the page's style sheet come from.
std::span<const BlurbKind> blurbKinds();

// The blurb class of a prefix letter ("A" → "aside"); unknown letters give "blurb".
std::string blurbClass(std::string_view prefix);

} // namespace scrivlet::Markua
