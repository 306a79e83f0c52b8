#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scrivlet {

// What choosing a slash command does to the text.
struct SlashAction {
    // Makes the current line start with `prefix`, replacing any block prefix it has; the empty
    // prefix turns the line into a plain paragraph.
    struct LinePrefix {
        std::string prefix;
    };
    // Inserts `text` at the caret; "$0" marks where the caret ends up and is not inserted.
    struct Snippet {
        std::string text;
    };
    // Inserts `text` as a block on lines of its own; "$0" marks the caret.
    struct Block {
        std::string text;
    };
    // Asks for an image file and inserts a reference to it; `leanpub` inserts the figure form
    // with attributes.
    struct Image {
        bool leanpub = false;
    };
    // Inserts the next free footnote reference and its definition.
    struct Footnote {};

    using Variant = std::variant<LinePrefix, Snippet, Block, Image, Footnote>;
};

// One entry of the slash menu. A plain value; the catalogue is a constant.
struct SlashCommand {
    std::string id;
    std::string title;
    std::string detail;
    // The row's icon: a symbolic icon name of the desktop's theme or of the application.
    std::string symbol;
    std::string section;
    // Extra words the query is matched against; stored in lower case.
    std::vector<std::string> keywords;
    SlashAction::Variant action;

    // The 29 commands in display order (also the tie-break of the ranking); the same list on
    // every call.
    static const std::vector<SlashCommand>& all();

    // How well the command matches the text typed after the slash: 0 (best) to 4, or none when
    // it must not be listed.
    std::optional<int> score(std::string_view query) const;

    // The commands to list for `query`: those that match, by score and then catalogue order (the
    // whole catalogue in order for an empty query).
    static std::vector<const SlashCommand*> ranked(std::string_view query);
};

} // namespace scrivlet
