#pragma once

#include <string>

#include "workspace/Workspace.h"

namespace scrivlet {

// Opens what the writer chose in the open panel: a folder becomes the root; a file opens in its
// folder, selected, as a file named on the command line does. With `folderOnly` (the panel's
// "Open its whole folder" choice) a chosen file opens its folder and nothing in it.
void openChosen(Workspace& workspace, const std::string& path, bool folderOnly);

} // namespace scrivlet
