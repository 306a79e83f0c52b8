#include <gtest/gtest.h>

#include "rendering/MarkuaPreprocessor.h"

namespace scrivlet {
namespace {

using MarkuaPreprocessor::process;

size_t lineCount(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

TEST(MarkuaPreprocessor, process_anyInput_keepsLineCount) {
    for (std::string_view text : {"", "a", "a\n", "a\r\nb", "{aside}\nx\n{/aside}\n", "[^1]: a\n    b\n\nc[^1]",
                                  "```\n{pagebreak}\n", "A> x\nW> y\n{class: tip}\nB> z", "\n\n\n"}) {
        EXPECT_EQ(lineCount(process(text).markdown), lineCount(text)) << text;
    }
    EXPECT_EQ(process("a\r\nb").markdown, "a\nb");
}

TEST(MarkuaPreprocessor, process_blocks_quoteLinesAndRecordClassOnFirstContentLine) {
    // The quoted lines are examples in examples/preprocess.md.
    struct Case {
        std::string text;
        std::map<int, std::string> classes;
    };
    const Case cases[] = {
        {"{aside}\nSome text\n{/aside}", {{2, "aside"}}},
        {"{blurb, class: warning}\nx\n{/blurb}", {{2, "warning"}}},
        {"{blockquote}\nx", {{2, "quote"}}},
        // A fence right after the opening is quoted but does not take the class.
        {"{aside}\n```\ncode\n```\nafter\n{/aside}", {{5, "aside"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(process(c.text).blurbClass, c.classes) << c.text;
    }
}

TEST(MarkuaPreprocessor, process_blurbPrefixes_startNewBlurbOnlyWhenLetterChanges) {
    auto r = process("A> Note this\nA> more\nW> Careful");
    EXPECT_EQ(r.blurbClass, (std::map<int, std::string>{{1, "aside"}, {3, "warning"}}));

    r = process("{class: tip}\nA> x");
    EXPECT_EQ(r.blurbClass, (std::map<int, std::string>{{2, "tip"}}));
    EXPECT_EQ(r.attributes.at(1).at("class"), "tip");

    // A footnote definition between two lines of a run does not reset the prefix.
    r = process("A> x\n[^n]: note\nA> y");
    EXPECT_EQ(r.blurbClass, (std::map<int, std::string>{{1, "aside"}}));

    // A plain line does.
    r = process("A> x\ntext\nA> y");
    EXPECT_EQ(r.blurbClass, (std::map<int, std::string>{{1, "aside"}, {3, "aside"}}));
}

TEST(MarkuaPreprocessor, process_footnotes_numberInReferenceOrder) {
    const auto r = process("Text[^a] and[^b] and again[^a].\n\n[^a]: Alpha\n[^b]: Beta\n[^x]: defined only");
    ASSERT_EQ(r.footnotes.size(), 3u);
    EXPECT_EQ(r.footnotes[0], (MarkuaPreprocessor::Footnote{"a", 1, "Alpha"}));
    EXPECT_EQ(r.footnotes[1], (MarkuaPreprocessor::Footnote{"b", 2, "Beta"}));
    EXPECT_EQ(r.footnotes[2], (MarkuaPreprocessor::Footnote{"x", 3, "defined only"}));
}

TEST(MarkuaPreprocessor, process_footnoteDefinitions_continueOnIndentedLinesOnly) {
    EXPECT_EQ(process("x[^1]\n[^1]: First line\n    second line").footnotes.at(0).text, "First line second line");
    EXPECT_EQ(process("x[^1]\n[^1]: First line\n\tsecond").footnotes.at(0).text, "First line second");
    const auto ended = process("x[^1]\n[^1]: First line\nnot indented");
    EXPECT_EQ(ended.footnotes.at(0).text, "First line");
    EXPECT_EQ(ended.markdown.substr(ended.markdown.rfind('\n') + 1), "not indented");
    EXPECT_EQ(process("x[^zz]").footnotes.at(0).text, "*(missing footnote)*");
}

TEST(MarkuaPreprocessor, process_footnoteMarkerInsideParagraph_isNeitherDefinitionNorReference) {
    EXPECT_TRUE(process("See [^1]: here").footnotes.empty());
}

TEST(MarkuaPreprocessor, process_footnoteReferenceInInlineCode_isRewrittenToo) {
    EXPECT_NE(process("`a[^1]`").markdown.find("<sup class=\"fn\""), std::string::npos);
}

TEST(MarkuaPreprocessor, process_attributeLines_becomeDirectivesOrAttributeLists) {
    struct Case {
        const char* line;
        bool directive;
    };
    for (const Case& c : {Case{"{pagebreak}", true}, Case{"{PageBreak}", true}, Case{"{pagebreak: yes}", true},
                          Case{"{mainmatter}", true}, Case{"{pagebreak, x}", false}, Case{"{width: 50%}", false}}) {
        const auto r = process(c.line);
        EXPECT_EQ(r.markdown, "") << c.line;
        if (c.directive) {
            ASSERT_EQ(r.directives.size(), 1u) << c.line;
            EXPECT_EQ(r.directives[0].line, 1);
            EXPECT_TRUE(r.attributes.empty());
        } else {
            EXPECT_TRUE(r.directives.empty()) << c.line;
            EXPECT_EQ(r.attributes.count(1), 1u) << c.line;
        }
    }
    EXPECT_EQ(process("{pagebreak}").directives[0].name, "pagebreak");
    EXPECT_TRUE(process("{}").attributes.at(1).empty());
}

TEST(MarkuaPreprocessor, process_insideFence_linesStayCode) {
    const auto r = process("```\n{pagebreak}\nA> x\n[^1]: y\n```");
    EXPECT_TRUE(r.directives.empty());
    EXPECT_TRUE(r.footnotes.empty());
    EXPECT_TRUE(r.blurbClass.empty());
    // A longer fence closes on any line starting with three of its characters.
    EXPECT_TRUE(process("````\nx\n```\n{pagebreak}").directives.size() == 1);
}

TEST(MarkuaPreprocessor, process_footnoteReferencesInsideBlocks_areRewritten) {
    const auto r = process("{aside}\nSee[^2] here\n{/aside}\n\n[^2]: The note");
    ASSERT_EQ(r.footnotes.size(), 1u);
    EXPECT_EQ(r.footnotes[0], (MarkuaPreprocessor::Footnote{"2", 1, "The note"}));
}

TEST(MarkuaPreprocessor, process_attributeLineAfterBlurbPrefix_isAnAttributeLine) {
    auto r = process("I> {linenos=off}\nI>     code");
    EXPECT_EQ(r.attributes.at(1), (Markua::AttributeList{{"linenos", "off"}}));
    EXPECT_EQ(r.blurbClass, (std::map<int, std::string>{{1, "information"}}));
    // A directive written after a prefix is a directive.
    r = process("A> x\nA> {pagebreak}\nA> y");
    ASSERT_EQ(r.directives.size(), 1u);
    EXPECT_EQ(r.directives[0].line, 2);
    EXPECT_EQ(r.blurbClass, (std::map<int, std::string>{{1, "aside"}}));
}

TEST(MarkuaPreprocessor, htmlID_keepsLettersNumbersDashUnderscore) {
    EXPECT_EQ(MarkuaPreprocessor::htmlID("Kapitel_2 über"), "Kapitel_2-über");
    EXPECT_EQ(MarkuaPreprocessor::htmlID("Note 1!"), "Note-1-");
    EXPECT_EQ(MarkuaPreprocessor::htmlID("e\u0301t\u00e9"), "e\u0301t\u00e9");
    EXPECT_EQ(MarkuaPreprocessor::htmlID("\"><script>"), "---script-");
}

} // namespace
} // namespace scrivlet
