/*
 * Checks literal search and replacement over UTF-16 text. search() stores its matches in the
 * engine, and next(), previous(), countText(), replace() and replaceAll() work from that stored
 * result, so each new search changes what they answer. Replacements come back as edits for the
 * caller to apply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/FindEngine.h"
#include "text/TextUnits.h"

namespace scrivlet {
namespace {

// Takes UTF-8 for readable cases, but the ranges returned count UTF-16 units: after an emoji and a
// space the next letter is at 3.
std::vector<TextRange> find(const char* text, const char* query, FindEngine::Options options = {}) {
    FindEngine engine;
    engine.search(TextUnits::fromUtf8(text), query, options);
    return engine.matches();
}

TEST(FindEngine, search_matchesLiterallyWithTheChosenOptions) {
    const FindEngine::Options anyCase;
    const FindEngine::Options exactCase{.matchCase = true, .wholeWords = false};
    const FindEngine::Options words{.matchCase = false, .wholeWords = true};
    // Matches have the length of the query, so "ß" equals "ẞ" but not "SS". Whole words limits
    // only queries that have word characters at their edges: "**" is found although it touches
    // "bold".
    const struct {
        const char* text;
        const char* query;
        FindEngine::Options options;
        std::vector<TextRange> matches;
    } cases[] = {
        {"The cat and the theme", "the", anyCase, {{0, 3}, {12, 3}, {16, 3}}},
        {"The cat and the theme", "the", exactCase, {{12, 3}, {16, 3}}},
        {"The cat and the theme", "the", words, {{0, 3}, {12, 3}}},
        {"the_end the-end", "the", words, {{8, 3}}},          // "_" joins words, "-" does not
        {"aaaa", "aa", anyCase, {{0, 2}, {2, 2}}},            // not overlapping
        {"a.b*c", ".b*", anyCase, {{1, 3}}},                  // literal, not a pattern
        {"**bold** and _it_", "**", words, {{0, 2}, {6, 2}}}, // hidden syntax is text too
        {"text", "", anyCase, {}},
        {"ab", "abc", anyCase, {}},
        // Greek and Cyrillic case, final sigma, and positions after characters outside the BMP.
        {"ΟΔΟΣ οδος οδοσ", "οδος", anyCase, {{0, 4}, {5, 4}, {10, 4}}},
        {"\U0001F600 ПРИВЕТ привет", "Привет", anyCase, {{3, 6}, {10, 6}}},
        {"\U0001F600 ПРИВЕТ привет", "Привет", exactCase, {}},
        {"Straße STRASSE straẞe", "STRASSE", anyCase, {{7, 7}}},
        {"Straße STRASSE straẞe", "straße", anyCase, {{0, 6}, {15, 6}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.text, c.query, c.options), c.matches) << c.text << " / " << c.query;
    }
}

TEST(FindEngine, search_findsLongQueriesInRepetitiveText) {
    const std::string query = std::string(40, 'a') + "B";
    // The query fills 1 to 41, a space is at 42, and 100 a's run from 43 to 142 before the "b" at
    // 143. Most starts in that run agree for 40 letters and then fail; the match has to start at
    // 143 - 40 = 103.
    const std::string text = "x" + query + " " + std::string(100, 'a') + "b";
    EXPECT_EQ(find(text.c_str(), query.c_str()), (std::vector<TextRange>{{1, 41}, {103, 41}}));
    EXPECT_EQ(find(text.c_str(), query.c_str(), {.matchCase = true, .wholeWords = false}),
              (std::vector<TextRange>{{1, 41}}));
}

TEST(FindEngine, nextAndPrevious_wrapAround) {
    FindEngine engine;
    engine.search(u"x ab ab x ab", "ab", {}); // matches at 2, 5, 10
    EXPECT_EQ(engine.next(0), 0u);
    EXPECT_EQ(engine.next(2), 0u); // at the position
    EXPECT_EQ(engine.next(3), 1u);
    EXPECT_EQ(engine.next(11), 0u); // past the last: wraps
    // Only matches that start before the position count, so the one at 10 is passed over here but
    // found from 11.
    EXPECT_EQ(engine.previous(10), 1u);
    EXPECT_EQ(engine.previous(11), 2u);
    EXPECT_EQ(engine.previous(2), 2u); // before the first: wraps
    engine.search(u"x", "ab", {});
    EXPECT_EQ(engine.next(0), std::nullopt);
    EXPECT_EQ(engine.previous(0), std::nullopt);
}

TEST(FindEngine, countText) {
    FindEngine engine;
    EXPECT_EQ(engine.countText(std::nullopt), "No matches");
    engine.search(u"a a a", "a", {});
    // The argument is an index from zero, while the text counts from one.
    EXPECT_EQ(engine.countText(1), "2 of 3");
    EXPECT_EQ(engine.countText(std::nullopt), "3 matches");
    engine.search(u"a", "a", {});
    EXPECT_EQ(engine.countText(std::nullopt), "1 match");
}

TEST(FindEngine, replaceAll_isOneEditOfTheSpanFromFirstToLastMatch) {
    const std::u16string text = u"keep Cat, \U0001F600cat; CAT keep";
    FindEngine engine;
    engine.search(text, "cat", {});
    EXPECT_EQ(engine.replace(1, "dog"), (TextEdit{{12, 3}, "dog"}));
    // The matches start at 5, 12 and 17, the last ending at 20, so the edit covers 15 units. The
    // text between them, emoji included, is copied unchanged into the replacement.
    EXPECT_EQ(engine.replaceAll(text, "döggy"), (TextEdit{{5, 15}, "döggy, \U0001F600döggy; döggy"}));
    EXPECT_EQ(engine.replaceAll(text, ""), (TextEdit{{5, 15}, ", \U0001F600; "}));
    engine.search(text, "horse", {});
    // The search for "horse" dropped the earlier matches, so there is no edit, rather than an
    // empty one.
    EXPECT_EQ(engine.replaceAll(text, "dog"), std::nullopt);
}

} // namespace
} // namespace scrivlet
