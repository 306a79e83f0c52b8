/*
 * Finds out whether a path can be opened by reading it in the way its kind calls for, then drops
 * the contents and keeps just the error.
 */
#include "app/OpenCheck.h"

#include "util/Paths.h"
#include "workspace/FileKind.h"

namespace scrivlet {

std::optional<util::ReadError> openProblem(const std::string& path) {
    // Folders are answered before any read.
    if (util::isFolder(path)) {
        return std::nullopt;
    }
    const auto read = fileKindOf(path) == FileKind::image ? util::readRegularFile(path, util::maxMediaFileBytes)
                                                          : util::readTextFile(path);
    if (const auto* error = std::get_if<util::ReadError>(&read)) {
        return *error;
    }
    return std::nullopt;
}

} // namespace scrivlet
