/*
 * Checks the slash command catalogue, how a query ranks it, and the rows and height of the list
 * made from the result. The catalogue is read through SlashCommand::all(); ranked() turns a query
 * into pointers to commands, best match first, and those pointers are what SlashMenuRows::setItems
 * takes. The last test sets the row model's keyboardNavAt and lastDelta by hand, so hovering and
 * scrolling are checked without a clock or a widget.
 */
#include <gtest/gtest.h>

#include <set>

#include "slash/SlashCommand.h"
#include "slash/SlashMenuRows.h"

namespace scrivlet {
namespace {

std::vector<std::string> idsFor(std::string_view query) {
    std::vector<std::string> ids;
    for (const SlashCommand* command : SlashCommand::ranked(query)) {
        ids.push_back(command->id);
    }
    return ids;
}

// The reference points into the catalogue, so it stays good after the return. An unknown id
// throws, which fails the test at once.
const SlashCommand& command(std::string_view id) {
    for (const SlashCommand& command : SlashCommand::all()) {
        if (command.id == id) {
            return command;
        }
    }
    throw std::runtime_error("no command " + std::string(id));
}

TEST(SlashCatalogue, twentyNineCommandsInFourSectionsInOrder) {
    const auto& all = SlashCommand::all();
    ASSERT_EQ(all.size(), 29u);
    EXPECT_EQ(&all, &SlashCommand::all());
    std::vector<std::string> sections;
    std::set<std::string> ids;
    for (const SlashCommand& command : all) {
        // A name is added when it differs from the one before, so a section split in two would
        // show up twice and fail the comparison below.
        if (sections.empty() || sections.back() != command.section) {
            sections.push_back(command.section);
        }
        ids.insert(command.id);
        EXPECT_TRUE(command.symbol.ends_with("-symbolic")) << command.id;
        for (const std::string& keyword : command.keywords) {
            EXPECT_EQ(keyword, [&] {
                std::string lower = keyword;
                for (char& c : lower) {
                    // The cast to unsigned char keeps tolower defined for bytes above 0x7f.
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                return lower;
            }()) << command.id;
        }
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"Basic", "Media", "Leanpub", "Review"}));
    // A set drops duplicates, so 29 entries mean that no two commands share an id.
    EXPECT_EQ(ids.size(), 29u);
    EXPECT_EQ(all.front().id, "text");
    EXPECT_EQ(all.back().id, "highlight");
    EXPECT_EQ(command("number").detail, "1, 2, 3\u2026");
    // "$0" marks where the caret goes once the text is inserted.
    EXPECT_EQ(std::get<SlashAction::Block>(command("code").action).text, "```$0\n\n```");
    EXPECT_EQ(std::get<SlashAction::Block>(command("table").action).text, "| $0 | Column |\n| --- | --- |\n|  |  |");
    EXPECT_TRUE(std::get<SlashAction::Image>(command("figure").action).leanpub);
    EXPECT_FALSE(std::get<SlashAction::Image>(command("image").action).leanpub);
    EXPECT_TRUE(std::holds_alternative<SlashAction::Footnote>(command("footnote").action));
    EXPECT_EQ(std::get<SlashAction::LinePrefix>(command("todo").action).prefix, "- [ ] ");
}

TEST(SlashScoring, worksQueriesAsRanked) {
    struct Case {
        std::string query;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        // Rank 0 titles, rank 1 keywords ("hr", "href", "hint", "homework"), rank 2 inside titles,
        // rank 3 inside keywords ("paragraph", "checkbox", "photo", "width").
        {"h",
         {"h1", "h2", "h3", "highlight", "divider", "link", "tip", "exercise", "sample", "ph-image", "ph-note", "text",
          "todo", "image", "figure"}},
        {"H1", {"h1"}},
        {"to do", {"todo", "ph-todo"}},
        {"w>", {"warning"}},
        {"zzz", {}},
        {"fenced", {}},
        {"quote", {"quote"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idsFor(c.query), c.ids) << c.query;
    }
    std::vector<std::string> all;
    for (const SlashCommand& command : SlashCommand::all()) {
        all.push_back(command.id);
    }
    EXPECT_EQ(idsFor(""), all);
}

TEST(SlashScoring, ranksFromTitlePrefixToFuzzy) {
    struct Case {
        std::string id;
        std::string query;
        std::optional<int> score;
    };
    // A lower score is a better match and nullopt is none; case is ignored. "hdg1" scores 4
    // because its characters occur in that order in "Heading 1", while "1gh" has them out of order
    // and fails.
    const std::vector<Case> cases = {
        {"h1", "", 0},          {"h1", "HEAD", 0},           {"h1", "H1", 1},
        {"divider", "h", 1},    {"sample", "h", 2},          {"todo", "h", 3},
        {"text", "h", 3},       {"todo", "to do", 4},        {"ph-todo", "to do", 4},
        {"h1", "hdg1", 4},      {"h1", "1gh", std::nullopt}, {"code", "fenced", std::nullopt},
        {"h1", "heading 1", 0}, {"warning", "w>", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command(c.id).score(c.query), c.score) << c.id << " / " << c.query;
    }
}

TEST(SlashMenuList, headingsAtEverySectionChangeAndHeightCappedByDistinctSections) {
    SlashMenuRows model;
    model.setItems(SlashCommand::ranked("h"));
    std::vector<std::string> headings;
    for (size_t i = 0; i < model.items().size(); ++i) {
        // Ranking mixes the sections, so the fifteen rows for "h" need eight headings although
        // they come from four sections.
        if (model.startsSection(i)) {
            headings.push_back(model.items()[i]->section);
        }
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Basic", "Review", "Basic", "Media", "Leanpub", "Review", "Basic", "Media"}));
    EXPECT_EQ(model.sectionCount(), 4);
    EXPECT_EQ(model.panelHeight(), 360);
    model.setItems(SlashCommand::ranked("w>"));
    // One row under one heading comes to 77, well below the 360 reached above.
    EXPECT_EQ(model.panelHeight(), 22 + 41 + 14);
}

TEST(SlashMenuList, hoverWaitsForTheKeyboardAndKeyMovesScrollTheRowIntoView) {
    SlashMenuRows model;
    model.setItems(SlashCommand::ranked(""));
    model.keyboardNavAt = 10.0;
    model.lastDelta = 1;
    model.setSelected(5);
    // 0.3 after the key the hover is ignored; at 0.5 it counts.
    model.hover(2, 10.3);
    EXPECT_EQ(model.selected(), 5) << "within the pause after a key, hover selects nothing";
    model.hover(2, 10.5);
    EXPECT_EQ(model.selected(), 2);
    EXPECT_EQ(model.lastDelta, 0) << "a hover never scrolls the list";

    model.lastDelta = 1;
    // Row at [400, 441) with [0, 300) visible: scrolled so its bottom is the bottom edge.
    EXPECT_EQ(model.scrollToSelected(400, 441, 0, 300), 141.0);
    // Above the view (wrapped to the top): to the top edge.
    EXPECT_EQ(model.scrollToSelected(6, 47, 141, 300), 6.0);
    EXPECT_EQ(model.scrollToSelected(100, 141, 0, 300), std::nullopt) << "fully visible";
    model.lastDelta = 0;
    // The same row and view as in the first call, but with no key move behind it.
    EXPECT_EQ(model.scrollToSelected(400, 441, 0, 300), std::nullopt) << "a new list or a hover";
}

} // namespace
} // namespace scrivlet
