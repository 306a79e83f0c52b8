/*
 * Reads a manuscript line by line and writes Markdown with the same number of lines, so a line
 * number means the same in both. Attribute lists, directives, blurb classes and footnotes go into
 * the Result instead, mostly under their line numbers, and a line taken out this way leaves an
 * empty one or a bare quote mark. Pass carries the open fence, block, footnote and blurb prefix
 * from line to line, and handle() tests them in a fixed order with the fence first. Footnotes are
 * listed at the end, once the references have claimed their numbers.
 */
#include "rendering/MarkuaPreprocessor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/UnicodeText.h"

namespace scrivlet::MarkuaPreprocessor {

namespace {

using util::IcuRegex;

// The blocks a "{name}" line opens and a "{/name}" line closes.
constexpr std::array<std::string_view, 3> blockNames = {"aside", "blurb", "blockquote"};

// Gives "(aside|blurb|blockquote)", so the patterns and mayOpenBlock() share one list of names.
std::string blockNamesPattern() {
    std::string names;
    for (std::string_view name : blockNames) {
        names += (names.empty() ? "" : "|") + std::string(name);
    }
    return "(" + names + ")";
}
// Group 1 is the name and group 2 the rest up to the brace: "{blurb, class: tip}" gives "blurb"
// and ", class: tip". The word boundary keeps "{asides}" from opening a block.
const IcuRegex& blockOpen() {
    static const std::string text = R"(^\{)" + blockNamesPattern() + R"(\b([^}]*)\}$)";
    static const IcuRegex pattern(text.c_str());
    return pattern;
}
const IcuRegex& blockClose() {
    static const std::string text = R"(^\{/)" + blockNamesPattern() + R"(\}$)";
    static const IcuRegex pattern(text.c_str());
    return pattern;
}
// Whether `line` may open a block: its name follows the brace (the pattern decides).
bool mayOpenBlock(std::string_view line) {
    return std::any_of(blockNames.begin(), blockNames.end(), [&](std::string_view name) {
        // The size test comes first because substr(1) throws on an empty line.
        return line.size() > name.size() && line.substr(1).starts_with(name);
    });
}
// Takes one or two carets; group 1 is the id without them, group 2 the text. "[^^a]: See" gives
// "a" and "See".
const IcuRegex& footnoteDef() {
    static const IcuRegex pattern(R"(^\[\^\^?([^\]\s]+)\]:[ \t]?(.*)$)");
    return pattern;
}
// The lookahead skips a label followed by a colon, which has the form of a definition.
const IcuRegex& footnoteRef() {
    static const IcuRegex pattern(R"(\[\^\^?([^\]\s]+)\](?!:))");
    return pattern;
}
const IcuRegex& spanAttributes() {
    static const IcuRegex pattern(R"(\]\{[^}\n]*\})");
    return pattern;
}

constexpr std::array<std::string_view, 4> directiveNames = {"pagebreak", "frontmatter", "mainmatter", "backmatter"};

bool isDirectiveName(std::string_view name) {
    for (std::string_view d : directiveNames) {
        if (d == name) {
            return true;
        }
    }
    return false;
}

// The state of one pass. Every handler appends exactly one line to `out`.
class Pass final {
public:
    Pass(std::string_view text, const FootnoteNumbers* numbers) : text_(text), knownNumbers_(numbers) {
        result_.markdown.reserve(text.size() + text.size() / 8);
    }

    // A text that ends in a line feed has a last, empty line, and an empty text has one line, so
    // handle() runs at least once.
    Result run() {
        size_t start = 0;
        int lineNo = 0;
        while (true) {
            const size_t newline = text_.find('\n', start);
            std::string_view line =
                text_.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
            ++lineNo;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            // Written before each line but the first, whether or not the handler appends anything,
            // which is what keeps the line count equal.
            if (lineNo > 1) {
                result_.markdown.push_back('\n');
            }
            // Asked before handle(), which changes the state. Line n has its answer at index n -
            // 1.
            result_.freshLines.push_back(readsAsFromStart(line));
            handle(line, lineNo);
            if (newline == std::string_view::npos) {
                break;
            }
            start = newline + 1;
        }
        // One entry more than there are lines, for the position behind the text. As an empty line
        // ends a footnote or blurb, only an open fence or block makes it false.
        result_.freshLines.push_back(readsAsFromStart(""));
        finishFootnotes();
        return std::move(result_);
    }

private:
    // Whether `line` and the lines after it read as they would from the initial state: a footnote
    // or a blurb reaches only the line after it, and an empty line ends either.
    bool readsAsFromStart(std::string_view line) const {
        return !fence_ && !blockClass_ && ((!currentFootnote_ && !lastPrefix_) || line.empty());
    }

    void append(std::string_view s) { result_.markdown.append(s); }

