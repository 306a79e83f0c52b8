#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"
#include "workspace/MarkdownDocument.h"

namespace scrivlet {
namespace {

using test::ManualScheduler;
using test::TempFolder;

// Rewrites a file as another program would, with a modification date that differs from the
// one before even on a coarse clock.
void rewriteOutside(const std::string& path, const std::string& text, int secondsLater = 5) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    struct stat info {};
    ::stat(path.c_str(), &info);
    const timespec times[2] = {{info.st_atim.tv_sec, 0}, {info.st_mtim.tv_sec + secondsLater, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class DocumentTest : public testing::Test {
protected:
    std::shared_ptr<MarkdownDocument> open(const std::string& text = "Hello") {
        path = folder.write("ch.md", text);
        return MarkdownDocument::load(path, scheduler);
    }
    TempFolder folder;
    ManualScheduler scheduler;
    std::string path;
};

TEST_F(DocumentTest, load_refusesWhatTheEditorCannotHoldAndSaysWhy) {
    ::mkfifo((folder / "pipe.md").c_str(), 0644);
    const std::string big = folder.write("big.md");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(util::maxTextFileBytes + 1)), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder.write("nul.md", std::string("a\0b", 3)), "holds a NUL byte, which a text editor can't show"},
        {folder.write("latin1.md", "caf\xe9"), "not valid UTF-8 text"},
        {folder.write("utf16.md", std::string("\xff\xfeH\0i\0", 6)), "not valid UTF-8 text"},
        {folder / "pipe.md", "a pipe, not a file"},
        {"/dev/zero", "a device, not a file"},
        {folder.path(), "a folder, not a file"},
        {big, "too large (the limit is 33.6\u00a0MB)"},
        {folder / "missing.md", "No such file or directory"},
    };
    for (const auto& c : cases) {
        util::ReadError why;
        EXPECT_FALSE(MarkdownDocument::load(c.path, scheduler, &why)) << c.path;
        EXPECT_EQ(why.reason, c.reason) << c.path;
    }
}

TEST_F(DocumentTest, load_isStrictUtf8) {
    EXPECT_FALSE(MarkdownDocument::load(folder.write("latin1.md", "caf\xe9"), scheduler));
    EXPECT_FALSE(MarkdownDocument::load(folder / "missing.md", scheduler));
    EXPECT_FALSE(MarkdownDocument::load(folder.path(), scheduler));
    auto doc = open("caf\u00e9");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->text(), "caf\u00e9");
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(doc->revision(), 0);
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(doc->lastKnownModDate(), (FileSystem::ModDate{info.st_mtim.tv_sec, info.st_mtim.tv_nsec}));
}

TEST_F(DocumentTest, editorDidChange_equalTextChangesNothing) {
    auto doc = open("same");
    int signals = 0;
    doc->signalTextChanged().connect([&] { ++signals; });
    doc->signalStateChanged().connect([&] { ++signals; });
    doc->editorDidChange("same");
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(signals, 0);
}

TEST_F(DocumentTest, autosave_writesOnce1_5sAfterTheLastEdit) {
    auto doc = open("v0");
    int writes = 0; // dirty-to-clean transitions
    bool wasDirty = false;
    doc->signalStateChanged().connect([&] {
        writes += wasDirty && !doc->isDirty() ? 1 : 0;
        wasDirty = doc->isDirty();
    });
    for (int i = 1; i <= 10; ++i) {
        doc->editorDidChange("v" + std::to_string(i));
        scheduler.advance(0.5);
    }
    EXPECT_EQ(test::readFile(path), "v0");
    scheduler.advance(0.99);
    EXPECT_EQ(test::readFile(path), "v0");
    scheduler.advance(0.02);
    EXPECT_EQ(test::readFile(path), "v10");
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(doc->isDirty());
}

TEST_F(DocumentTest, autosave_steadyTypingIsSavedWithinTenSeconds) {
    auto doc = open("v0");
    std::vector<double> saves; // when the document went from dirty to clean
    bool wasDirty = false;
    doc->signalStateChanged().connect([&] {
        if (wasDirty && !doc->isDirty()) {
            saves.push_back(scheduler.now());
        }
        wasDirty = doc->isDirty();
    });
    for (int i = 1; i <= 50; ++i) { // a keystroke every 0.5 s for 25 s
        doc->editorDidChange("v" + std::to_string(i));
        scheduler.advance(0.5);
    }
    EXPECT_EQ(saves, (std::vector<double>{10.0, 20.0}));
    scheduler.advance(1.5);
    EXPECT_EQ(test::readFile(path), "v50");
}

