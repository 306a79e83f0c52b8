#pragma once

#include <string>
#include <vector>

namespace scrivlet::test {

// Messages logged in the "scrivlet" domain since the tests started; tests may clear it.
std::vector<std::string>& capturedLog();

} // namespace scrivlet::test
