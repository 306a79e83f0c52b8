#pragma once

#include <cstdint>
#include <string>

namespace scrivlet::util {

// The count with the grouping of `locale` (the user's when empty), such as "12,345".
std::string groupedCount(int64_t count, const std::string& locale = {});

} // namespace scrivlet::util
