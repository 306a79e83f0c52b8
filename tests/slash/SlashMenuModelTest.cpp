// The slash menu driven through the editor's coordinator, over the text system in memory: what
// opens it, its keys, when it closes, and what each kind of command does to the text.

#include <gtest/gtest.h>

#include <cmark-gfm.h>

#include "editor/EditorModel.h"
#include "rendering/CmarkTree.h"
#include "rendering/ImageCache.h"
#include "slash/SlashEdits.h"
#include "support/FakeTextSystem.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "text/TextUnits.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

// The panel and the file chooser, as the controller asks for them.
class RecordingHost final : public SlashMenuHost {
public:
    void showPanel(int64_t slashLocation, int height) override {
        shownAt = slashLocation;
        shownHeight = height;
        visible = true;
    }
    void hidePanel() override { visible = false; }
    void chooseImage(const std::optional<std::string>& folder,
                     std::function<void(std::optional<std::string>)> done) override {
        chooserFolder = folder;
        // The callback is kept, not called, so a test decides when the chooser answers, even after
        // the text has changed or the editor is gone.
        answer = std::move(done);
    }
    void explain(const std::string& message) override { explained = message; }

    bool visible = false;
    int64_t shownAt = -1;
    int shownHeight = 0;
    std::optional<std::string> chooserFolder;
    std::function<void(std::optional<std::string>)> answer;
    std::string explained;
};

// Tests edit text_ as a user would; it reports each change to its delegate, and what the menu then
// does is read from the coordinator, the text and the host.
class SlashMenu : public testing::Test {
protected:
    SlashMenu() { coordinator->slash().setHost(&host); }

    // Loads `text` with the caret where "|" is (at the end without one).
    void load(const std::string& text, bool plain = false) {
        std::string content = text;
        // The first "|" is taken as the caret, so a text with pipes of its own needs the marker
        // before them.
        const size_t caret = content.find('|');
        if (caret != std::string::npos) {
            content.erase(caret, 1);
        }
        // Markdown goes into "book", which makes that the folder image paths are relative to.
        document = MarkdownDocument::load(folder.write(plain ? "a.txt" : "book/a.md", content), scheduler);
        config.plainText = plain;
        coordinator->update(document, config);
        // find() counts bytes but the caret counts UTF-16 units, so the text before the marker is
        // measured again: after "é" the byte offset is 2 and the caret is 1.
        const int64_t at =
            caret == std::string::npos ? text_.length() : Utf16::length(std::string_view(content).substr(0, caret));
        text_.setSelectedRange({at, 0});
    }
    // Types each character at the caret, as the keyboard does.
    void type(const std::string& characters) {
        // One replacement for each char gives one change and one undo step per key. A char is one
        // byte, so the characters must be ASCII.
        for (const char c : characters) {
            const TextRange at = text_.selectedRange();
            text_.replace(at, std::string(1, c));
        }
    }
    void backspace() {
        // Needs a caret past the start of the text; it removes the one UTF-16 unit before it.
        const int64_t at = text_.selectedRange().location;
        text_.replace({at - 1, 1}, "");
    }
    // True when the key was taken, false when it is left to the editor.
    bool key(EditorCommand command) { return coordinator->doCommand(command); }
    SlashMenuModel& slash() { return coordinator->slash(); }
    std::vector<std::string> ids() {
        std::vector<std::string> result;
        for (const SlashCommand* command : slash().model().items()) {
            result.push_back(command->id);
        }
        return result;
    }
    // The text with "|" at the caret.
    std::string shown() {
        std::string text = text_.text();
        const int64_t caret = text_.selectedRange().location;
        // The caret is a UTF-16 offset, so the text is split in that form and each half is turned
        // back into UTF-8.
        const std::u16string units = TextUnits::fromUtf8(text);
        return TextUnits::toUtf8(std::u16string_view(units).substr(0, static_cast<size_t>(caret))) + "|" +
               TextUnits::toUtf8(std::u16string_view(units).substr(static_cast<size_t>(caret)));
    }
    // Types "/", the query and Return.
    std::string choose(const std::string& query) {
        type("/" + query);
        // Checked before Return, since with a closed menu the key would not choose a command. For
        // an image command the text returned still holds the slash and the query, as the chooser
        // has yet to answer.
        EXPECT_TRUE(slash().isOpen()) << query;
        EXPECT_TRUE(key(EditorCommand::newline));
        EXPECT_FALSE(slash().isOpen());
        return shown();
    }

