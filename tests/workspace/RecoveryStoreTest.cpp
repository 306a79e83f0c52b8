#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

#include "support/TempFolder.h"
#include "util/Paths.h"
#include "workspace/RecoveryStore.h"

namespace scrivlet {
namespace {

using test::TempFolder;

class RecoveryStoreTest : public testing::Test {
protected:
    TempFolder folder;
    RecoveryStore store{folder / "data/scrivlet/recovery"};
};

TEST_F(RecoveryStoreTest, write_listsEachDocumentWithItsPathDateAndText) {
    const std::string one = RecoveryStore::newId();
    const std::string two = RecoveryStore::newId();
    ASSERT_NE(one, two);
    const time_t before = ::time(nullptr);
    ASSERT_FALSE(store.write(one, "/book/Chapter One.md", FileSystem::ModDate{1700000000, 5}, "first words"));
    // Any name a file can have, a line break included, comes back as it was.
    ASSERT_FALSE(store.write(two, "/book/odd\nname=%41 \u66f8.md", std::nullopt, ""));
    // The same id again replaces its copy: one file per document, however often its save fails.
    ASSERT_FALSE(store.write(one, "/book/Chapter One.md", FileSystem::ModDate{1700000000, 5}, "first words, more"));
    const time_t after = ::time(nullptr);

    auto entries = store.list();
    ASSERT_EQ(entries.size(), 2u);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.text > b.text; });
    EXPECT_EQ(entries[0].id, one);
    EXPECT_EQ(entries[0].originalPath, "/book/Chapter One.md");
    EXPECT_EQ(entries[0].text, "first words, more");
    EXPECT_EQ(entries[0].fileDate, (FileSystem::ModDate{1700000000, 5}));
    EXPECT_GE(entries[0].savedAt, before);
    EXPECT_LE(entries[0].savedAt, after);
    EXPECT_EQ(entries[1].originalPath, "/book/odd\nname=%41 \u66f8.md");
    EXPECT_EQ(entries[1].text, "");
    EXPECT_FALSE(entries[1].fileDate);

    // Only this user may look in.
    struct stat info {};
    ASSERT_EQ(::stat(store.folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    store.remove(one);
    entries = store.list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, two);
    store.remove(two);
    EXPECT_TRUE(store.list().empty());
}

TEST_F(RecoveryStoreTest, list_newestFirst) {
    const std::string older = RecoveryStore::newId();
    const std::string newer = RecoveryStore::newId();
    ASSERT_FALSE(store.write(older, "/a.md", std::nullopt, "a"));
    ASSERT_FALSE(store.write(newer, "/b.md", std::nullopt, "b"));
    // Dated an hour earlier, as a copy from an earlier run would be.
    const std::string file = util::appendPath(store.folder(), older + ".recovery");
    std::string bytes = test::readFile(file);
    const size_t saved = bytes.find("saved=") + 6;
    const size_t end = bytes.find('\n', saved);
    bytes.replace(saved, end - saved, std::to_string(std::stoll(bytes.substr(saved, end - saved)) - 3600));
    folder.write("data/scrivlet/recovery/" + older + ".recovery", bytes);
    const auto entries = store.list();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, newer);
    EXPECT_EQ(entries[1].id, older);
}

TEST_F(RecoveryStoreTest, list_passesOverWhatIsNotAWholeCopy) {
    const std::string good = RecoveryStore::newId();
    ASSERT_FALSE(store.write(good, "/book/ch.md", std::nullopt, "kept words"));
    const std::string whole = test::readFile(util::appendPath(store.folder(), good + ".recovery"));
    auto copyNamed = [&](std::string_view content) {
        folder.write("data/scrivlet/recovery/" + RecoveryStore::newId() + ".recovery", content);
    };
    copyNamed(whole.substr(0, whole.size() - 3)); // cut short
    copyNamed(whole + "more");                    // longer than it says
    copyNamed("");                                // empty
    copyNamed("not a copy at all\n\ntext");       // foreign
    std::string relative = whole;
    relative.replace(relative.find("path=/"), 6, "path=");
    copyNamed(relative); // no absolute path
    std::string latin1 = whole;
    latin1.replace(latin1.find("kept words"), 10, "kept w\xf6rds");
    copyNamed(latin1); // text that is not UTF-8
    // Names that are not ours are never read, and no id can name a file elsewhere.
    folder.write("data/scrivlet/recovery/notes.recovery", whole);
    folder.write("data/scrivlet/recovery/" + good + ".txt", whole);
    EXPECT_TRUE(store.write("../../escaped", "/x.md", std::nullopt, "x"));
    EXPECT_FALSE(util::exists(folder / "escaped.recovery"));

    const auto entries = store.list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, good);
    EXPECT_EQ(entries[0].text, "kept words");

    // A missing folder lists nothing.
    EXPECT_TRUE(RecoveryStore(folder / "nowhere").list().empty());
}

} // namespace
} // namespace scrivlet
