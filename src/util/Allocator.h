#pragma once

namespace scrivlet::util {

// Keeps freed memory in the process instead of handing every large block back to the system.
// A render builds several strings of the manuscript's size; on a system that maps each of them
// afresh, the page faults of touching new memory cost more than the rendering itself. Call once,
// first thing in main.
void keepFreedMemory();

// Hands the freed memory kept so far back to the system. For moments of rest: the next render
// touches fresh memory again.
void releaseFreedMemory();

} // namespace scrivlet::util