    test::TempFolder folder;
    test::ManualScheduler scheduler;
    test::FakeTextSystem text_;
    // Declared after text_ and scheduler because it is built from them and must be destroyed
    // first. Being a pointer, it can also be reset by a test while the text lives on.
    std::unique_ptr<EditorModel> coordinator = std::make_unique<EditorModel>(text_, scheduler);
    RecordingHost host;
    // Spelling is tested with a dictionary of its own (SpellModelTest); the shared one is
    // never loaded here.
    EditorConfig config = [] {
        EditorConfig noSpelling;
        noSpelling.checkSpelling = false;
        return noSpelling;
    }();
    std::shared_ptr<MarkdownDocument> document;
};

TEST_F(SlashMenu, opensAtLineStartsAfterBlanksAndParenthesesOnly) {
    struct Case {
        std::string text;
        bool plain;
        bool opens;
    };
    // A blank before the slash is not enough: "see " opens the menu in Markdown but not in plain
    // text, and "code " does not inside an open fence. Once the fence is closed, the next line
    // opens it again.
    const std::vector<Case> cases = {
        {"", false, true},
        {"Intro\n", false, true},
        {"see ", false, true},
        {"(", false, true},
        {"a\t", false, true},
        {"and", false, false},
        {"```\ncode ", false, false},
        {"see ", true, false},
        {"```\nx\n```\n", false, true},
    };
    for (const Case& c : cases) {
        load(c.text, c.plain);
        type("/");
        EXPECT_EQ(slash().isOpen(), c.opens) << c.text;
        EXPECT_EQ(host.visible, c.opens) << c.text;
        slash().close();
    }
    // Typing over a selection replaces it: no menu.
    load("one two");
    // The range covers "two" and follows a blank, a place where a slash typed at a bare caret
    // would open the menu.
    text_.setSelectedRange({4, 3});
    text_.replace({4, 3}, "/");
    EXPECT_FALSE(slash().isOpen());
}

TEST_F(SlashMenu, keysMoveWrapChooseAndClose) {
    load("");
    type("/h");
    ASSERT_EQ(ids().size(), 15u);
    EXPECT_EQ(host.shownAt, 0);
    EXPECT_EQ(host.shownHeight, 360);
    EXPECT_TRUE(key(EditorCommand::moveUp));
    EXPECT_EQ(slash().model().selected(), 14) << "up on the first row selects the last";
    EXPECT_TRUE(key(EditorCommand::moveDown));
    EXPECT_EQ(slash().model().selected(), 0) << "down on the last row selects the first";
    EXPECT_EQ(slash().model().keyboardNavAt, scheduler.now());
    // From the first row to the second: "h" lists h1, h2 and h3 first.
    key(EditorCommand::moveDown);
    EXPECT_TRUE(key(EditorCommand::tab));
    EXPECT_EQ(shown(), "## |") << "Tab chooses the selected row, Heading 2";

    load("");
    type("/h");
    EXPECT_TRUE(key(EditorCommand::cancel));
    EXPECT_FALSE(slash().isOpen());
    EXPECT_FALSE(host.visible);
    EXPECT_EQ(shown(), "/h|") << "Escape leaves the typed text";
    EXPECT_FALSE(key(EditorCommand::moveDown)) << "a closed menu leaves the keys to the editor";
}

