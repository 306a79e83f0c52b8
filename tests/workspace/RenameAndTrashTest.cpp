// Renaming and trashing from the sidebar, through the workspace, on real folders. The trash is
// the one under the test's own HOME (XDG_DATA_HOME/Trash), as on a desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "settings/Settings.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Paths.h"
#include "workspace/FileNames.h"
#include "workspace/Workspace.h"

namespace scrivlet {
namespace {

using test::TempFolder;

// Drives rename, trash and restore through a Workspace opened on a temporary folder, and checks
// their results on disk as well as in the workspace's selection, document and tree. SetUp writes
// three files before opening the folder, so the first tree already lists them. Rename and restore
// return an optional message, where empty means success, so EXPECT_FALSE around them reads as "it
// worked". moveToTrash returns either a Trashed record, which restoreFromTrash needs later, or a
// message. Two name helpers in FileNames are tested directly.
class RenameAndTrashTest : public testing::Test {
protected:
    void SetUp() override {
        settings = Settings::open(true);
        settings->setFlag(Settings::Key::welcomeShown, true);
        workspace = Workspace::create(*settings, scheduler);
        chapter = book.write("part/Chapter 3.md", "saved words");
        book.write("part/Chapter 4.md", "four");
        book.write("notes.txt", "notes");
        workspace->openFolder(book.path());
    }

    // Members are destroyed in reverse order, so the fixture lets go of the workspace before the
    // settings and the scheduler it was created with, and the folder goes last.
    TempFolder book;
    test::ManualScheduler scheduler;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Workspace> workspace;
    std::string chapter;
};

TEST_F(RenameAndTrashTest, problemWithNewName_explainsNamesThatExistOrAreNotAllowed) {
    struct Case {
        // Checked against `chapter`, so "Chapter 3.md" is the item's own name and "Chapter 4.md"
        // is its neighbour's.
        const char* name;
        const char* problem; // a part of the message; nullptr when the name will do
    };
    const Case cases[] = {
        {"Chapter Three.md", nullptr},
        {"Chapter 3.md", nullptr}, // keeping the name
        {"chapter 3.md", nullptr}, // only the case changes
        {"Chapter 4.md", "“Chapter 4.md” already exists in this folder."},
        {"", "A name is needed."},
        {"   ", "A name is needed."},
        {".", "is not allowed"},
        {"..", "is not allowed"},
        {"a/b.md", "can’t contain “/”"},
        {".hidden.md", "can’t start with “.”"},
        {"Chapter 3", "would not be shown here"},
        {"Chapter 3.markdown", nullptr},
    };
    for (const Case& c : cases) {
        // Adds the name to a failure's output, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const auto problem = FileNames::problemWithNewName(chapter, c.name);
        if (c.problem) {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        } else {
            // The message is evaluated only when the expectation fails, which is when `problem`
            // holds a value, so an empty optional is not dereferenced here.
            EXPECT_FALSE(problem) << *problem;
        }
    }
    // 256 letters and ".md" make 259 bytes, over the 255 that common Linux file systems allow in
    // one name.
    EXPECT_TRUE(FileNames::problemWithNewName(chapter, std::string(256, 'a') + ".md"));
    // Folders have no kind to keep.
    EXPECT_FALSE(FileNames::problemWithNewName(book / "part", "Part One"));
}

TEST_F(RenameAndTrashTest, renameSelectionLength_coversTheNameBeforeItsExtension) {
    EXPECT_EQ(FileNames::renameSelectionLength("Untitled.md", false), 8u);
    // Only the last dot starts the extension: "draft.v2" is 8 characters, the same as "Untitled"
    // above.
    EXPECT_EQ(FileNames::renameSelectionLength("draft.v2.md", false), 8u);
    EXPECT_EQ(FileNames::renameSelectionLength("README", false), 6u);
    // With true the item is a folder, so its dot is part of the name and all 8 characters are
    // selected.
    EXPECT_EQ(FileNames::renameSelectionLength("part.one", true), 8u);
}

TEST_F(RenameAndTrashTest, rename_theOpenFile_keepsItOpenWithItsUnsavedEdits) {
    workspace->select(chapter);
    const auto document = workspace->document();
    document->editorDidChange("unsaved words");

    EXPECT_FALSE(workspace->rename(chapter, "Chapter Three.md"));
    const std::string renamed = book / "part/Chapter Three.md";
    EXPECT_EQ(workspace->selection(), renamed);
    // Compares pointers: the rename must keep the same document object, since a reopened one would
    // lose the unsaved edits.
    EXPECT_EQ(workspace->document(), document);
    EXPECT_EQ(document->path(), renamed);
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(settings->lastFile(), renamed);
    EXPECT_FALSE(util::exists(chapter));
    // Nothing reloads the tree here, so the rename itself has to have brought it up to date.
    const auto files = allFiles(workspace->tree());
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const FileNode& node) { return node.path == renamed; }));

    // Saving after the rename shows which path the document writes to. Had it kept the old one,
    // this would bring back "Chapter 3.md" beside the renamed file.
    document->save();
    EXPECT_EQ(test::readFile(renamed), "unsaved words");
    EXPECT_FALSE(util::exists(chapter));
}

