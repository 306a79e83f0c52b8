#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/TempFolder.h"

namespace scrivlet::test {

// A named pipe at `relative` inside `folder`; its path.
std::string makeFifo(const TempFolder& folder, const std::string& relative);

// A file of `size` bytes that takes no room on disk: `head`, then zeros up to `size`.
std::string makeSparseFile(const TempFolder& folder, const std::string& relative, size_t size,
                           const std::string& head = "");

// Runs `read`, which may open the pipe at `fifo`. When it is still waiting after a few seconds, a
// writer opens and closes the pipe so that it returns, and the answer is false: the call blocked.
bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& read);

} // namespace scrivlet::test