TEST_F(DocumentTest, editsWithoutTheText_areTakenOnlyWhenNeeded) {
    auto doc = open("v0");
    std::string editor = "v0";
    int taken = 0;
    auto source = [&] {
        ++taken;
        return editor;
    };
    for (int i = 1; i <= 100; ++i) {
        editor = "v" + std::to_string(i);
        doc->editorDidChange(source);
    }
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(taken, 0);
    scheduler.advance(2);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(test::readFile(path), "v100");

    // Typed and taken back: nothing is written, and the document is clean again.
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), old, 0);
    auto again = MarkdownDocument::load(path, scheduler);
    editor = "v100!";
    again->editorDidChange(source);
    editor = "v100";
    again->editorDidChange(source);
    EXPECT_TRUE(again->save());
    EXPECT_FALSE(again->isDirty());
    EXPECT_EQ(FileSystem::modDate(path)->seconds, 1000);
    // A text of the file's size that is not the file's is written.
    editor = "v101";
    again->editorDidChange(source);
    EXPECT_TRUE(again->save());
    EXPECT_EQ(test::readFile(path), "v101");
}

TEST_F(DocumentTest, autosave_ofAReleasedDocumentDoesNothing) {
    auto doc = open("v0");
    doc->editorDidChange("v1");
    std::weak_ptr<MarkdownDocument> weak = doc;
    doc.reset();
    EXPECT_TRUE(weak.expired());
    scheduler.advance(2);
    EXPECT_EQ(test::readFile(path), "v0");
}

TEST_F(DocumentTest, save_cleanDocumentWritesNothing) {
    auto doc = open("v0");
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), old, 0);
    auto reloaded = MarkdownDocument::load(path, scheduler);
    EXPECT_TRUE(reloaded->save());
    EXPECT_EQ(FileSystem::modDate(path)->seconds, 1000);
}

TEST_F(DocumentTest, save_keepsPermissionsAndRecreatesADeletedFile) {
    auto doc = open("v0");
    ::chmod(path.c_str(), 0640);
    doc->editorDidChange("v1");
    ASSERT_TRUE(doc->save());
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(doc->lastKnownModDate(), FileSystem::modDate(path));

    doc->editorDidChange("v2");
    ::unlink(path.c_str());
    ASSERT_TRUE(doc->save());
    EXPECT_EQ(test::readFile(path), "v2");
}

TEST_F(DocumentTest, save_ownWriteIsNotTakenForAnOutsideChange) {
    auto doc = open("v0");
    doc->editorDidChange("v1");
    doc->save();
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->revision(), 0);
    EXPECT_EQ(doc->text(), "v1");
}