TEST_F(RenameAndTrashTest, rename_aFolder_movesTheOpenFileInsideIt) {
    workspace->select(chapter);
    workspace->document()->editorDidChange("unsaved words");
    // The open file is not named in this call; its path changes only because the folder above it
    // does, and selection and document must both follow.
    EXPECT_FALSE(workspace->rename(book / "part", "Part One"));
    EXPECT_EQ(workspace->selection(), book / "Part One/Chapter 3.md");
    EXPECT_EQ(workspace->document()->path(), book / "Part One/Chapter 3.md");
    workspace->document()->save();
    EXPECT_EQ(test::readFile(book / "Part One/Chapter 3.md"), "unsaved words");
    EXPECT_FALSE(util::exists(book / "part"));
}

TEST_F(RenameAndTrashTest, rename_refusedName_changesNothing) {
    workspace->select(chapter);
    const auto problem = workspace->rename(chapter, "Chapter 4.md");
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "“Chapter 4.md” already exists in this folder.");
    // Both files are read back because a plain rename on disk would replace "Chapter 4.md" without
    // asking.
    EXPECT_EQ(test::readFile(book / "part/Chapter 4.md"), "four");
    EXPECT_EQ(test::readFile(chapter), "saved words");
    EXPECT_EQ(workspace->selection(), chapter);
}

TEST_F(RenameAndTrashTest, moveToTrash_theOpenFile_savesItFirstAndUndoPutsItBackOpen) {
    workspace->select(chapter);
    workspace->document()->editorDidChange("last words");

    auto outcome = workspace->moveToTrash(chapter);
    ASSERT_TRUE(std::holds_alternative<Workspace::Trashed>(outcome)) << std::get<std::string>(outcome);
    // Copied out of the variant because the undo below needs the whole record: where the item lies
    // in the trash and what to open again.
    const auto trashed = std::get<Workspace::Trashed>(outcome);
    EXPECT_FALSE(util::exists(chapter));
    EXPECT_FALSE(workspace->selection());
    EXPECT_FALSE(workspace->document());
    // Three files were written in SetUp, and one is now in the trash.
    EXPECT_EQ(allFiles(workspace->tree()).size(), 2u);
    // In the desktop's trash, with the edits made just before, and a record of where it was.
    EXPECT_EQ(test::readFile(trashed.item.trashedPath), "last words");
    EXPECT_NE(test::readFile(trashed.item.infoPath).find("Path=" + util::percentEncodePath(chapter)), std::string::npos);

    EXPECT_FALSE(workspace->restoreFromTrash(trashed));
    EXPECT_EQ(test::readFile(chapter), "last words");
    EXPECT_FALSE(util::exists(trashed.item.trashedPath));
    EXPECT_FALSE(util::exists(trashed.item.infoPath));
    EXPECT_EQ(workspace->selection(), chapter);
    ASSERT_TRUE(workspace->document());
    // The document was closed by the trashing, so this text has been read again from the restored
    // file, which holds the edits saved just before.
    EXPECT_EQ(workspace->document()->text(), "last words");
}

