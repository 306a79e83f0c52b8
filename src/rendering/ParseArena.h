#pragma once

#include <cstddef>

struct cmark_mem;

namespace scrivlet::ParseArena {

// Memory for one cmark-gfm parse and its tree, bump-allocated from blocks that belong to the
// calling thread and are kept from one parse to the next, so a parse finds its pages already
// mapped instead of asking for fresh zeroed ones. Each thread has one such arena; a tree made on
// it is built, walked and destroyed on that thread.

// Whether a text of `bytes` is parsed in the arena; a long one is better on the heap, where the
// copies its growing strings leave behind are given back as they grow.
bool suits(size_t bytes);
// The allocator of this thread's arena, or nullptr while a tree made on it still lives.
cmark_mem* acquire();
// Forgets everything allocated since `acquire`; the blocks stay for the next parse.
void release();
// Frees the blocks this thread's arena keeps for its next parse, unless a tree made on it still
// lives: for a thread that may not parse again for a while.
void giveBack();
// The bytes this thread's arena holds.
size_t heldBytes();

} // namespace scrivlet::ParseArena