// As root, permission bits do not stop a write, so the failing save runs as an unprivileged
// user in a child process.
TEST_F(DocumentTest, save_intoReadOnlyFolder_logsOneLineAndStaysDirty) {
    const std::string locked = folder.makeFolder("locked");
    const std::string file = folder.write("locked/ch.md", "v0");
    ::chmod(file.c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    ::chmod(folder.path().c_str(), 0755);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(10);
        }
        test::capturedLog().clear();
        ManualScheduler childScheduler;
        auto doc = MarkdownDocument::load(file, childScheduler);
        if (!doc) {
            ::_exit(11);
        }
        doc->editorDidChange("v1");
        const bool saved = doc->save();
        const auto& log = test::capturedLog();
        const bool oneLine = log.size() == 1 && log[0] == "scrivlet: save failed for " + file + ": Permission denied";
        ::_exit(!saved && doc->isDirty() && oneLine && test::readFile(file) == "v0" ? 0 : 12);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Nothing the writer does is needed once the cause is gone: the save is tried again every 10 s
// while it fails, and the error goes with the first success. The same reason is logged once.
TEST_F(DocumentTest, save_failing_isTriedAgainEvery10sUntilItSucceeds) {
    const std::string part = folder.makeFolder("part");
    path = folder.write("part/ch.md", "v0");
    auto doc = MarkdownDocument::load(path, scheduler);
    doc->editorDidChange("v1");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::rmdir(part.c_str()), 0);
    test::capturedLog().clear();
    scheduler.advance(1.5); // the autosave fails
    ASSERT_EQ(doc->saveError(), "its folder was moved or deleted");
    scheduler.advance(10); // so does the first retry
    EXPECT_TRUE(doc->saveError());
    EXPECT_EQ(test::capturedLog().size(), 1u);

    folder.makeFolder("part");
    scheduler.advance(9.9);
    EXPECT_FALSE(util::exists(path));
    scheduler.advance(0.2);
    EXPECT_EQ(test::readFile(path), "v1");
    EXPECT_FALSE(doc->isDirty());
    EXPECT_FALSE(doc->saveError());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(DocumentTest, reload_followsOutsideChangesOnlyWhenClean) {
    auto doc = open("v0");
    int signals = 0;
    doc->signalStateChanged().connect([&] { ++signals; });

    rewriteOutside(path, "outside 1");
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->text(), "outside 1");
    EXPECT_EQ(doc->revision(), 1);
    EXPECT_GT(signals, 0);

    // Only touched: the date moves, the revision does not.
    rewriteOutside(path, "outside 1", 10);
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->revision(), 1);
    EXPECT_EQ(doc->lastKnownModDate(), FileSystem::modDate(path));

    // Not UTF-8: ignored.
    rewriteOutside(path, "caf\xe9", 15);
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->text(), "outside 1");

    // Unsaved edits win; the next save overwrites the other program's version (the copy it keeps
    // is tested below).
    doc->editorDidChange("mine");
    rewriteOutside(path, "outside 2", 20);
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->text(), "mine");
    doc->save();
    EXPECT_EQ(test::readFile(path), "mine");
    ASSERT_TRUE(doc->keptCopy());
    ::unlink(doc->keptCopy()->c_str());

    // Deleted while clean: the text stays.
    ::unlink(path.c_str());
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->text(), "mine");
}

TEST_F(DocumentTest, save_keepsTheVersionAnotherProgramWroteMeanwhile) {
    auto doc = open("v0");
    doc->editorDidChange("my words");
    // Another program appends within the autosave's delay.
    std::ofstream(path, std::ios::app) << " and theirs";
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), later, 0);
    scheduler.advance(2);
    EXPECT_EQ(test::readFile(path), "my words");
    ASSERT_TRUE(doc->keptCopy());
    EXPECT_EQ(test::readFile(*doc->keptCopy()), "v0 and theirs");
    EXPECT_EQ(util::parentPath(*doc->keptCopy()), folder.path());
    EXPECT_TRUE(std::string(util::lastComponent(*doc->keptCopy())).starts_with("ch.outside-edit-"));
    EXPECT_TRUE(doc->keptCopy()->ends_with(".md"));

    // Our own saves and a mere touch keep nothing more.
    doc->dismissKeptCopy();
    doc->editorDidChange("more words");
    doc->save();
    rewriteOutside(path, "more words", 30);
    doc->editorDidChange("still more");
    doc->save();
    EXPECT_FALSE(doc->keptCopy());
    EXPECT_EQ(test::readFile(path), "still more");
}

// The temporary file and the kept copy add to the name; names the file system takes must still
// save, and so must the other program's version, cut between characters where a cut is needed.
TEST_F(DocumentTest, save_namesAtTheFileSystemsLimit_saveAndKeepTheOutsideVersion) {
    std::string cjk;
    for (int i = 0; i < 80; ++i) {
        cjk += "\u66f8";
    }
    std::string accents;
    for (int i = 0; i < 126; ++i) {
        accents += "\u00e9";
    }
    const std::string names[] = {std::string(252, 'a') + ".md", cjk + ".md", accents + ".md", "x." + std::string(250, 'e'),
                                 std::string(255, 'n')};
    for (const std::string& name : names) {
        ASSERT_LE(name.size(), 255u);
        TempFolder box;
        path = box.write(name, "v0");
        auto doc = MarkdownDocument::load(path, scheduler);
        ASSERT_TRUE(doc) << name;
        doc->editorDidChange("v1");
        EXPECT_TRUE(doc->save()) << name << ": " << doc->saveError().value_or("");
        EXPECT_EQ(test::readFile(path), "v1");

        rewriteOutside(path, "theirs");
        doc->editorDidChange("v2");
        EXPECT_TRUE(doc->save()) << name << ": " << doc->saveError().value_or("");
        EXPECT_EQ(test::readFile(path), "v2");
        ASSERT_TRUE(doc->keptCopy()) << name;
        EXPECT_EQ(test::readFile(*doc->keptCopy()), "theirs");
        const std::string kept(util::lastComponent(*doc->keptCopy()));
        EXPECT_LE(kept.size(), 255u);
        EXPECT_TRUE(util::isValidUtf8(kept)) << kept;
        EXPECT_EQ(kept.substr(0, 1), name.substr(0, 1));
        EXPECT_NE(kept.find(".outside-edit-"), std::string::npos) << kept;
    }
}