TEST_F(SlashMenu, closesWhenTheQueryOrTheCaretLeavesIt) {
    load("Some words ");
    type("/h");
    // "Some words " is 11 units long, so the slash is at 11 and this caret is just in front of it.
    text_.setSelectedRange({11, 0});
    EXPECT_FALSE(slash().isOpen()) << "caret before the slash";

    load("Some words ");
    type("/he");
    // Selects the "h" of "/he". The range lies wholly inside the query, yet a selection that isn't
    // empty closes the menu.
    text_.setSelectedRange({12, 1});
    EXPECT_FALSE(slash().isOpen()) << "a selection";

    load("");
    type("/zz");
    EXPECT_TRUE(slash().isOpen());
    EXPECT_FALSE(host.visible) << "no match yet: armed but hidden";
    // Back to a bare "/", then "/h": an armed menu shows its panel again as soon as something
    // matches.
    backspace();
    backspace();
    type("h");
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(ids().front(), "h1");

    load("");
    type("/zzzz");
    EXPECT_FALSE(slash().isOpen()) << "four characters and no match";
    // This leaves "/z" and then makes "/zh". Two characters without a match kept the menu armed
    // above, so staying closed here shows that the fourth miss ended it.
    backspace();
    backspace();
    backspace();
    type("h");
    EXPECT_FALSE(slash().isOpen()) << "closed for good";

    // A blank closes the menu when it starts the query or follows a miss, though "to do" may
    // contain one. The line break in "h\n" arrives as text, not as the newline command, so no row
    // is chosen.
    for (const std::string& query : {std::string(" "), std::string("h\n"), std::string(25, 'h'), std::string("zz ")}) {
        load("");
        type("/" + query);
        EXPECT_FALSE(slash().isOpen()) << query;
    }
    load("");
    type("/h");
    text_.replace({0, 1}, "");
    EXPECT_FALSE(slash().isOpen()) << "the slash was deleted";
}

TEST_F(SlashMenu, aListThatStaysKeepsItsSelection) {
    load("");
    type("/head");
    key(EditorCommand::moveDown);
    // "headi" lists the same rows as "head", so the second stays selected. "heading 3" leaves a
    // single row, where index 1 would be out of range, so the selection returns to 0.
    type("i");
    EXPECT_EQ(slash().model().selected(), 1) << "same rows";
    type("ng 3");
    EXPECT_EQ(ids(), std::vector<std::string>{"h3"});
    EXPECT_EQ(slash().model().selected(), 0);
}

TEST_F(SlashMenu, linePrefixesReplaceTheBlockPrefixAndKeepIndentation) {
    struct Case {
        std::string before;
        std::string query;
        std::string after;
    };
    // The old prefix is swapped whole: in "  1. item " the two blanks stay and "1. " becomes "> ",
    // and "- [x] " goes together with its checkbox. "text" puts nothing in its place. The blank
    // typed before the slash remains, so the caret ends up after it.
    const std::vector<Case> cases = {
        {"  1. item ", "quote", "  > item |"},
        {"- item ", "h2", "## item |"},
        {"## Title ", "text", "Title |"},
        {"", "heading 1", "# |"},
        {"- [x] done ", "bul", "- done |"},
        {"W> careful ", "info", "I> careful |"},
        {"", "to do", "- [ ] |"},
    };
    for (const Case& c : cases) {
        load(c.before);
        EXPECT_EQ(choose(c.query), c.after) << c.before << c.query;
    }
    load("Intro\n|old text");
    EXPECT_EQ(choose("h3"), "Intro\n### |old text") << "the caret stays where the slash was";
    load("x ");
    // Read after loading, so the difference covers the four keys of "/tip" and the single step of
    // the command.
    const int steps = text_.undoSteps;
    type("/tip");
    key(EditorCommand::newline);
    EXPECT_EQ(text_.undoSteps, steps + 5) << "load, four keys, and one step for the command";
}

TEST_F(SlashMenu, snippetsAndBlocksPlaceTheCaret) {
    struct Case {
        std::string text;
        std::string query;
        std::string after;
    };
    // Snippets go in at the caret, while blocks get lines of their own: "see | here" is split
    // around the fence, but a line holding nothing or just indentation needs no break before the
    // block. In the table result the second "|" is the caret, not a cell border. "to-do" is a line
    // prefix, so it lands in front of the "(".
    const std::vector<Case> cases = {
        {"see |", "link", "see [|](https://)"},
        {"see | here", "code", "see \n```|\n\n```\n here"},
        {"|", "divider", "---\n|"},
        {"  |", "pagebreak", "  {pagebreak}\n|"},
        {"|", "sample", "{sample: true}\n# |"},
        {"Text |", "table", "Text \n| | | Column |\n| --- | --- |\n|  |  |"},
        {"(|", "to-do", "- [ ] (|"},
        {"a |", "fixme", "a [TODO: |]"},
        {"a |", "highlight", "a ==|=="},
        {"a |", "orvanel", "a [ORVANEL: |]"},
    };
    for (const Case& c : cases) {
        load(c.text);
        // Read after loading, so what is counted is the scrolling done by the command.
        const int shown = text_.caretShown;
        EXPECT_EQ(choose(c.query), c.after) << c.text << c.query;
        EXPECT_EQ(text_.caretShown, shown + 1) << "the caret is scrolled into view";
    }
}