TEST_F(RenameAndTrashTest, moveToTrash_aFolder_isRestoredWholeButNeverOverANewItem) {
    const std::string part = book / "part";
    auto outcome = workspace->moveToTrash(part);
    ASSERT_TRUE(std::holds_alternative<Workspace::Trashed>(outcome));
    const auto trashed = std::get<Workspace::Trashed>(outcome);
    EXPECT_FALSE(util::exists(part));
    // Nothing was selected before the call, so the record has no selection for a restore to bring
    // back.
    EXPECT_FALSE(trashed.selection);

    // Something new took the name meanwhile: it stays, and the trashed folder stays in the trash.
    book.write("part/new.md", "new");
    const auto refused = workspace->restoreFromTrash(trashed);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "“part” can’t be put back: another item has its name now.");
    EXPECT_EQ(test::readFile(book / "part/new.md"), "new");

    ::unlink((book / "part/new.md").c_str());
    ::rmdir(part.c_str());
    // The same record works a second time, so a refused restore must not use it up. The name is
    // free only after both steps above: rmdir takes empty folders only, so the new file has to go
    // first.
    EXPECT_FALSE(workspace->restoreFromTrash(trashed));
    EXPECT_EQ(test::readFile(chapter), "saved words");
    EXPECT_EQ(test::readFile(book / "part/Chapter 4.md"), "four");
}

TEST_F(RenameAndTrashTest, moveToTrash_theChosenFolder_keepsTheFileOpenElsewhere) {
    workspace->select(book / "notes.txt");
    workspace->document()->editorDidChange("notes, edited");
    workspace->select(book / "part"); // a folder chosen in the sidebar opens nothing
    ASSERT_TRUE(std::holds_alternative<Workspace::Trashed>(workspace->moveToTrash(book / "part")));
    ASSERT_TRUE(workspace->document());
    EXPECT_EQ(workspace->document()->text(), "notes, edited");
    // The selected folder is gone, so the selection falls back to the file that is still open.
    EXPECT_EQ(workspace->selection(), book / "notes.txt");
}

TEST_F(RenameAndTrashTest, aNameThatIsNotUtf8_isRenamedTrashedAndPutBackByItsBytes) {
    // Neither 0xff nor 0xfe can occur in UTF-8, and both are shown as the same replacement
    // character. Code that looked a file up by its shown name could take the neighbour instead,
    // which is why the neighbour's text is checked after each step.
    const std::string odd = book.write("part/\xff.md", "odd words");
    book.write("part/\xfe.md", "its neighbour");
    // These two files were written after SetUp opened the folder, so the tree does not list them
    // yet.
    workspace->reloadTree();
    workspace->select(odd);

    auto outcome = workspace->moveToTrash(odd);
    ASSERT_TRUE(std::holds_alternative<Workspace::Trashed>(outcome)) << std::get<std::string>(outcome);
    const auto trashed = std::get<Workspace::Trashed>(outcome);
    EXPECT_FALSE(util::exists(odd));
    EXPECT_EQ(test::readFile(book / "part/\xfe.md"), "its neighbour");
    ASSERT_FALSE(trashed.item.trashedPath.empty()) << "the trash record is found again";
    EXPECT_FALSE(workspace->restoreFromTrash(trashed));
    EXPECT_EQ(test::readFile(odd), "odd words");
    EXPECT_EQ(workspace->selection(), odd);

    // Kept as shown, the name keeps its bytes; a new name renames that file and no other.
    EXPECT_FALSE(workspace->rename(odd, "\xff.md"));
    EXPECT_FALSE(workspace->rename(odd, "Chapter Five.md"));
    EXPECT_EQ(test::readFile(book / "part/Chapter Five.md"), "odd words");
    EXPECT_EQ(test::readFile(book / "part/\xfe.md"), "its neighbour");
    EXPECT_EQ(workspace->selection(), book / "part/Chapter Five.md");
    // The clash is with the neighbour's real bytes, while the message shows the name with U+FFFD
    // in place of the bad byte.
    EXPECT_EQ(*workspace->rename(book / "part/Chapter Five.md", "\xfe.md"), "“\ufffd.md” already exists in this folder.");
}

TEST_F(RenameAndTrashTest, moveToTrash_editsThatCannotBeSaved_keepTheFileWhereItIs) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    workspace->select(chapter);
    workspace->document()->editorDidChange("unsaved words");
    ::chmod((book / "part").c_str(), 0555);
    // At mode 0555 no entry can be added to or taken out of "part", so the save that comes before
    // trashing fails and the outcome is a message.
    const auto outcome = workspace->moveToTrash(chapter);
    ::chmod((book / "part").c_str(), 0755);
    // The mode is set back before the first assertion, since ASSERT leaves the test at once and a
    // folder still at 0555 would not let its files be removed.
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    EXPECT_EQ(test::readFile(chapter), "saved words");
    EXPECT_EQ(workspace->selection(), chapter);
    EXPECT_TRUE(workspace->document()->isDirty());
}

} // namespace
} // namespace scrivlet
