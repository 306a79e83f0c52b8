/*
 * Holds the fixed catalogue of slash commands and ranks it against the text typed after the slash.
 * Titles, keywords and query are split into user-perceived characters, and scoreOf() grades a
 * command from 0 to 4 or rejects it. ranked() runs that over tables built once, on first use, and
 * sorts what is left by score; score() does the same for a single command, splitting its words
 * anew. The catalogue and the split table share their indices, which is how a score finds its way
 * back to its command.
 */
#include "slash/SlashCommand.h"

#include <algorithm>

#include "util/UnicodeText.h"

namespace scrivlet {

namespace {

using Action = SlashAction;

// The order of the rows carries meaning: it is the order of the menu and decides between equal
// scores. Keywords must be written in lower case, because they are compared as they stand with a
// lower-cased query; a capital letter in one could not be matched.
std::vector<SlashCommand> makeCatalogue() {
    // In the code row the caret marker directly follows the opening fence, so the caret lands on
    // the fence's own line, where a language name can be typed.
    const std::string fence = "```";
    // The catalogue reads as a table, a command a row.
    // clang-format off
    return {
        {"text", "Text", "Plain paragraph", "format-justify-left-symbolic", "Basic", {"paragraph", "plain", "p"},
         Action::LinePrefix{""}},
        {"h1", "Heading 1", "Chapter title", "scrivlet-heading-1-symbolic", "Basic", {"h1", "title", "#"},
         Action::LinePrefix{"# "}},
        {"h2", "Heading 2", "Section", "scrivlet-heading-2-symbolic", "Basic", {"h2", "section", "##"},
         Action::LinePrefix{"## "}},
        {"h3", "Heading 3", "Subsection", "scrivlet-heading-3-symbolic", "Basic", {"h3", "subsection", "###"},
         Action::LinePrefix{"### "}},
        {"bullet", "Bulleted list", "Simple bullet list", "view-list-bullet-symbolic", "Basic",
         {"ul", "list", "bullet", "-"}, Action::LinePrefix{"- "}},
        {"number", "Numbered list", "1, 2, 3\u2026", "view-list-ordered-symbolic", "Basic",
         {"ol", "list", "number", "1."}, Action::LinePrefix{"1. "}},
        {"todo", "To-do", "Checkbox item", "checkbox-checked-symbolic", "Basic", {"task", "checkbox", "todo", "[]"},
         Action::LinePrefix{"- [ ] "}},
        {"quote", "Quote", "Blockquote", "scrivlet-quote-symbolic", "Basic", {"blockquote", ">"},
         Action::LinePrefix{"> "}},
        {"code", "Code block", "Fenced code", "scrivlet-code-symbolic", "Basic", {"code", "fence", fence, "snippet"},
         Action::Block{fence + "$0\n\n" + fence}},
        {"divider", "Divider", "Horizontal rule / scene break", "scrivlet-divider-symbolic", "Basic",
         {"hr", "rule", "line", "---", "scene"}, Action::Block{"---\n$0"}},
        {"table", "Table", "2-column table", "x-office-spreadsheet-symbolic", "Basic", {"table", "grid"},
         Action::Block{"| $0 | Column |\n| --- | --- |\n|  |  |"}},
        {"image", "Image", "Pick an image file", "image-x-generic-symbolic", "Media",
         {"image", "picture", "photo", "img", "figure"}, Action::Image{false}},
        {"figure", "Figure (Leanpub)", "Image with width & caption", "insert-image-symbolic", "Media",
         {"figure", "caption", "width", "leanpub", "image"}, Action::Image{true}},
        {"link", "Link", "[text](url)", "scrivlet-link-symbolic", "Media", {"url", "href", "link"},
         Action::Snippet{"[$0](https://)"}},
        {"footnote", "Footnote", "Numbered note at chapter end", "scrivlet-footnote-symbolic", "Media",
         {"footnote", "note", "reference", "cite", "source"}, Action::Footnote{}},
        {"warning", "Warning", "W> blurb", "dialog-warning-symbolic", "Leanpub", {"warning", "caution", "w>"},
         Action::LinePrefix{"W> "}},
        {"tip", "Tip", "T> blurb", "scrivlet-tip-symbolic", "Leanpub", {"tip", "hint", "t>"},
         Action::LinePrefix{"T> "}},
        {"info", "Information", "I> blurb", "dialog-information-symbolic", "Leanpub",
         {"info", "information", "note", "i>"}, Action::LinePrefix{"I> "}},
        {"aside", "Aside", "A> sidebar", "sidebar-show-right-symbolic", "Leanpub", {"aside", "sidebar", "a>"},
         Action::LinePrefix{"A> "}},
        {"error", "Error", "E> blurb", "dialog-error-symbolic", "Leanpub", {"error", "mistake", "e>"},
         Action::LinePrefix{"E> "}},
        {"question", "Question", "Q> blurb", "dialog-question-symbolic", "Leanpub", {"question", "q>"},
         Action::LinePrefix{"Q> "}},
        {"exercise", "Exercise", "X> blurb", "document-edit-symbolic", "Leanpub", {"exercise", "homework", "x>"},
         Action::LinePrefix{"X> "}},
        {"discussion", "Discussion", "D> blurb", "scrivlet-discussion-symbolic", "Leanpub", {"discussion", "d>"},
         Action::LinePrefix{"D> "}},
        {"pagebreak", "Page break", "{pagebreak}", "document-new-symbolic", "Leanpub", {"pagebreak", "page", "break"},
         Action::Block{"{pagebreak}\n$0"}},
        {"sample", "Sample chapter", "{sample: true} above heading", "view-reveal-symbolic", "Leanpub",
         {"sample", "free", "preview"}, Action::Block{"{sample: true}\n# $0"}},
        {"ph-image", "Image placeholder", "[IMAGE: \u2026]", "image-missing-symbolic", "Review",
         {"placeholder", "image", "todo"}, Action::Snippet{"[IMAGE: $0]"}},
        {"ph-note", "Author note", "[ORVANEL: \u2026]", "user-info-symbolic", "Review",
         {"note", "confirm", "orvanel", "todo", "check"}, Action::Snippet{"[ORVANEL: $0]"}},
        {"ph-todo", "TODO", "[TODO: \u2026]", "emblem-ok-symbolic", "Review", {"todo", "fixme", "later"},
         Action::Snippet{"[TODO: $0]"}},
        {"highlight", "Highlight", "==marked text==", "scrivlet-highlight-symbolic", "Review",
         {"highlight", "mark", "=="}, Action::Snippet{"==$0=="}},
    };
    // clang-format on
}

// Text as user-perceived characters, compared one by one.
using Characters = std::vector<std::string>;

// Splitting by grapheme keeps a letter from matching part of a composed one: "e" is not found in
// an "e" followed by a combining accent.
Characters characters(std::string_view text) {
    Characters result;
    util::forEachGrapheme(text, [&](std::string_view grapheme, char32_t) { result.emplace_back(grapheme); });
    return result;
}

bool startsWith(const Characters& text, const Characters& prefix) {
    // The size test has to come first: std::equal reads as many elements from `text` as `prefix`
    // holds.
    return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

bool contains(const Characters& text, const Characters& part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end()) != text.end();
}

// What the query is compared with: the lower-cased title and the keywords, as characters.
struct Searchable {
    Characters title;
    std::vector<Characters> keywords;
};

// The catalogue's, split once for the whole run.
const std::vector<Searchable>& searchables() {
    // Built on the first call, in catalogue order: ranked() pairs entry i here with all()[i], so
    // no command may be skipped or moved.
    static const std::vector<Searchable> table = [] {
        std::vector<Searchable> result;
        for (const SlashCommand& command : SlashCommand::all()) {
            Searchable entry{characters(util::lowercased(command.title)), {}};
            for (const std::string& keyword : command.keywords) {
                entry.keywords.push_back(characters(keyword));
            }
            result.push_back(std::move(entry));
        }
        return result;
    }();
    return table;
}

// The tests run from the strongest match to the weakest, and the first that holds decides. For
// "Bulleted list", "bul" begins the title (0), "ul" begins a keyword (1), "ist" lies inside the
// title (2) and "bl" only has its letters there in order (4). "ictu" gets 3 from "Image", through
// its keyword "picture".
std::optional<int> scoreOf(const Searchable& command, const Characters& query) {
    // With every command at 0, the ranking leaves the catalogue whole and in its own order.
    if (query.empty()) {
        return 0;
    }
    if (startsWith(command.title, query)) {
        return 0;
    }
    // Takes the comparison as a parameter, as the keywords are gone through twice: for a beginning
    // before the title is searched inside, and for any position after it.
    auto anyKeyword = [&](bool (*test)(const Characters&, const Characters&)) {
        return std::any_of(command.keywords.begin(), command.keywords.end(),
                           [&](const Characters& keyword) { return test(keyword, query); });
    };
    if (anyKeyword(startsWith)) {
        return 1;
    }
    if (contains(command.title, query)) {
        return 2;
    }
    if (anyKeyword(contains)) {
        return 3;
    }
    // The query's characters, spaces skipped, in the title's order with anything between them.
    auto at = command.title.begin();
    // A query of nothing but spaces gets through this loop and scores 4.
    for (const std::string& character : query) {
        if (character == " ") {
            continue;
        }
        at = std::find(at, command.title.end(), character);
        if (at == command.title.end()) {
            return std::nullopt;
        }
        // Steps past the character just found, so that a repeated one needs a second occurrence:
        // "tt" does not match "tip".
        ++at;
    }
    return 4;
}

} // namespace

const std::vector<SlashCommand>& SlashCommand::all() {
    // Created once and never changed afterwards, so the pointers that ranked() hands out stay
    // valid and can be compared to tell whether two results are the same.
    static const std::vector<SlashCommand> catalogue = makeCatalogue();
    return catalogue;
}

// Splits the command's own title and keywords on each call, so it also works for a command that is
// not in the catalogue; ranked() uses the table split beforehand.
std::optional<int> SlashCommand::score(std::string_view query) const {
    Searchable own{characters(util::lowercased(title)), {}};
    for (const std::string& keyword : keywords) {
        own.keywords.push_back(characters(keyword));
    }
    return scoreOf(own, characters(util::lowercased(query)));
}

std::vector<const SlashCommand*> SlashCommand::ranked(std::string_view query) {
    const Characters q = characters(util::lowercased(query));
    struct Scored {
        int score;
        size_t index;
    };
    std::vector<Scored> kept;
    for (size_t i = 0; i < all().size(); ++i) {
        // The condition asks whether there is a score, not whether it differs from zero: 0 is the
        // best match and must be kept.
        if (const auto s = scoreOf(searchables()[i], q)) {
            kept.push_back({*s, i});
        }
    }
    // `kept` is filled in catalogue order, and the stable sort preserves that order among equal
    // scores; std::sort would not promise it.
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
    std::vector<const SlashCommand*> result;
    result.reserve(kept.size());
    for (const Scored& entry : kept) {
        result.push_back(&all()[entry.index]);
    }
    return result;
}

} // namespace scrivlet
