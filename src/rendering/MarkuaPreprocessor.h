#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rendering/Markua.h"

// Rewrites a Markua manuscript into plain CommonMark, line for line, and collects the Markua
// information the HTML walker needs into side tables keyed by 1-based line number.
namespace scrivlet::MarkuaPreprocessor {

struct Directive {
    int line = 0;
    std::string name;
    bool operator==(const Directive&) const = default;
};

struct Footnote {
    std::string id;
    int number = 0;
    std::string text;
    bool operator==(const Footnote&) const = default;
};

struct Result {
    // The rewritten text; always as many lines as the input.
    std::string markdown;
    std::map<int, Markua::AttributeList> attributes;
    std::map<int, std::string> blurbClass;
    std::vector<Directive> directives;
    std::vector<Footnote> footnotes;
};

// Pure; never fails.
Result process(std::string_view text);

// An HTML-safe id: letters, numbers, "-" and "_" kept, every other character becomes "-".
std::string htmlID(std::string_view text);

} // namespace scrivlet::MarkuaPreprocessor
