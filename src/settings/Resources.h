#pragma once

#include <optional>
#include <string>

namespace scrivlet {

// Installed folders are found from the program's own location (<prefix>/bin/scrivlet →
// <prefix>/share/scrivlet, <prefix>/lib/scrivlet), so an installed tree works under any prefix.

// The folder of the application's resources (fonts, welcome document, icons): the source tree's
// resources/ when the program runs from its build folder, else the installed data folder.
// SCRIVLET_RESOURCES in the environment overrides both. None when it does not exist.
std::optional<std::string> resourcesDirectory();

// The folder with the compiled settings schema: the build folder's, or the installation's when it
// holds compiled schemas; none when the system's schema folders apply.
std::optional<std::string> compiledSchemaDirectory();

// The web engine module: in the build folder's lib/, else in the installed library folder.
std::string webEngineModulePath();

// The folder of the packaged font files inside the resources.
std::optional<std::string> fontsDirectory();

} // namespace scrivlet
