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
    doc->signalChanged().connect([&] { ++signals; });
    doc->editorDidChange("same");
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(signals, 0);
}

TEST_F(DocumentTest, autosave_writesOnce1_5sAfterTheLastEdit) {
    auto doc = open("v0");
    int writes = 0; // dirty-to-clean transitions
    bool wasDirty = false;
    doc->signalChanged().connect([&] {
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

TEST_F(DocumentTest, reload_followsOutsideChangesOnlyWhenClean) {
    auto doc = open("v0");
    int signals = 0;
    doc->signalChanged().connect([&] { ++signals; });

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

    // Unsaved edits win; the next save overwrites the other program's version.
    doc->editorDidChange("mine");
    rewriteOutside(path, "outside 2", 20);
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->text(), "mine");
    doc->save();
    EXPECT_EQ(test::readFile(path), "mine");

    // Deleted while clean: the text stays.
    ::unlink(path.c_str());
    doc->reloadIfChangedOnDisk();
    EXPECT_EQ(doc->text(), "mine");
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
