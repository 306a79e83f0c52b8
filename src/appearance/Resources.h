#pragma once

#include <optional>
#include <string>

namespace scrivlet {

// The folder of the application's resources (fonts, welcome document, icons, schema): the
// source tree's resources/ when the program runs from its build folder, else the installed data
// folder. SCRIVLET_RESOURCES in the environment overrides both. None when it does not exist.
std::optional<std::string> resourcesDirectory();

// The folder with the compiled settings schema when the program runs from its build folder;
// none when the installed schema applies.
std::optional<std::string> compiledSchemaDirectory();

// The web engine module: beside the programs in the build folder, else in the installed library
// folder.
std::string webEngineModulePath();

// The folder of the packaged font files inside the resources.
std::optional<std::string> fontsDirectory();

} // namespace scrivlet