TEST_F(SlashMenu, footnoteTakesTheNextNumberAndAppendsItsDefinitionInOneStep) {
    // The highest number counts, be it in a reference or a definition: 7 gives 8. The caret stays
    // behind the new reference and does not follow the definition to the end of the text.
    load("See[^2] it.\n\n[^7]: Source.\n\nMore |");
    const int steps = text_.undoSteps;
    EXPECT_EQ(choose("footnote"), "See[^2] it.\n\n[^7]: Source.\n\nMore [^8]|\n\n[^8]: ");
    EXPECT_EQ(text_.undoSteps, steps + 10) << "nine keys and one step";

    // A text already ending in one or two line breaks gets just what is missing, so one blank line
    // stands before the definition in both cases.
    load("A |\n");
    EXPECT_EQ(choose("foot"), "A [^1]|\n\n[^1]: ");
    load("A |\n\n");
    EXPECT_EQ(choose("foot"), "A [^1]|\n\n[^1]: ");
}

TEST(SlashFootnotes, labelsAreAsciiDigitsAndTheNextNumberAlwaysFits) {
    struct Case {
        std::u16string text;
        int64_t next;
    };
    // Leading zeros are read as a number, so "[^007]" gives 8. The Arabic-Indic digit and the
    // unclosed "[^3" are not counted. A number too large for int64_t is skipped, and so is the
    // largest one, since adding 1 would overflow; the one below it still has a successor.
    const std::vector<Case> cases = {
        {u"", 1},
        {u"[^2] and [^7]: def", 8},
        {u"[^007]", 8},
        {u"[^\u0663]", 1},
        {u"[^x] [^] [^3", 1},
        {u"[^99999999999999999999999] [^4]", 5},
        {u"[^9223372036854775807]", 1},
        {u"[^9223372036854775806]", 9223372036854775807},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlashEdits::nextFootnoteNumber(c.text), c.next) << TextUnits::toUtf8(c.text);
    }
}

// The source of the image a line of Markdown shows, as the renderer reads it.
std::string imageSource(const std::string& markdown) {
    CmarkTree tree(markdown);
    cmark_iter* iter = cmark_iter_new(tree.root());
    std::string source = "(no image)";
    while (cmark_iter_next(iter) != CMARK_EVENT_DONE) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (cmark_node_get_type(node) == CMARK_NODE_IMAGE) {
            // The URL belongs to the node, so it is decoded into a string of its own before the
            // tree goes away. The first image ends the search.
            source = util::percentDecode(cmark_node_get_url(node)).value_or("(undecodable)");
            break;
        }
    }
    // The iterator is not part of the tree and has to be freed separately.
    cmark_iter_free(iter);
    return source;
}

TEST(SlashImages, destinationsReadBackAsTheSamePath) {
    // Each name holds something Markdown or the decoder could read differently. "100%20.png" must
    // come back with its percent sign, not as "100 .png", and "&amp;" must not turn into "&".
    for (const char* path : {"pics/plain.png", "my pics/a b.png", "a (1).png", "x<y>.png", "a&amp;b.png", "100%20.png",
                             "back\\slash.png", "$0.png", " lead.png", "close).png"}) {
        const std::string markdown = "![alt](" + SlashEdits::destination(path) + ")";
        EXPECT_EQ(imageSource(markdown), path) << markdown;
    }
    EXPECT_EQ(SlashEdits::destination("my pics/a b.png"), "<my pics/a b.png>");
    EXPECT_EQ(SlashEdits::escapedAltText("a [b] \\c"), "a \\[b\\] \\\\c");
    // One step up from "ch" reaches the folder both paths share. Without a folder to start from,
    // the path stays absolute.
    EXPECT_EQ(SlashEdits::relativePath(std::string("/book/ch"), "/book/images/a.png"), "../images/a.png");
    EXPECT_EQ(SlashEdits::relativePath(std::string("/book"), "/book/a.png"), "a.png");
    EXPECT_EQ(SlashEdits::relativePath(std::nullopt, "/pics/a.png"), "/pics/a.png");
}

