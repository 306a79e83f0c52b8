#include "rendering/ParseArena.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace scrivlet::ParseArena {

namespace {

// Each allocation is preceded by its usable size, which `reallocate` needs; sizes are rounded to
// a word, as cmark-gfm's own arena does, which keeps every allocation word-aligned.
constexpr size_t header = sizeof(size_t);
constexpr size_t firstBlock = size_t{1} << 20;
// What the arena keeps between parses; a larger parse gives the rest back.
constexpr size_t kept = size_t{16} << 20;
// Longer texts are parsed on the heap: their trees outgrow what the arena keeps, and the copies
// their growing strings leave behind in the arena cost more than its warm pages save (a 3.2 MB
// novel's export peaked at 166 MB with its tree in the arena, at 135 MB on the heap, in the same
// time).
constexpr size_t largestText = size_t{1} << 20;

// The mask works because `header` is a power of two: with 8-byte words, 13 becomes 16 and 16 stays
// 16.
size_t rounded(size_t bytes) { return (bytes + header - 1) & ~(header - 1); }

[[noreturn]] void outOfMemory() { std::abort(); }

class Arena final {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        for (const Block& block : blocks_) {
            std::free(block.memory);
        }
    }

    void* allocate(size_t bytes) {
        void* memory = take(bytes);
        // Blocks are reused without being cleared, so the zeroes that calloc promises are written
        // here.
        std::memset(memory, 0, bytes);
        return memory;
    }

    void* reallocate(void* old, size_t bytes) {
        if (old == nullptr) {
            return take(bytes);
        }
        auto* at = static_cast<char*>(old);
        const size_t size = sizeOf(at);
        if (bytes <= size) {
            return old;
        }
        // The last allocation grows where it is when its block has room.
        if (at == last_ && at + rounded(bytes) <= blocks_[current_].memory + blocks_[current_].size) {
            used_ += rounded(bytes) - size;
            setSize(at, rounded(bytes));
            return old;
        }
        // The old slice lies unused until `reset`. What follows the copied bytes is uninitialised,
        // as with realloc.
        void* moved = take(bytes);
        std::memcpy(moved, old, size);
        return moved;
    }

    void reset() {
        current_ = 0;
        used_ = 0;
        last_ = nullptr;
        size_t total = 0;
        size_t keep = 0;
        // The first block stays whatever its size. Of blocks of 1, 2, 4, 8 and 16 MiB the first
        // four are kept, 15 MiB in all; the fifth would make it 31.
        while (keep < blocks_.size() && (keep == 0 || total + blocks_[keep].size <= kept)) {
            total += blocks_[keep++].size;
        }
        for (size_t i = keep; i < blocks_.size(); ++i) {
            std::free(blocks_[i].memory);
        }
        blocks_.resize(keep);
    }

    void clear() {
        reset();
        for (const Block& block : blocks_) {
            std::free(block.memory);
        }
        blocks_.clear();
    }

    size_t held() const {
        size_t total = 0;
        for (const Block& block : blocks_) {
            total += block.size;
        }
        return total;
    }

    bool taken = false;

private:
    struct Block {
        char* memory;
        size_t size;
    };

    static size_t sizeOf(const char* at) {
        size_t size = 0;
        std::memcpy(&size, at - header, header);
        return size;
    }
    static void setSize(char* at, size_t size) { std::memcpy(at - header, &size, header); }

    // `bytes` of uninitialised memory.
    char* take(size_t bytes) {
        // Keeps the rounding and the added header from overflowing.
        if (bytes > SIZE_MAX / 2) {
            outOfMemory();
        }
        const size_t needed = header + rounded(bytes);
        while (blocks_.empty() || used_ + needed > blocks_[current_].size) {
            if (!blocks_.empty() && current_ + 1 < blocks_.size() && blocks_[current_ + 1].size >= needed) {
                ++current_;
            } else {
                // Blocks double, but a larger request sets its own size: 3 MiB after a 1 MiB block
                // gets 3, not 2. The rest of the block left behind stays unused until `reset`.
                const size_t size = std::max(needed, blocks_.empty() ? firstBlock : blocks_[current_].size * 2);
                auto* memory = static_cast<char*>(std::malloc(size));
                if (memory == nullptr) {
                    outOfMemory();
                }
                current_ = blocks_.empty() ? 0 : current_ + 1;
                blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(current_), Block{memory, size});
            }
            used_ = 0;
        }
        char* at = blocks_[current_].memory + used_ + header;
        used_ += needed;
        setSize(at, rounded(bytes));
        last_ = at;
        return at;
    }

    std::vector<Block> blocks_;
    size_t current_ = 0;
    size_t used_ = 0;
    char* last_ = nullptr;
};

thread_local Arena arena;

void* arenaCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        outOfMemory();
    }
    return arena.allocate(count * size);
}

void* arenaRealloc(void* old, size_t bytes) { return arena.reallocate(old, bytes); }

void arenaFree(void*) {}

// One table serves all threads, because the functions look up the thread-local `arena` at each
// call; memory must therefore be resized on the thread that allocated it.
cmark_mem allocator{arenaCalloc, arenaRealloc, arenaFree};

} // namespace

bool suits(size_t bytes) { return bytes <= largestText; }

cmark_mem* acquire() {
    if (arena.taken) {
        return nullptr;
    }
    arena.taken = true;
    return &allocator;
}

void release() {
    arena.reset();
    arena.taken = false;
}

void giveBack() {
    if (!arena.taken) {
        arena.clear();
    }
}

size_t heldBytes() { return arena.held(); }

} // namespace scrivlet::ParseArena
