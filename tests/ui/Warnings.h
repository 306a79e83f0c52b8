#pragma once

#include <string>
#include <vector>

namespace scrivlet::test {

// Records the messages of every warning logged from now on (they are still printed).
void recordWarnings();
// The warnings recorded so far.
std::vector<std::string> recordedWarnings();

} // namespace scrivlet::test
