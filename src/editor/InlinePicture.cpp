/*
 * Recognises a line that consists of one Markdown image, unescapes its path and works out how
 * large the picture is drawn. The pattern's second group, still with any angle brackets, is the
 * form the unescaping expects. The fraction read from an attribute line above the image feeds the
 * size calculation, where 0 means the natural width.
 */
#include "editor/InlinePicture.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "rendering/Markua.h"
#include "util/UnicodeText.h"

namespace scrivlet::InlinePicture {

namespace {

constexpr double maxHeight = 460;

} // namespace

const util::IcuRegex& imageLine() {
    // The alternative text may hold escaped brackets; the source is bare, or in angle brackets
    // when it holds spaces or parentheses (with "\<", "\>" and "\\" escaped).
    static const util::IcuRegex pattern(
        R"(^[ \t]*!\[((?:\\.|[^\]\\])*)\]\((<(?:\\.|[^>\\\n])*>|[^)<\s]+)(?:[ \t]+"[^"]*")?\)[ \t]*$)");
    return pattern;
}

std::string source(std::string_view written) {
    if (written.size() < 2 || written.front() != '<' || written.back() != '>') {
        return std::string(written);
    }
    std::string path;
    for (size_t i = 1; i + 1 < written.size(); ++i) {
        // A backslash is dropped only before ASCII punctuation inside the brackets, so `<a\>b>`
        // gives `a>b` while `<a\b>` keeps its backslash.
        if (written[i] == '\\' && i + 2 < written.size() && std::ispunct(static_cast<unsigned char>(written[i + 1]))) {
            ++i;
        }
        path += written[i];
    }
    return path;
}

bool mayShowPicture(std::string_view line) { return util::trimSpaces(line).starts_with("!["); }

Size displaySize(Size natural, double maxWidth, double widthFraction) {
    double w = natural.width;
    double h = natural.height;
    if (w <= 0 || h <= 0) {
        return {};
    }
    if (widthFraction > 0) {
        const double target = std::min(widthFraction, 1.0) * maxWidth;
        h = h * target / w;
        w = target;
    }
    if (w > maxWidth) {
        h = h * maxWidth / w;
        w = maxWidth;
    }
    // The height cap comes last and may narrow the picture below the requested width: 1000 by 800
    // in a column of 600 becomes 600 by 480, then 575 by 460.
    if (h > maxHeight) {
        w = w * maxHeight / h;
        h = maxHeight;
    }
    return {static_cast<int>(std::floor(w)), static_cast<int>(std::floor(h))};
}

double attributeWidth(const StyledTextStorage& storage, int64_t line) {
    // Two tries let one blank line stand between the attributes and the image.
    for (int tries = 0; tries < 2 && line > 0; ++tries) {
        --line;
        const std::string text = storage.lineText(line);
        const std::string_view trimmed = util::trimSpaces(text);
        if (trimmed.empty()) {
            continue;
        }
        if (!trimmed.starts_with('{') || !trimmed.ends_with('}')) {
            return 0;
        }
        const auto attributes = Markua::parseAttributes(trimmed);
        const auto width = attributes.find("width");
        if (width == attributes.end()) {
            return 0;
        }
        const auto number = Markua::attributeNumber(width->second);
        // The number is a percentage: 50 gives 0.5, and 250 is capped to 1.
        return number && *number > 0 ? std::min(*number, 100.0) / 100 : 0;
    }
    return 0;
}

} // namespace scrivlet::InlinePicture