    // Fenced lines inside a block need the quote mark too, or the code would fall out of the
    // quote.
    void appendQuotedIfInBlock(std::string_view line) {
        if (blockClass_) {
            append("> ");
        }
        append(line);
    }

    void handle(std::string_view line, int lineNo) {
        const std::string_view trimmed = util::trimSpaces(line);
        // Every pattern below needs a particular first character; testing it first keeps
        // ordinary prose lines away from the regular expressions.
        const char first = trimmed.empty() ? '\0' : trimmed.front();

        // Tested before everything else, so braces, brackets and blurb prefixes in code stay as
        // written. Only the marker that opened the fence closes it: "~~~" is content within a
        // "```" fence.
        if (fence_) {
            if (trimmed.starts_with(*fence_)) {
                fence_.reset();
            }
            appendQuotedIfInBlock(line);
            return;
        }
        if (trimmed.starts_with("```") || trimmed.starts_with("~~~")) {
            fence_ = std::string(trimmed.substr(0, 3));
            appendQuotedIfInBlock(line);
            return;
        }
        if (first == '[' && trimmed.starts_with("[^")) {
            // Stands before the block test, so a definition inside a block is collected as well. A
            // second definition of an id replaces the first.
            if (auto m = footnoteDef().firstMatch(trimmed)) {
                const std::string id(m->group(trimmed, 1));
                footnoteDefs_[id] = std::string(m->group(trimmed, 2));
                currentFootnote_ = id;
                return;
            }
        }
        if (currentFootnote_) {
            // A line indented by four spaces or a tab continues the note, joined by one space:
            // "[^1]: one" and "    two" make "one two". Any other line ends the note and is then
            // handled in its own right.
            if (line.starts_with("    ") || line.starts_with("\t")) {
                std::string& footnoteText = footnoteDefs_[*currentFootnote_];
                footnoteText.push_back(' ');
                footnoteText.append(trimmed);
                return;
            }
            currentFootnote_.reset();
        }
        if (blockClass_) {
            // Any of the three closing names ends the block, since its class is remembered and not
            // the name that opened it.
            if (first == '{' && blockClose().firstMatch(trimmed)) {
                blockClass_.reset();
                return;
            }
            if (!blockStarted_) {
                result_.blurbClass[lineNo] = *blockClass_;
            }
            blockStarted_ = true;
            append("> ");
            // Footnote references are the one inline rewrite a block's lines get: without it the
            // note would be listed with a back link to a reference that was never made.
            appendWithReferences(line);
            return;
        }
        if (first == '{') {
            if (auto m = mayOpenBlock(trimmed) ? blockOpen().firstMatch(trimmed) : std::nullopt) {
                const std::string name(m->group(trimmed, 1));
                auto attributes = Markua::parseAttributes("{" + std::string(m->group(trimmed, 2)) + "}");
                // An explicit class wins over the block's name: "{aside, class: tip}" is a "tip",
                // a bare "{aside}" an "aside".
                if (auto found = attributes.find("class"); found != attributes.end()) {
                    blockClass_ = found->second;
                } else {
                    blockClass_ = name == "blockquote" ? "quote" : name;
                }
                // Still true from an earlier block, which would keep this one's class from being
                // recorded.
                blockStarted_ = false;
                return;
            }
            if (Markua::attributeLine().firstMatch(trimmed)) {
                recordAttributeLine(trimmed, lineNo);
                return;
            }
        }
        plainLine(line, lineNo);
    }

    void recordAttributeLine(std::string_view trimmed, int lineNo) {
        auto attributes = Markua::parseAttributes(trimmed);
        // Only a list with a single key can be a directive: "{pagebreak}" is one, while
        // "{pagebreak, class: x}" is stored as attributes.
        if (attributes.size() == 1 && isDirectiveName(attributes.begin()->first)) {
            result_.directives.push_back({lineNo, attributes.begin()->first});
        } else {
            result_.attributes[lineNo] = std::move(attributes);
        }
    }

    void appendWithReferences(std::string_view line) {
        if (line.find("[^") != std::string_view::npos) {
            append(rewriteFootnoteReferences(line));
        } else {
            append(line);
        }
    }

