#include <gtest/gtest.h>

#include <thread>

#include "support/Resident.h"
#include "support/TempFolder.h"
#include "util/Allocator.h"
#include "util/FileText.h"

namespace scrivlet {
namespace {

using test::residentMB;

// A text read aside is read as any text is: the same bytes, the same refusals.
TEST(FileText, readAside_readsAndRefusesAsTheWholeReadDoes) {
    test::TempFolder folder;
    folder.write("prose.md", "# Café\n\nWords.\n");
    folder.write("latin1.md", std::string("caf\xe9\n"));
    folder.write("nul.md", std::string("a\0b", 3));
    folder.write("sub/x.md", "x");
    for (const char* name : {"prose.md", "latin1.md", "nul.md", "sub", "missing.md"}) {
        const auto whole = util::readTextFile(folder / name);
        const auto aside = util::readTextFileAside(folder / name);
        ASSERT_EQ(whole.index(), aside.index()) << name;
        if (const auto* text = std::get_if<std::string>(&whole)) {
            EXPECT_EQ(std::string_view(*text), std::string_view(std::get<util::AsideText>(aside))) << name;
        } else {
            EXPECT_EQ(std::get<util::ReadError>(whole).reason, std::get<util::ReadError>(aside).reason) << name;
        }
    }
}

// Where it matters: a worker thread that read a long text keeps none of it, though the app keeps
// freed memory in its heaps.
TEST(FileText, readAside_onAThread_givesTheTextBack) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator keeps and hands back memory its own way";
#endif
    util::keepFreedMemory();
    test::TempFolder folder;
    const std::string path = folder.write("novel.md", std::string(24 << 20, 'w'));
    const long before = residentMB();
    size_t length = 0;
    std::thread([&] {
        const auto text = util::readTextFileAside(path);
        length = std::get<util::AsideText>(text).size();
    }).join();
    EXPECT_EQ(length, size_t{24} << 20);
    EXPECT_LT(residentMB() - before, 8);
}

} // namespace
} // namespace scrivlet
