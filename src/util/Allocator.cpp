#include "util/Allocator.h"

#include <malloc.h>

namespace scrivlet::util {

void keepFreedMemory() {
    // Blocks up to 256 MiB come from the heap, and the heap is trimmed only beyond 512 MiB free.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

void releaseFreedMemory() { malloc_trim(0); }

} // namespace scrivlet::util
