/*
 * Checks that a book's manifest is read line by line and written back with everything but the
 * edited line unchanged. Parsing gives each line a kind and a value, and edits address entries by
 * their position among the entries alone, not among all lines. Serializing must bring back the
 * byte order mark, the line ends, the comments and a missing final newline.
 */
#include <gtest/gtest.h>

#include <functional>

#include "book/BookManifest.h"

namespace scrivlet {
namespace {

using Kind = BookManifest::LineKind;

TEST(BookManifest, parse_classifiesEveryLineAsRealManuscriptsWriteThem) {
    // The byte order mark must not hide the comment on the first line, the spaces around
    // preface.md are trimmed from its value, and the last line counts although no line end follows
    // it.
    const BookManifest manifest = BookManifest::parse("\xEF\xBB\xBF%% the order of the book\r\n"
                                                      "{frontmatter}\r\n"
                                                      "  preface.md  \r\n"
                                                      "\r\n"
                                                      "{mainmatter}\r\n"
                                                      "part one/chapter 1.txt\r\n"
                                                      "{sample: true}\r\n"
                                                      "chapter2.markdown\r\n"
                                                      "{backmatter}\r\n"
                                                      "appendix.md");
    const std::vector<std::pair<Kind, std::string>> expected = {
        {Kind::comment, "%% the order of the book"},
        {Kind::directive, "{frontmatter}"},
        {Kind::entry, "preface.md"},
        {Kind::blank, ""},
        {Kind::directive, "{mainmatter}"},
        {Kind::entry, "part one/chapter 1.txt"},
        {Kind::unknown, "{sample: true}"},
        {Kind::entry, "chapter2.markdown"},
        {Kind::directive, "{backmatter}"},
        {Kind::entry, "appendix.md"},
    };
    // Guards the indexing below.
    ASSERT_EQ(manifest.lines().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(manifest.lines()[i].kind, expected[i].first) << i;
        EXPECT_EQ(manifest.lines()[i].value, expected[i].second) << i;
    }
    EXPECT_EQ(manifest.lines()[8].matter, Matter::back);
    EXPECT_EQ(manifest.entries(),
              (std::vector<std::string>{"preface.md", "part one/chapter 1.txt", "chapter2.markdown", "appendix.md"}));
}

TEST(BookManifest, editsChangeOnlyTheLinesTheyMove) {
    // CRLF line ends, a blank line, a directive and no final newline, so that each case shows
    // whether these survive.
    const std::string original = "\xEF\xBB\xBF%% comment\r\none.md\r\n\r\n{mainmatter}\r\ntwo.md\r\nthree.md";
    struct Case {
        const char* what;
        std::function<void(BookManifest&)> edit;
        std::string expected;
    };
    // A moved entry lands at its final position: moving 0 to 1 puts one.md right after two.md,
    // while the blank line and the directive stay put. Three entries make 2 the last valid target,
    // so 3 is refused and nothing changes. An entry inserted at 1 goes directly before two.md,
    // hence below {mainmatter}. Appending first ends the unfinished last line and then closes its
    // own, in the file's CRLF style.
    const Case cases[] = {
        {"nothing", [](BookManifest&) {}, original},
        {"last to first", [](BookManifest& m) { EXPECT_TRUE(m.moveEntry(2, 0)); },
         "\xEF\xBB\xBF%% comment\r\nthree.md\r\none.md\r\n\r\n{mainmatter}\r\ntwo.md"},
        {"first down one", [](BookManifest& m) { EXPECT_TRUE(m.moveEntry(0, 1)); },
         "\xEF\xBB\xBF%% comment\r\n\r\n{mainmatter}\r\ntwo.md\r\none.md\r\nthree.md"},
        {"out of range", [](BookManifest& m) { EXPECT_FALSE(m.moveEntry(0, 3)); }, original},
        {"added at the end", [](BookManifest& m) { m.addEntry("four.md"); },
         "\xEF\xBB\xBF%% comment\r\none.md\r\n\r\n{mainmatter}\r\ntwo.md\r\nthree.md\r\nfour.md\r\n"},
        {"added before the second", [](BookManifest& m) { m.addEntry("new.md", 1); },
         "\xEF\xBB\xBF%% comment\r\none.md\r\n\r\n{mainmatter}\r\nnew.md\r\ntwo.md\r\nthree.md"},
        {"removed", [](BookManifest& m) { EXPECT_TRUE(m.removeEntry(1)); },
         "\xEF\xBB\xBF%% comment\r\none.md\r\n\r\n{mainmatter}\r\nthree.md"},
    };
    for (const Case& c : cases) {
        BookManifest manifest = BookManifest::parse(original);
        c.edit(manifest);
        EXPECT_EQ(manifest.serialize(), c.expected) << c.what;
    }
    // With no line to copy the style from, a new file gets plain "\n" and no byte order mark.
    BookManifest empty = BookManifest::parse("");
    empty.addEntry("first.md");
    EXPECT_EQ(empty.serialize(), "first.md\n");
}

} // namespace
} // namespace scrivlet
