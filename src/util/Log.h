#pragma once

#include <string>

namespace scrivlet::util {

// One warning line in the system log (structured g_log, domain "scrivlet"). The text goes in as
// data, never as a format.
void logWarning(const std::string& message);

} // namespace scrivlet::util