    void plainLine(std::string_view line, int lineNo) {
        std::optional<char> prefix;
        if (const size_t prefixLength = Markua::blurbPrefixLength(line)) {
            prefix = line.front();
            if (prefix != lastPrefix_) {
                result_.blurbClass[lineNo] = classForBlurbAt(lineNo, *prefix);
            }
            line.remove_prefix(prefixLength);
            // An attribute line inside a blurb belongs to the block below it, as it would
            // outside; the blurb goes on through an empty quote line.
            const std::string_view rest = util::trimSpaces(line);
            if (rest.starts_with('{') && Markua::attributeLine().firstMatch(rest)) {
                recordAttributeLine(rest, lineNo);
                append(">");
                lastPrefix_ = prefix;
                return;
            }
            // "A> Hi" becomes "> Hi". The buffers are members because `line` goes on as a view
            // into them until it is appended.
            lineBuffer_.assign("> ");
            lineBuffer_.append(line);
            line = lineBuffer_;
        }
        if (line.find("[^") != std::string_view::npos) {
            referenceBuffer_ = rewriteFootnoteReferences(line);
            line = referenceBuffer_;
        }
        if (line.find("]{") != std::string_view::npos) {
            // Drops the attributes and keeps the bracketed text: "[mot]{lang: fr}" becomes
            // "[mot]".
            append(spanAttributes().replaceAll(line, [](const IcuRegex::Match&, std::string& out) { out += "]"; }));
        } else {
            append(line);
        }
        // An ordinary line stores none here, so the next blurb counts as new even with the same
        // letter.
        lastPrefix_ = prefix;
    }

    std::string classForBlurbAt(int lineNo, char prefix) const {
        if (auto above = result_.attributes.find(lineNo - 1); above != result_.attributes.end()) {
            if (auto cls = above->second.find("class"); cls != above->second.end()) {
                return cls->second;
            }
        }
        return Markua::blurbClass(std::string_view(&prefix, 1));
    }

    std::string rewriteFootnoteReferences(std::string_view line) {
        return footnoteRef().replaceAll(line, [&](const IcuRegex::Match& m, std::string& out) {
            const std::string id(m.group(line, 1));
            // Repeated references are listed each time, in text order, though they share one
            // number.
            result_.footnoteReferences.push_back(id);
            // The anchor and the link target both use this form, so "a.b" appears as "a-b" in the
            // two of them.
            const std::string hid = htmlID(id);
            const std::string number = std::to_string(numberFor(id));
            out += "<sup class=\"fn\" id=\"fnref-";
            out += hid;
            out += "\"><a href=\"#fn-";
            out += hid;
            out += "\">";
            out += number;
            out += "</a></sup>";
        });
    }

    // Numbers handed in by the caller win, and their ids are not added to `footnoteOrder_`, so
    // finishFootnotes() does not list them.
    int numberFor(const std::string& id) {
        if (knownNumbers_) {
            if (auto known = knownNumbers_->find(id); known != knownNumbers_->end()) {
                return known->second;
            }
        }
        const size_t known = knownNumbers_ ? knownNumbers_->size() : 0;
        // New ids continue behind the known ones: with 3 known and 2 new so far, the next gets 6.
        // This stays free of clashes as long as the known numbers run from 1 without a gap.
        auto [it, inserted] = footnoteNumbers_.try_emplace(id, static_cast<int>(known + footnoteOrder_.size()) + 1);
        if (inserted) {
            footnoteOrder_.push_back(id);
        }
        return it->second;
    }

    void finishFootnotes() {
        // Definitions without a reference follow the referenced ones, in order of their ids.
        for (const auto& [id, text] : footnoteDefs_) {
            numberFor(id);
        }
        for (const std::string& id : footnoteOrder_) {
            auto def = footnoteDefs_.find(id);
            result_.footnotes.push_back(
                {id, footnoteNumbers_.at(id), def != footnoteDefs_.end() ? def->second : "*(missing footnote)*"});
        }
        // Moved last, because the loop above still reads the texts.
        result_.footnoteDefinitions = std::move(footnoteDefs_);
    }

    std::string_view text_;
    // Not owned, and null when the caller has no numbers; numbering then starts at 1.
    const FootnoteNumbers* knownNumbers_;
    Result result_;
    // The three characters that opened the fence; none outside one.
    std::optional<std::string> fence_;
    // Having a value is what marks the pass as being inside a block.
    std::optional<std::string> blockClass_;
    bool blockStarted_ = false;
    std::optional<std::string> currentFootnote_;
    std::optional<char> lastPrefix_;
    std::map<std::string, std::string> footnoteDefs_;
    std::unordered_map<std::string, int> footnoteNumbers_;
    // Ids in the order they were first numbered here, which is the order of the list.
    std::vector<std::string> footnoteOrder_;
    std::string lineBuffer_;
    std::string referenceBuffer_;
};

} // namespace

Result process(std::string_view text, const FootnoteNumbers* numbers) { return Pass(text, numbers).run(); }

std::string htmlID(std::string_view text) {
    std::string id;
    id.reserve(text.size());
    // Works on whole grapheme clusters, so a letter keeps its combining marks. Every other cluster
    // becomes one "-", without merging: "a, b" gives "a--b".
    util::forEachGrapheme(text, [&](std::string_view cluster, char32_t first) {
        if (util::isLetterOrNumber(first) || cluster == "-" || cluster == "_") {
            id.append(cluster);
        } else {
            id.push_back('-');
        }
    });
    return id;
}

} // namespace scrivlet::MarkuaPreprocessor
