#pragma once

#include <optional>
#include <string>

#include "util/FileText.h"

namespace scrivlet {

// Why the app cannot open a path given on its command line, or none when it can: a folder, a
// picture (by its name) of at most `util::maxMediaFileBytes`, or any other regular file that is
// UTF-8 text the editor can hold. Pipes and devices are refused without waiting on them.
std::optional<util::ReadError> openProblem(const std::string& path);

} // namespace scrivlet
