#pragma once

namespace scrivlet::util {

// Lowers the calling thread's scheduling priority: for work in the background (rendering,
// decoding), which must yield to the main thread when the processors are busy, so the writer's
// keys are never kept waiting behind it.
void runInBackground();

} // namespace scrivlet::util
