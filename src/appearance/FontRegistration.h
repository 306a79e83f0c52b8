#pragma once

#include <string>
#include <vector>

namespace scrivlet {

// Makes the packaged font files available to this process (fontconfig application fonts). Call
// once at start-up, before the first text is laid out. Returns the files registered; a file that
// fails is skipped, and its family falls back as the font rules say.
std::vector<std::string> registerPackagedFonts();

// Whether a face with this PostScript name is available to the process.
bool hasFace(const std::string& postScriptName);

} // namespace scrivlet
