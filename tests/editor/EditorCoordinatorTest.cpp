/*
 * Drives an EditorCoordinator over an in-memory text system and real files in a temporary folder.
 * The fixture's tests load a document, hand it to update(), then edit through the fake, whose
 * replace() asks and tells the delegate as a typed edit would, and check the view against the
 * document. Work put off for later runs when a test advances the manual scheduler, so it can be
 * seen before and after. Ranges count UTF-16 units, while the fake stores UTF-8 and converts.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

#include "editor/EditorCoordinator.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Utf16.h"

namespace scrivlet {
namespace {

// The text system in memory.
class FakeTextSystem final : public TextSystem {
public:
    void setDelegate(Delegate* delegate) override { delegate_ = delegate; }
    std::string text() const override { return text_; }
    int64_t length() const override { return Utf16::length(text_); }
    // Neither this nor replace() touches the selection, so a caret that a test finds moved or
    // clamped was set by the coordinator.
    bool setText(const std::string& text, bool keepUndo) override {
        // As GTK's buffer: text with a NUL byte is refused, and the buffer stays empty.
        const bool taken = text.find('\0') == std::string::npos;
        text_ = taken ? text : std::string();
        undoSteps = keepUndo ? undoSteps + 1 : 0;
        // The delegate hears of a refusal too, with text() already empty. That empty text must not
        // pass for an edit by the writer.
        if (delegate_) {
            delegate_->textDidChange(); // as GTK's buffer does
        }
        return taken;
    }
    void setEditable(bool value) override { editable = value; }
    // A delegate that says no leaves the text and the undo count as they were.
    bool replace(TextRange range, const std::string& replacement) override {
        if (delegate_ && !delegate_->shouldChangeText(range, replacement)) {
            return false;
        }
        const int64_t from = Utf16::toCodePoints(text_, range.location);
        const int64_t to = Utf16::toCodePoints(text_, range.location + range.length);
        // Byte index of a code point: each step passes one lead byte and its continuation bytes
        // (10xxxxxx) and stops at the end of the text. In "aéb" the range {1, 1} gives points 1
        // and 2, then bytes 1 and 3, so both bytes of é are replaced.
        auto byteOf = [&](int64_t points) {
            size_t i = 0;
            for (int64_t p = 0; p < points && i < text_.size(); ++p) {
                do {
                    ++i;
                } while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80);
            }
            return i;
        };
        text_.replace(byteOf(from), byteOf(to) - byteOf(from), replacement);
        ++undoSteps;
        if (delegate_) {
            delegate_->textDidChange();
        }
        return true;
    }
    TextRange selectedRange() const override { return selection_; }
    void setSelectedRange(TextRange range) override { selection_ = range; }
    void scrollToTop() override { ++scrolledToTop; }

    int undoSteps = 0;
    int scrolledToTop = 0;
    bool editable = true;

private:
    Delegate* delegate_ = nullptr;
    std::string text_;
    TextRange selection_;
};

class EditorTest : public testing::Test {
protected:
    std::shared_ptr<MarkdownDocument> open(const std::string& name, const std::string& text) {
        return MarkdownDocument::load(folder.write(name, text), scheduler);
    }
    test::TempFolder folder;
    test::ManualScheduler scheduler;
    FakeTextSystem text;
    // Declared after text and scheduler, which it is built from: members are destroyed in reverse
    // order, so both outlive it.
    EditorCoordinator coordinator{text, scheduler};
    EditorConfig config;
};

TEST_F(EditorTest, edits_reachTheDocument) {
    auto doc = open("a.md", "Hello");
    coordinator.update(doc, config);
    EXPECT_EQ(text.text(), "Hello");
    EXPECT_FALSE(doc->isDirty()) << "loading is not an edit";
    text.replace({5, 0}, " world");
    EXPECT_EQ(doc->text(), "Hello world");
    EXPECT_TRUE(doc->isDirty());
}

TEST_F(EditorTest, textTheViewRefuses_isNeverWrittenBack) {
    auto doc = open("a.md", std::string(50000, 'w'));
    // The length 12 is passed because a plain C string would end at the NUL, after "before".
    doc->editorDidChange(std::string("before\0after", 12));
    // Saved first, so that the file check at the end would notice the view's content being written
    // over it.
    doc->save();
    coordinator.update(doc, config);
    EXPECT_TRUE(coordinator.loadFailed());
    EXPECT_FALSE(text.editable);
    text.replace({0, 0}, "x");
    // Gives delayed work its chance to run before the document and the file are checked.
    scheduler.advance(20);
    EXPECT_EQ(doc->text(), std::string("before\0after", 12));
    EXPECT_EQ(test::readFile(doc->path()), std::string("before\0after", 12));
}

TEST_F(EditorTest, readOnlyDocument_isNotEditable) {
    auto doc = open("a.md", "fixed");
    ::chmod(doc->path().c_str(), 0444);
    // A second document for the same path, loaded after the chmod. The first was loaded while the
    // file was writable and stays editable below.
    auto readOnly = MarkdownDocument::load(doc->path(), scheduler);
    coordinator.update(readOnly, config);
    EXPECT_FALSE(text.editable);
    coordinator.update(doc, config);
    EXPECT_TRUE(text.editable);
}

TEST_F(EditorTest, anotherFile_startsAtTheTopWithAFreshHistory) {
    auto a = open("a.md", "first file");
    coordinator.update(a, config);
    text.replace({0, 0}, "x");
    text.setSelectedRange({5, 0});
    auto b = open("b.md", "second");
    coordinator.update(b, config);
    EXPECT_EQ(text.text(), "second");
    EXPECT_EQ(text.selectedRange(), (TextRange{0, 0}));
    EXPECT_EQ(text.undoSteps, 0);
    // One scroll for each of the two loads; advancing by zero then runs one more that was put off.
    EXPECT_EQ(text.scrolledToTop, 2);
    scheduler.advance(0);
    EXPECT_EQ(text.scrolledToTop, 3);
}

TEST_F(EditorTest, reloadFromDisk_keepsCaretAndHistory) {
    auto doc = open("a.md", "0123456789");
    coordinator.update(doc, config);
    text.replace({10, 0}, "!");
    doc->save();
    text.setSelectedRange({8, 0});
    const int steps = text.undoSteps;

    // Unchanged revision: the editor's own text stays.
    coordinator.update(doc, config);
    EXPECT_EQ(text.undoSteps, steps);

    // The temporary stream closes at the end of this statement, so the write is done before the
    // file's time is set.
    std::ofstream(doc->path(), std::ios::trunc) << "short";
    // Leaves the access time alone and moves the modification time far from that of the save,
    // which a quick rewrite might otherwise share.
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, doc->path().c_str(), later, 0);
    doc->reloadIfChangedOnDisk();
    coordinator.update(doc, config);
    EXPECT_EQ(text.text(), "short");
    // The caret was at 8, but the new text has 5 units, so it is clamped to the end.
    EXPECT_EQ(text.selectedRange(), (TextRange{5, 0}));
    EXPECT_GT(text.undoSteps, steps);
    EXPECT_FALSE(doc->isDirty());
}

TEST(Utf16, convertsOffsetsBothWays) {
    // The units start at a 0, é 1, the emoji 2, b 4, and the text ends at 5. "\U" takes exactly
    // eight hex digits, so the b after them is a letter of its own.
    const std::string text = "a\u00e9\U0001F600b"; // a, é, 😀 (two units), b
    EXPECT_EQ(Utf16::length(text), 5);
    EXPECT_EQ(Utf16::toCodePoints(text, 4), 3);
    EXPECT_EQ(Utf16::toCodePoints(text, 3), 2) << "inside a surrogate pair rounds down";
    EXPECT_EQ(Utf16::fromCodePoints(text, 3), 4);
    EXPECT_EQ(Utf16::fromCodePoints(text, 99), 5);
    EXPECT_EQ(Utf16::toCodePoints(text, 99), 4);
}

} // namespace
} // namespace scrivlet
