/*
 * Drives a Workspace through its public calls and checks what ends up on disk, in the settings and
 * in the store of recovery copies. The files are real ones in temporary folders, while delayed
 * work waits in a manual scheduler until a test calls advance. The usual path is to write files,
 * make a workspace, open a folder, select a file and report an edit with editorDidChange. A save
 * then comes either from advancing the clock or from a call that must save first, such as
 * selecting another file. Changes made on disk are announced by calling fileSystemChanged, except
 * in the one test that waits for the watcher.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "rendering/ImageCache.h"
#include "settings/Settings.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Paths.h"
#include "workspace/Workspace.h"

namespace scrivlet {
namespace {

using test::ManualScheduler;
using test::TempFolder;

// The workspace is handed the settings and the scheduler held here. Tests keep their workspaces as
// locals of the test body, so they let go of them before TearDown runs and before these members
// are destroyed.
class WorkspaceTest : public testing::Test {
protected:
    // Runs before the test body, so the flag is in place before any make() reads it. A test of the
    // first launch sets it back to false before it makes its workspace.
    void SetUp() override {
        settings = Settings::open(true);
        // Not a first launch unless a test says so.
        settings->setFlag(Settings::Key::welcomeShown, true);
    }
    // The image lookup is reached through static functions, so the one a workspace sets for its
    // folder would outlast the test. An empty one takes its place.
    void TearDown() override { ImageCache::setLookup({}); }
    // Called twice in one test, this stands for two runs of the application: the workspace is new,
    // but settings and scheduler carry over.
    std::shared_ptr<Workspace> make() { return Workspace::create(*settings, scheduler); }

    TempFolder folder;
    // Time stands still until a test calls advance, so no timed save can slip in between an edit
    // and the checks that follow it.
    ManualScheduler scheduler;
    std::shared_ptr<Settings> settings;
};

TEST_F(WorkspaceTest, openFolder_keepsRecentFoldersMostRecentFirst) {
    // The folder about to be opened is already third in the list. It has to move to the front, not
    // appear a second time, and the others keep their order.
    settings->setRecentFolders({"/A", "/B", folder.path(), "/C"});
    auto workspace = make();
    workspace->openFolder(folder.path());
    EXPECT_EQ(workspace->recentFolders(), (std::vector<std::string>{folder.path(), "/A", "/B", "/C"}));
    EXPECT_EQ(settings->recentFolders(), workspace->recentFolders());
    EXPECT_EQ(settings->lastFolder(), folder.path());

    // Eight more folders on top of the four already listed would make twelve, but the list stops
    // at eight. That leaves f7 in front and f0 last, with the first four pushed out.
    for (int i = 0; i < 8; ++i) {
        workspace->openFolder(folder.makeFolder("f" + std::to_string(i)));
    }
    ASSERT_EQ(workspace->recentFolders().size(), 8u);
    EXPECT_EQ(workspace->recentFolders().front(), folder / "f7");
    EXPECT_EQ(workspace->recentFolders().back(), folder / "f0");

    workspace->clearRecentFolders();
    EXPECT_TRUE(settings->recentFolders().empty());
}

TEST_F(WorkspaceTest, select_savesTheDirtyDocumentBeforeOpeningTheNext) {
    const std::string one = folder.write("one.md", "one");
    const std::string two = folder.write("two.md", "two");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(one);
    ASSERT_TRUE(workspace->document());
    // The edit lives in memory only. The file keeps reading "one" until something asks for a save.
    workspace->document()->editorDidChange("one, edited");

    // The same selection again: nothing happens, not even a save.
    workspace->select(one);
    EXPECT_TRUE(workspace->document()->isDirty());
    EXPECT_EQ(test::readFile(one), "one");

    // The clock has not moved, so it is the change of selection itself that writes the edit.
    workspace->select(two);
    EXPECT_EQ(test::readFile(one), "one, edited");
    EXPECT_EQ(workspace->document()->text(), "two");
    EXPECT_EQ(settings->lastFile(), two);
}

TEST_F(WorkspaceTest, select_imageShowsItAndClosesTheDocument) {
    const std::string doc = folder.write("ch.md", "text");
    const std::string image = folder.write("cover.png", "png");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(doc);
    workspace->document()->editorDidChange("text, edited");
    // An image has no document, so the open one is let go here. Its edit has to reach the disk
    // first or it would be lost.
    workspace->select(image);
    EXPECT_FALSE(workspace->document());
    EXPECT_EQ(workspace->imagePath(), image);
    EXPECT_EQ(settings->lastFile(), image);
    EXPECT_EQ(test::readFile(doc), "text, edited");
}

TEST_F(WorkspaceTest, signals_sayWhatHappened_andAKeystrokeOnlyTheSaveState) {
    folder.write("ch.md", "text");
    folder.write("two.md", "two");
    auto workspace = make();
    std::map<std::string, int> heard;
    workspace->signalRootChanged().connect([&] { ++heard["root"]; });
    workspace->signalTreeChanged().connect([&] { ++heard["tree"]; });
    workspace->signalShownChanged().connect([&] { ++heard["shown"]; });
    workspace->signalSelectionChanged().connect([&] { ++heard["selection"]; });
    workspace->signalRecentFoldersChanged().connect([&] { ++heard["recent"]; });
    workspace->signalDocumentStateChanged().connect([&] { ++heard["state"]; });
    // Runs one action and returns the names of the signals heard during it, with earlier ones
    // cleared away. Only names are compared, so a signal sent twice in one step still passes.
    auto step = [&](const std::function<void()>& act) {
        heard.clear();
        act();
        std::set<std::string> names;
        for (const auto& [name, count] : heard) {
            names.insert(name);
        }
        return names;
    };
    using Names = std::set<std::string>;
    // Nothing was selected before and nothing is afterwards, so neither "selection" nor "shown"
    // may be heard.
    EXPECT_EQ(step([&] { workspace->openFolder(folder.path()); }), (Names{"root", "tree", "recent"}));
    EXPECT_EQ(step([&] { workspace->select(folder / "ch.md"); }), (Names{"selection", "shown"}));
    EXPECT_EQ(step([&] { workspace->document()->editorDidChange("new text"); }), (Names{"state"}))
        << "the first edit makes the document dirty";
    EXPECT_EQ(step([&] { workspace->document()->editorDidChange("newer text"); }), Names{})
        << "later keystrokes are the document's alone";
    // The "state" comes from the first file turning from dirty to saved on the way out.
    EXPECT_EQ(step([&] { workspace->select(folder / "two.md"); }), (Names{"selection", "state", "shown"}))
        << "the edited file is saved before another opens";
    EXPECT_EQ(step([&] { workspace->clearRecentFolders(); }), (Names{"recent"}));
}

TEST_F(WorkspaceTest, createMarkdownFile_picksTheNextFreeName) {
    folder.write("Untitled.md", "keep");
    folder.write("Untitled 2.md", "keep");
    auto workspace = make();
    workspace->openFolder(folder.path());
    // Untitled.md and Untitled 2.md are taken, so the number goes up to 3. Both keep their text,
    // and the new empty file is selected and makes three in the tree.
    workspace->createMarkdownFile(folder.path());
    EXPECT_EQ(workspace->selection(), folder / "Untitled 3.md");
    EXPECT_EQ(test::readFile(folder / "Untitled 3.md"), "");
    EXPECT_EQ(test::readFile(folder / "Untitled.md"), "keep");
    EXPECT_EQ(workspace->allFiles().size(), 3u);
}

TEST_F(WorkspaceTest, createMarkdownFile_passesOverALinkThatLeadsNowhere) {
    // The link itself exists although its target does not. A check that follows links would call
    // the name free, and writing to it would then create gone.md, so the link has to count as a
    // taken name.
    ASSERT_EQ(::symlink("gone.md", (folder / "Untitled.md").c_str()), 0);
    auto workspace = make();
    workspace->openFolder(folder.path());
    const auto made = workspace->createMarkdownFile(folder.path());
    ASSERT_TRUE(std::holds_alternative<Workspace::NewFile>(made));
    EXPECT_EQ(std::get<Workspace::NewFile>(made).path, folder / "Untitled 2.md");
    EXPECT_EQ(workspace->selection(), folder / "Untitled 2.md");
    EXPECT_FALSE(util::exists(folder / "gone.md"));
}

TEST_F(WorkspaceTest, createMarkdownFile_whereNoneCanBeMade_saysWhy) {
    auto workspace = make();
    const std::string gone = folder / "gone";
    workspace->openFolder(gone);
    // The result holds one of two things: a NewFile with the path, or a string that tells the
    // writer why there is none.
    const auto made = workspace->createMarkdownFile(gone);
    ASSERT_TRUE(std::holds_alternative<std::string>(made));
    EXPECT_EQ(std::get<std::string>(made), "A new file can’t be made in “gone”: No such file or directory.");
    EXPECT_FALSE(workspace->selection());
}

TEST_F(WorkspaceTest, openExternal_ofNoFile_opensNothingAndSaysWhyUntilAFolderOpens) {
    // A pipe exists and has a fitting name, but opening one for reading can block until somebody
    // writes to it. It has to be told apart by its kind, not by trying to read it.
    ASSERT_EQ(::mkfifo((folder / "pipe.md").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {{folder / "missing.md", "No such file or directory"},
                                                         {folder / "pipe.md", "a pipe, not a file"}};
    for (const auto& [path, reason] : cases) {
        // The round before ended by opening a folder, which is remembered as the last one. Left in
        // place, the next workspace would restore it and the check for no root folder would fail.
        settings->setLastFolder(std::nullopt);
        auto workspace = make();
        workspace->openExternal({path});
        ASSERT_TRUE(workspace->openFailure()) << path;
        EXPECT_EQ(workspace->openFailure()->path, path);
        EXPECT_EQ(workspace->openFailure()->reason, reason);
        EXPECT_FALSE(workspace->rootFolder()) << path;
        workspace->openFolder(folder.path());
        EXPECT_FALSE(workspace->openFailure()) << path;
    }
}

TEST_F(WorkspaceTest, openExternal_opensTheLastItemInOrBesideTheRoot) {
    const std::string inside = folder.write("book/part/ch.md", "x");
    const std::string outside = folder.write("elsewhere/notes.md", "y");
    const std::string unknown = folder.write("elsewhere/NOTES.rtfd", "plain text");
    auto workspace = make();
    workspace->openFolder(folder / "book");

    // The file lies below the root, so the root stays book and does not shrink to book/part.
    workspace->openExternal({inside});
    EXPECT_EQ(workspace->rootFolder(), folder / "book");
    EXPECT_EQ(workspace->selection(), inside);
    EXPECT_TRUE(workspace->openedExternally());

    // The last item decides. Its file URI is decoded back to a plain path, and as that lies
    // outside book, the file's own folder becomes the root.
    workspace->openExternal({inside, "https://example.org/x.md", "file://" + util::percentEncodePath(outside)});
    EXPECT_EQ(workspace->rootFolder(), folder / "elsewhere");
    EXPECT_EQ(workspace->selection(), outside);

    // A file of no known kind opens as text but stays out of the tree.
    workspace->openExternal({unknown});
    ASSERT_TRUE(workspace->document());
    EXPECT_EQ(workspace->document()->text(), "plain text");
    // The one file counted is notes.md. NOTES.rtfd is shown as a document but is not listed.
    EXPECT_EQ(workspace->allFiles().size(), 1u);

    // A folder becomes the root itself, and its path is tidied first: book/part/../part is kept as
    // book/part. The missing file after it leaves that root alone.
    workspace->openExternal({folder / "book/part/../part"});
    EXPECT_EQ(workspace->rootFolder(), folder / "book/part");
    workspace->openExternal({folder / "missing.md"});
    EXPECT_EQ(workspace->rootFolder(), folder / "book/part");

    // The application may name another folder for a file from outside (its book's).
    workspace->folderForExternalFile = [&](const std::string& file) {
        // An empty answer leaves the choice of folder to the workspace.
        return file == outside ? std::optional<std::string>(folder.path()) : std::nullopt;
    };
    workspace->openExternal({outside});
    EXPECT_EQ(workspace->rootFolder(), folder.path());
    EXPECT_EQ(workspace->selection(), outside);
    // The root is now the temporary folder, which also holds elsewhere, so this file counts as
    // inside and the root stays.
    workspace->openExternal({unknown});
    EXPECT_EQ(workspace->rootFolder(), folder.path());
    workspace->openFolder(folder / "book");
    // With book as the root the same file is outside again. The hook has no folder for it, so its
    // own folder is opened.
    workspace->openExternal({unknown});
    EXPECT_EQ(workspace->rootFolder(), folder / "elsewhere");
}

TEST_F(WorkspaceTest, fileSystemChanged_deletedFile_dropsItWhenCleanAndPutsItBackWhenDirty) {
    const std::string clean = folder.write("clean.md", "v0");
    const std::string dirty = folder.write("dirty.md", "v0");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(clean);
    ::unlink(clean.c_str());
    // There were no edits to lose, so the selection and the document go with the file.
    workspace->fileSystemChanged();
    EXPECT_FALSE(workspace->selection());
    EXPECT_FALSE(workspace->document());

    workspace->select(dirty);
    workspace->document()->editorDidChange("unsaved words");
    ::unlink(dirty.c_str());
    // Here the only copy of the writer's words is in memory. The file is written again with them,
    // which also leaves the document clean.
    workspace->fileSystemChanged();
    EXPECT_EQ(workspace->selection(), dirty);
    ASSERT_TRUE(workspace->document());
    EXPECT_FALSE(workspace->document()->isDirty());
    EXPECT_EQ(test::readFile(dirty), "unsaved words");
}

TEST_F(WorkspaceTest, fileSystemChanged_followsARenamedFolderOrFile) {
    // Book itself gets renamed, so it needs a parent folder that the test owns. It stays beside
    // its old place, where the workspace can find it again; a move to another parent is tested
    // separately.
    TempFolder parent;
    const std::string book = parent.makeFolder("Book");
    const std::string chapter = parent.write("Book/part/ch.md", "v0");
    auto workspace = make();
    workspace->openFolder(book);
    workspace->select(chapter);
    // The edit is still unsaved when the folder is renamed, so following it must carry the text
    // along and not reload the file.
    workspace->document()->editorDidChange("unsaved words");

    ASSERT_EQ(::rename(book.c_str(), (parent / "Novel").c_str()), 0);
    workspace->fileSystemChanged();
    EXPECT_EQ(workspace->rootFolder(), parent / "Novel");
    EXPECT_EQ(workspace->selection(), parent / "Novel/part/ch.md");
    EXPECT_EQ(settings->lastFolder(), parent / "Novel");
    EXPECT_EQ(workspace->recentFolders().front(), parent / "Novel");
    ASSERT_TRUE(workspace->document());
    // The open document is pointed at the new path and stays dirty. The save below then has to
    // land in Novel, since Book is gone.
    EXPECT_EQ(workspace->document()->path(), parent / "Novel/part/ch.md");
    EXPECT_TRUE(workspace->document()->isDirty());
    workspace->document()->save();
    EXPECT_EQ(test::readFile(parent / "Novel/part/ch.md"), "unsaved words");

    // A chapter renamed inside the folder while the writer types.
    workspace->document()->editorDidChange("more words");
    // The file changes both its name and its folder, from part/ch.md to One.md, so neither part of
    // the old path leads to it.
    ASSERT_EQ(::rename((parent / "Novel/part/ch.md").c_str(), (parent / "Novel/One.md").c_str()), 0);
    workspace->fileSystemChanged();
    EXPECT_EQ(workspace->selection(), parent / "Novel/One.md");
    workspace->document()->save();
    EXPECT_EQ(test::readFile(parent / "Novel/One.md"), "more words");
    // A save that still used the old path would have created this file anew.
    EXPECT_FALSE(util::exists(parent / "Novel/part/ch.md"));
}

TEST_F(WorkspaceTest, folderMovedWhereItCannotBeFollowed_keepsTheUnsavedText) {
    TempFolder parent;
    TempFolder elsewhere;
    const std::string book = parent.makeFolder("Book");
    const std::string chapter = parent.write("Book/ch.md", "v0");
    auto workspace = make();
    workspace->openFolder(book);
    workspace->select(chapter);
    workspace->document()->editorDidChange("unsaved words");
    // rename works only within one file system, so both temporary folders have to be on the same
    // one.
    ASSERT_EQ(::rename(book.c_str(), (elsewhere / "Book").c_str()), 0);
    workspace->fileSystemChanged();
    // Gives the timed saves a chance to run. They cannot succeed without the folder, and the text,
    // the dirty mark and the selection must all outlast them.
    scheduler.advance(20);
    ASSERT_TRUE(workspace->document());
    EXPECT_EQ(workspace->document()->text(), "unsaved words");
    EXPECT_TRUE(workspace->document()->isDirty());
    EXPECT_EQ(workspace->document()->saveError(), "its folder was moved or deleted");
    EXPECT_EQ(workspace->selection(), chapter);

    // Saved elsewhere, it opens from there.
    const std::string rescued = parent / "rescued.md";
    // A false result means there is no error to report, so the save went through.
    EXPECT_FALSE(workspace->saveDocumentAs(rescued));
    EXPECT_EQ(test::readFile(rescued), "unsaved words");
    EXPECT_EQ(workspace->selection(), rescued);
    EXPECT_FALSE(workspace->document()->isDirty());
}

TEST_F(WorkspaceTest, editsThatCouldNotBeSaved_areNeverDroppedWithoutAsking) {
    const std::string one = folder.write("one.md", "one");
    const std::string two = folder.write("two.md", "two");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(one);
    workspace->document()->editorDidChange("unsaved");
    ::chmod(one.c_str(), 0444); // saving fails from now on

    // Nobody to ask: nothing is replaced.
    workspace->select(two);
    workspace->openFolder(folder.makeFolder("other"));
    EXPECT_EQ(workspace->selection(), one);
    EXPECT_EQ(workspace->document()->text(), "unsaved");
    // False means the application may not quit yet, because the edits would be lost.
    EXPECT_FALSE(workspace->applicationWillQuit());

    // The writer is asked; declining keeps everything, agreeing opens the other file.
    std::function<void()> discard;
    int asked = 0;
    // The hook is handed the step that drops the edits and carries on. Keeping it without calling
    // it stands for a writer who declines; calling it later completes the select that was held
    // back.
    workspace->askToDiscardUnsaved = [&](std::function<void()> go) {
        ++asked;
        discard = std::move(go);
    };
    workspace->select(two);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(workspace->selection(), one);
    discard();
    EXPECT_EQ(workspace->selection(), two);
    EXPECT_EQ(workspace->document()->text(), "two");
    // Discarding writes nothing, so the file still has its first text.
    EXPECT_EQ(test::readFile(one), "one");
}

// Adds a recovery store to the workspace fixture, in a temporary folder of its own so that the
// copies stay out of the folder being edited.
class RecoveryTest : public WorkspaceTest {
protected:
    // The fixture's store works on the same folder, so a test can use it to see which copies the
    // workspace has written or removed.
    std::shared_ptr<Workspace> makeWithStore() {
        return Workspace::create(*settings, scheduler, std::make_shared<InlineTreeWorker>(), store);
    }
    // A copy as a run that could not save would have left it.
    std::string leaveCopy(const std::string& original, const std::string& text) {
        // The copy records the date the original has at this moment, so the file must exist before
        // the call, and a change meant to count as later must come after it. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        const std::string id = RecoveryStore::newId();
        EXPECT_FALSE(store.write(id, original, FileSystem::modDate(original), text));
        return id;
    }
    // Must be declared before store, whose path is built from it; members are initialised in the
    // order of their declaration.
    TempFolder data;
    RecoveryStore store{data / "recovery"};
};

TEST_F(RecoveryTest, failingSave_keepsOneCurrentCopyUntilTheTextIsSaved) {
    const std::string doc = folder.write("ch.md", "v0");
    auto workspace = makeWithStore();
    workspace->openFolder(folder.path());
    workspace->select(doc);
    ::chmod(doc.c_str(), 0444); // saving fails from now on
    workspace->document()->editorDidChange("unsaved 1");
    // By now the timed save has been tried and has failed, which is what leaves the first copy.
    scheduler.advance(2);
    ASSERT_EQ(store.list().size(), 1u);
    workspace->document()->editorDidChange("unsaved 2");
    // The clock has not moved since the second edit, so it is the refused quit that brings the
    // copy up to date. The count stays at one because the same copy is replaced.
    EXPECT_FALSE(workspace->applicationWillQuit());
    const auto copies = store.list();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].originalPath, doc);
    EXPECT_EQ(copies[0].text, "unsaved 2");
    // The copy carries the date of the file version the edits were based on. A later run needs it
    // to tell whether the file has changed since.
    EXPECT_EQ(copies[0].fileDate, workspace->document()->lastKnownModDate());

    ::chmod(doc.c_str(), 0644);
    // The save is tried again without a new edit or any other call. Once it succeeds, the copy has
    // no more use and is removed.
    scheduler.advance(10);
    EXPECT_EQ(test::readFile(doc), "unsaved 2");
    EXPECT_TRUE(store.list().empty());
}

TEST_F(RecoveryTest, discardingTheUnsavedEdits_removesTheirCopy) {
    const std::string one = folder.write("one.md", "one");
    const std::string two = folder.write("two.md", "two");
    auto workspace = makeWithStore();
    // Agrees at once, so the select below drops the edits and goes through in a single call.
    workspace->askToDiscardUnsaved = [](std::function<void()> discard) { discard(); };
    workspace->openFolder(folder.path());
    workspace->select(one);
    ::chmod(one.c_str(), 0444);
    workspace->document()->editorDidChange("thrown away");
    workspace->select(two);
    EXPECT_EQ(workspace->selection(), two);
    EXPECT_TRUE(store.list().empty());

    // Closing without saving.
    ::chmod(two.c_str(), 0444);
    workspace->document()->editorDidChange("thrown away too");
    EXPECT_FALSE(workspace->applicationWillQuit());
    // With the edits dropped there is nothing left to save, so the same question about quitting
    // now gets a yes.
    workspace->discardUnsavedEdits();
    EXPECT_TRUE(workspace->applicationWillQuit());
    EXPECT_TRUE(store.list().empty());
}

TEST_F(RecoveryTest, open_putsTheTextIntoItsFileAsUnsavedEdits) {
    const std::string doc = folder.write("ch.md", "old words");
    const std::string id = leaveCopy(doc, "recovered words");
    // With last folder and file set, the file is already open when the copy is recovered. Its text
    // has to be replaced in place.
    settings->setLastFolder(folder.path());
    settings->setLastFile(doc);
    auto workspace = makeWithStore();
    ASSERT_EQ(workspace->recoveredTexts().size(), 1u);
    EXPECT_EQ(workspace->recoveredTexts()[0].originalPath, doc);

    ASSERT_TRUE(workspace->openRecovered(id));
    EXPECT_TRUE(workspace->recoveredTexts().empty());
    EXPECT_EQ(workspace->selection(), doc);
    const auto& document = workspace->document();
    EXPECT_EQ(document->text(), "recovered words");
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(document->revision(), 1); // the editor loads it
    // The file still has the date noted in the copy, so there is no other version to put aside.
    EXPECT_FALSE(document->keptCopy());
    EXPECT_EQ(store.list().size(), 1u); // until it is saved
    scheduler.advance(2);
    EXPECT_EQ(test::readFile(doc), "recovered words");
    EXPECT_TRUE(store.list().empty());
}

TEST_F(RecoveryTest, open_fileChangedSinceTheCopy_keepsThatVersionBesideIt) {
    const std::string doc = folder.write("ch.md", "old words");
    const std::string id = leaveCopy(doc, "recovered words");
    // The access time is left alone and the modification time is set to a fixed value. Without
    // that, a rewrite straight after the copy could carry the same date on a coarse clock and go
    // unnoticed.
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    std::ofstream(doc, std::ios::trunc) << "written in another editor";
    ::utimensat(AT_FDCWD, doc.c_str(), later, 0);
    auto workspace = makeWithStore();
    ASSERT_TRUE(workspace->openRecovered(id));
    ASSERT_TRUE(workspace->document()->keptCopy());
    // Both versions survive: the other editor's text in the kept copy, and the recovered text in
    // the file once the save is due.
    EXPECT_EQ(test::readFile(*workspace->document()->keptCopy()), "written in another editor");
    scheduler.advance(2);
    EXPECT_EQ(test::readFile(doc), "recovered words");
}

TEST_F(RecoveryTest, open_fileGone_becomesANewUntitledDocument) {
    const std::string gone = folder.write("book/gone.md", "x");
    const std::string id = leaveCopy(gone, "words of a deleted file");
    ::unlink(gone.c_str());
    // The second case goes a step further: the folder is removed as well, so there is no place
    // beside the original to put the text.
    const std::string lost = folder.write("lost/ch.md", "x");
    const std::string lostId = leaveCopy(lost, "words of a deleted folder");
    ::unlink(lost.c_str());
    ::rmdir((folder / "lost").c_str());
    auto workspace = makeWithStore();
    ASSERT_EQ(workspace->recoveredTexts().size(), 2u);

    // The folder is still there, so the text becomes a new file in it. It does not bring back
    // gone.md under its old name.
    ASSERT_TRUE(workspace->openRecovered(id));
    EXPECT_EQ(workspace->selection(), folder / "book/Untitled.md");
    EXPECT_EQ(workspace->document()->text(), "words of a deleted file");
    scheduler.advance(2);
    EXPECT_EQ(test::readFile(folder / "book/Untitled.md"), "words of a deleted file");

    ASSERT_TRUE(workspace->openRecovered(lostId));
    // With its folder gone, the text goes to the welcome folder instead.
    const std::string untitled = util::appendPath(Workspace::welcomeFolder(), "Untitled.md");
    EXPECT_EQ(workspace->selection(), untitled);
    scheduler.advance(2);
    EXPECT_EQ(test::readFile(untitled), "words of a deleted folder");
    EXPECT_TRUE(store.list().empty());
    EXPECT_TRUE(workspace->recoveredTexts().empty());
}

TEST_F(RecoveryTest, discard_removesTheCopyAndLeavesTheFile) {
    const std::string doc = folder.write("ch.md", "old words");
    const std::string id = leaveCopy(doc, "recovered words");
    auto workspace = makeWithStore();
    workspace->discardRecovered(id);
    EXPECT_TRUE(workspace->recoveredTexts().empty());
    EXPECT_TRUE(store.list().empty());
    EXPECT_EQ(test::readFile(doc), "old words");
    // The id no longer names a copy, so there is nothing to open.
    EXPECT_FALSE(workspace->openRecovered(id));
}

TEST_F(WorkspaceTest, select_fileThatCannotBeOpened_saysWhy) {
    // The length is given because a string built from the bare literal would end at the zero byte
    // and hold just "a".
    const std::string nul = folder.write("nul.md", std::string("a\0b", 3));
    const std::string good = folder.write("good.md", "fine");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(nul);
    EXPECT_FALSE(workspace->document());
    ASSERT_TRUE(workspace->openFailure());
    EXPECT_EQ(workspace->openFailure()->path, nul);
    EXPECT_EQ(test::readFile(nul), std::string("a\0b", 3));
    workspace->select(good);
    EXPECT_FALSE(workspace->openFailure());
}

TEST_F(WorkspaceTest, openFolder_removesStaleTemporaries) {
    const std::string stale = folder.write(".ch.md.scrivlet-Ab12Cd", "half a save");
    // Sets the date back 600 seconds, ten minutes, so the leftover cannot pass for a save still
    // under way.
    const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 600, 0}};
    ::utimensat(AT_FDCWD, stale.c_str(), old, 0);
    auto workspace = make();
    workspace->openFolder(folder.path());
    EXPECT_FALSE(util::exists(stale));
}

TEST_F(WorkspaceTest, fileSystemChanged_reloadsTheTreeTheIndexAndTheDocument) {
    folder.write("a/Cover.PNG", "1");
    const std::string doc = folder.write("ch.md", "v0");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(doc);
    folder.write("b/cover.png", "2");
    folder.write("new.md", "");
    std::ofstream(doc, std::ios::trunc) << "from another program";
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, doc.c_str(), later, 0);

    workspace->fileSystemChanged();
    // Two markdown files and two images: ch.md, new.md, a/Cover.PNG and b/cover.png.
    EXPECT_EQ(workspace->allFiles().size(), 4u);
    EXPECT_EQ(ImageCache::lookup()->root, folder.path());
    // The key is in lower case, so both images fall under cover.png. The entry must still name the
    // one in folder a after the second has appeared.
    EXPECT_EQ(ImageCache::lookup()->index.at("cover.png"), folder / "a/Cover.PNG");
    EXPECT_EQ(workspace->document()->text(), "from another program");
    EXPECT_EQ(workspace->document()->revision(), 1);
}

TEST_F(WorkspaceTest, watcher_reportsChangesToTheWorkspace) {
    auto workspace = make();
    workspace->openFolder(folder.path());
    folder.write("late.md", "x");
    // The real watcher reports through the main loop, and its news is then put on the scheduler.
    // Advancing before anything is pending would do nothing, so the test waits for that first.
    ASSERT_TRUE(test::spinMainLoopUntil([&] { return scheduler.pendingCount() > 0; }));
    scheduler.advance(1);
    EXPECT_EQ(workspace->allFiles().size(), 1u);
}

TEST_F(WorkspaceTest, relativePath) {
    auto workspace = make();
    // Without a root folder there is nothing to be relative to, so the bare file name is returned.
    EXPECT_EQ(workspace->relativePath("/x/y/ch.md"), "ch.md");
    workspace->openFolder(folder.path());
    EXPECT_EQ(workspace->relativePath(folder / "part1/ch1.md"), "part1/ch1.md");
    // This path begins with the same characters as the root but belongs to a folder beside it, as
    // /tmp/ax does to /tmp/a. The match has to end at a slash.
    EXPECT_EQ(workspace->relativePath(folder.path() + "x/ch.md"), "ch.md");
}

TEST_F(WorkspaceTest, applicationDeactivated_savesTheDocument) {
    const std::string doc = folder.write("ch.md", "v0");
    auto workspace = make();
    workspace->openFolder(folder.path());
    workspace->select(doc);
    workspace->document()->editorDidChange("v1");
    workspace->applicationDeactivated();
    EXPECT_EQ(test::readFile(doc), "v1");
    workspace->document()->editorDidChange("v2");
    // Asking to quit saves as well, so this edit needs no timer either.
    workspace->applicationWillQuit();
    EXPECT_EQ(test::readFile(doc), "v2");
}

TEST_F(WorkspaceTest, startUp_restoresTheLastFolderAndFile) {
    const std::string doc = folder.write("ch.md", "v0");
    settings->setLastFolder(folder.path());
    settings->setLastFile(doc);
    auto workspace = make();
    EXPECT_EQ(workspace->rootFolder(), folder.path());
    EXPECT_EQ(workspace->selection(), doc);

    // The last file still exists, but without its folder the new workspace starts with no root.
    settings->setLastFolder(folder / "gone");
    auto second = make();
    EXPECT_FALSE(second->rootFolder());
}

TEST_F(WorkspaceTest, firstLaunch_opensTheWelcomeDocumentOnce) {
    settings->setFlag(Settings::Key::welcomeShown, false);
    auto workspace = make();
    // The flag is set as soon as the workspace is made, while the welcome itself still waits on
    // the scheduler and nothing is selected yet.
    EXPECT_TRUE(settings->flag(Settings::Key::welcomeShown));
    EXPECT_FALSE(workspace->selection());
    scheduler.advance(0);
    const std::string welcome = util::appendPath(Workspace::welcomeFolder(), "Welcome to scrivlet.md");
    EXPECT_EQ(workspace->selection(), welcome);
    EXPECT_TRUE(util::exists(util::appendPath(Workspace::welcomeFolder(), "scrivlet-logo.png")));
    EXPECT_TRUE(Workspace::welcomeFolder().starts_with(util::homeFolder() + "/"));

    // Edits to the welcome document survive a later call.
    workspace->document()->editorDidChange("my own notes");
    // The edit has not been saved at this point. Opening the welcome again must neither lose it
    // nor write the stock text over it.
    workspace->openWelcome();
    EXPECT_EQ(test::readFile(welcome), "my own notes");

    // The second launch restores instead.
    ::unlink(welcome.c_str());
    // The flag is true by now. The file was deleted first, so that a welcome written a second time
    // would show.
    auto second = make();
    scheduler.advance(1);
    EXPECT_FALSE(util::exists(welcome));
}

TEST_F(WorkspaceTest, firstLaunch_withAFileHandedOver_skipsTheWelcome) {
    settings->setFlag(Settings::Key::welcomeShown, false);
    const std::string doc = folder.write("mine.md", "x");
    auto workspace = make();
    // Comes after the welcome has been put off but before the clock moves. The waiting step must
    // then leave the writer's own file selected.
    workspace->openExternal({doc});
    scheduler.advance(1);
    EXPECT_EQ(workspace->selection(), doc);
    EXPECT_EQ(workspace->rootFolder(), folder.path());
}

} // namespace
} // namespace scrivlet
