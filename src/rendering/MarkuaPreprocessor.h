#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // Every footnote reference's id in the order of the text, and every definition's text by id.
    std::vector<std::string> footnoteReferences;
    std::map<std::string, std::string> footnoteDefinitions;
    // For each line (index 0 for line 1): whether the pass reads it and the lines after it as it
    // would from its initial state, as the first line of a text; the last entry is for an empty
    // line after the text.
    std::vector<bool> freshLines;
};

// Footnote numbers by id.
using FootnoteNumbers = std::unordered_map<std::string, int>;

// Pure; never fails. A part of a manuscript is read with the numbers its footnotes have in the
// whole (`numbers`); references to ids that are not among them are numbered after them.
Result process(std::string_view text, const FootnoteNumbers* numbers = nullptr);

// An HTML-safe id: letters, numbers, "-" and "_" kept, every other character becomes "-".
std::string htmlID(std::string_view text);

} // namespace scrivlet::MarkuaPreprocessor
