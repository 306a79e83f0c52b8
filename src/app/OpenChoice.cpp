/*
 * Turns a chosen path into workspace calls, folder first and selection second: "/book/one.md"
 * opens "/book", then selects the file unless `folderOnly` is set.
 */
#include "app/OpenChoice.h"

#include "util/Paths.h"

namespace scrivlet {

void openChosen(Workspace& workspace, const std::string& path, bool folderOnly) {
    const std::string chosen = util::standardizedPath(path);
    if (util::isFolder(chosen)) {
        workspace.openFolder(chosen);
        return;
    }
    workspace.openFolder(util::parentPath(chosen));
    if (!folderOnly) {
        workspace.select(chosen);
    }
}

} // namespace scrivlet
