#include <gtest/gtest.h>

#include <unistd.h>

#include "support/TempFolder.h"
#include "util/Paths.h"
#include "workspace/FileTreeLoader.h"
#include "workspace/ImageIndex.h"

namespace scrivlet {
namespace {

using test::TempFolder;

std::vector<std::string> names(const std::vector<FileNode>& nodes) {
    std::vector<std::string> out;
    for (const FileNode& n : nodes) {
        out.emplace_back(util::lastComponent(n.path));
    }
    return out;
}

using Names = std::vector<std::string>;

TEST(FileKind, of_classifiesByLowerCasedExtension) {
    const std::pair<const char*, std::optional<FileKind>> cases[] = {
        {"NOTES.TXT", FileKind::markdown}, {"a.md", FileKind::markdown}, {"x.mdx", FileKind::markdown},
        {"a.PNG", FileKind::image},        {"a.svg", FileKind::image},   {"a.c++", FileKind::text},
        {"a.json5", FileKind::text},       {"README", std::nullopt},     {"report.pdf", std::nullopt},
        {"archive.tar.gz", std::nullopt},  {".md", FileKind::markdown}};
    for (auto [name, kind] : cases) {
        EXPECT_EQ(fileKindOf(std::string("/x/") + name), kind) << name;
    }
}

TEST(FileTreeLoader, load_leavesOutHiddenSkippedAndEmptyFolders) {
    TempFolder root;
    root.write("A/a.md");
    root.write("A/S/s.png");
    root.write("z.txt");
    root.write("README");
    root.write("report.pdf");
    root.write("only-unknown/x.pdf");
    root.makeFolder("empty/nested");
    root.write("build/b.md");
    root.write("deep/build/b.md");
    root.write("Build/kept.md");
    root.write(".git/config.md");
    root.write(".hidden.md");

    const auto tree = FileTreeLoader::load(root.path());
    EXPECT_EQ(names(tree), (Names{"A", "Build", "z.txt"}));
    EXPECT_EQ(names(*tree[0].children), (Names{"S", "a.md"}));
    EXPECT_EQ(tree[0].kind, FileKind::folder);
    EXPECT_EQ(tree[2].kind, FileKind::markdown);
    EXPECT_FALSE(tree[2].children);
    EXPECT_EQ(names(allFiles(tree)), (Names{"s.png", "a.md", "kept.md", "z.txt"}));
}

TEST(FileTreeLoader, load_sortsFoldersFirstInNaturalOrder) {
    TempFolder root;
    for (const char* name : {"Chapter 10.md", "chapter 2.md", "Chapter 1.md", "a.md"}) {
        root.write(name);
    }
    root.write("zeta/x.md");
    EXPECT_EQ(names(FileTreeLoader::load(root.path())),
              (Names{"zeta", "a.md", "Chapter 1.md", "chapter 2.md", "Chapter 10.md"}));
}

TEST(FileTreeLoader, load_missingRoot_isEmpty) { EXPECT_TRUE(FileTreeLoader::load("/no/such/folder/anywhere").empty()); }

TEST(FileTreeLoader, load_linkToFolderAbove_isWalkedOnce) {
    TempFolder root;
    root.write("book/ch.md");
    ASSERT_EQ(::symlink(root.path().c_str(), (root / "book/loop").c_str()), 0);
    const auto tree = FileTreeLoader::load(root.path());
    EXPECT_EQ(names(allFiles(tree)), (Names{"ch.md"}));
}

TEST(ImageIndex, firstListedImageKeepsTheName) {
    TempFolder root;
    root.write("a/Cover.png");
    root.write("b/cover.PNG");
    root.write("notes.md");
    const auto index = imageIndexFor(FileTreeLoader::load(root.path()));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at("cover.png"), root / "a/Cover.png");
}

} // namespace
} // namespace scrivlet
