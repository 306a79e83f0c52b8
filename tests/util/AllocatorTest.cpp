#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/Resident.h"
#include "util/Allocator.h"

namespace scrivlet {
namespace {

using test::residentMB;

// What the app relies on: freed memory stays while the writer types, and goes back at rest.
TEST(Allocator, freedMemoryIsKeptUntilItIsReleased) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator keeps and hands back memory its own way";
#endif
    util::keepFreedMemory();
    std::vector<void*> blocks;
    for (int i = 0; i < 96; ++i) {
        blocks.push_back(std::malloc(1 << 20));
        std::memset(blocks.back(), 1, 1 << 20);
    }
    const long used = residentMB();
    for (void* block : blocks) {
        std::free(block);
    }
    EXPECT_GT(residentMB(), used - 16) << "freed blocks were handed back at once";
    util::releaseFreedMemory();
    EXPECT_LT(residentMB(), used - 64);
}

} // namespace
} // namespace scrivlet