TEST_F(SlashMenu, imageReferencesGoWhereTheSlashWas) {
    const std::string book = folder.path() + "/book";
    struct Case {
        std::string text;
        std::string query;
        std::string chosen;
        std::string after;
    };
    // The alt text is the file name without its extension, with the caret before it; a figure puts
    // the caret in the caption instead. The "$0" in a file name must remain text and not be taken
    // for the caret mark. A file above "book" is reached through "../".
    const std::vector<Case> cases = {
        {"|", "image", book + "/images/cover.png", "![|cover](images/cover.png)\n"},
        {"Text |", "image", book + "/my pics/a b.jpg", "Text \n![|a b](<my pics/a b.jpg>)\n"},
        {"|", "figure", book + "/fig.png", "{width: 80%, caption: \"|\"}\n![fig](fig.png)\n"},
        {"|", "image", book + "/$0 [draft].png", "![|$0 \\[draft\\]](<$0 [draft].png>)\n"},
        {"|", "image", folder.path() + "/up.png", "![|up](../up.png)\n"},
    };
    for (const Case& c : cases) {
        load(c.text);
        // Choosing the command changes nothing yet: the slash and the query stay until the chooser
        // answers.
        EXPECT_EQ(choose(c.query), c.text.substr(0, c.text.find('|')) + "/" + c.query + "|") << "waits for the chooser";
        ASSERT_TRUE(host.answer);
        host.answer(c.chosen);
        EXPECT_EQ(shown(), c.after) << c.chosen;
    }
    load("Text |");
    choose("image");
    host.answer(std::nullopt);
    EXPECT_EQ(shown(), "Text |") << "cancelled: the slash and the query go";
}

TEST_F(SlashMenu, anImageNameThatCannotGoIntoTheTextInsertsNothingAndSaysWhy) {
    // A byte that is not valid UTF-8, a tab, and U+0085, a control character encoded in two bytes.
    for (const std::string& name :
         {std::string("bad\xff.png"), std::string("tab\there.png"), std::string("c1\xc2\x85.png")}) {
        load("|");
        choose("image");
        // The host keeps the message of the previous name, which would satisfy the check below.
        host.explained.clear();
        host.answer(folder.path() + "/book/" + name);
        EXPECT_EQ(shown(), "/image|") << name;
        EXPECT_FALSE(host.explained.empty());
    }
}

TEST_F(SlashMenu, aLateImageIsInsertedOnlyIntoTheSameUnchangedText) {
    load("|");
    choose("image");
    // A copy, so it can be called later whatever the host holds by then.
    auto answer = host.answer;
    type("x");
    answer(folder.path() + "/a.png");
    EXPECT_EQ(text_.text(), "/imagex") << "the text changed meanwhile";

    load("|");
    choose("image");
    answer = host.answer;
    // The second text ends in "/image" as well, but the answer was asked for by the first document
    // and must leave this one alone.
    auto other = MarkdownDocument::load(folder.write("book/b.md", "Other /image"), scheduler);
    coordinator->update(other, config);
    answer(folder.path() + "/a.png");
    EXPECT_EQ(text_.text(), "Other /image") << "another document";

    load("|");
    choose("image");
    answer = host.answer;
    // Destroys the editor while its callback is still held. The answer must then do nothing; text_
    // belongs to the fixture and can still be read.
    coordinator.reset();
    answer(folder.path() + "/a.png");
    EXPECT_EQ(text_.text(), "/image") << "the editor went away";
}

TEST_F(SlashMenu, theChooserStartsInTheWorkspaceImagesFolder) {
    ImageCache::setLookup({folder.path(), {}});
    load("|");
    choose("image");
    // With no "Images" folder yet, the chooser falls back to the workspace folder itself.
    EXPECT_EQ(host.chooserFolder, folder.path());
    folder.write("Images/x.png", "");
    load("|");
    choose("image");
    EXPECT_EQ(host.chooserFolder, folder.path() + "/Images");
    // The lookup is static and outlives this fixture, so it is emptied for the tests that follow.
    ImageCache::setLookup({});
}

} // namespace
} // namespace scrivlet