TEST_F(DocumentTest, readOnlyFile_isNeverReplaced) {
    auto doc = open("v0");
    ::chmod(path.c_str(), 0444);
    auto readOnly = MarkdownDocument::load(path, scheduler);
    EXPECT_TRUE(readOnly->isReadOnly());
    readOnly->editorDidChange("v1");
    EXPECT_FALSE(readOnly->isDirty());

    // Made read-only while open: the save fails and says why; the file keeps its bytes.
    doc->editorDidChange("v2");
    EXPECT_FALSE(doc->save());
    EXPECT_EQ(doc->saveError(), "the file is read-only");
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(test::readFile(path), "v0");
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0444u);

    // Saved elsewhere: the document lives there from now on.
    const std::string copy = folder / "copy.md";
    EXPECT_FALSE(doc->saveAs(copy));
    EXPECT_EQ(doc->path(), copy);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_FALSE(doc->saveError());
    EXPECT_EQ(test::readFile(copy), "v2");
}

TEST_F(DocumentTest, removeStaleTemporaries_removesOnlyOldOnesOfOurOwn) {
    const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
    const std::string stale[] = {folder.write(".ch.md.scrivlet-a1B2c3", "half"),
                                 folder.write("part/.two.md.scrivlet-XyZ987", "half")};
    const std::string kept[] = {
        folder.write(".ch.md.scrivlet-fresh1", "being written"), folder.write(".ch.md.scrivlet-toolong", "not ours"),
        folder.write("ch.md.scrivlet-abcdef", "not hidden"), folder.write(".notes.md", "a writer's file")};
    for (const auto& file : stale) {
        ::utimensat(AT_FDCWD, file.c_str(), old, 0);
    }
    for (const auto& file : kept) {
        if (!file.ends_with("fresh1")) {
            ::utimensat(AT_FDCWD, file.c_str(), old, 0);
        }
    }
    // A link to a folder elsewhere is not followed.
    TempFolder outside;
    const std::string elsewhere = outside.write(".x.md.scrivlet-abc123", "elsewhere");
    ::utimensat(AT_FDCWD, elsewhere.c_str(), old, 0);
    ::symlink(outside.path().c_str(), (folder / "link").c_str());

    EXPECT_EQ(FileSystem::removeStaleTemporaries(folder.path()), 2);
    for (const auto& file : stale) {
        EXPECT_FALSE(util::exists(file)) << file;
    }
    for (const auto& file : kept) {
        EXPECT_TRUE(util::exists(file)) << file;
    }
    EXPECT_TRUE(util::exists(elsewhere));
}

// A child saves large texts over and over and is killed at random moments: the file must
// always hold one complete version.
TEST_F(DocumentTest, save_killedAtAnyMoment_leavesOneCompleteVersion) {
    auto version = [](int n) {
        const std::string head = "version " + std::to_string(n) + "\n";
        return head + std::string(3 << 20, static_cast<char>('a' + n % 26)) + "\nend " + std::to_string(n) + "\n";
    };
    path = folder.write("book.md", version(0));
    std::mt19937 random(42);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ManualScheduler childScheduler;
            auto doc = MarkdownDocument::load(path, childScheduler);
            for (int n = 1;; ++n) {
                doc->editorDidChange(version(n));
                doc->save();
            }
        }
        ::usleep(2000 + random() % 60000); // a random moment, not a wait for a result
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string text = test::readFile(path);
        const size_t firstLine = text.find('\n');
        ASSERT_NE(firstLine, std::string::npos);
        const int n = std::stoi(text.substr(8, firstLine - 8));
        EXPECT_EQ(text, version(n)) << "round " << round;
    }
}

} // namespace
} // namespace scrivlet
