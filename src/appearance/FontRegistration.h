#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scrivlet {

// Makes the packaged font files available to this process (fontconfig application fonts). Call
// once at start-up, before the first text is laid out. Returns the files registered; a file that
// fails is skipped, and its family falls back as the font rules say.
std::vector<std::string> registerPackagedFonts();

// A face available to the process, found by its PostScript name.
struct FaceInfo {
    std::string family;
    bool bold = false;
    bool italic = false;
};
std::optional<FaceInfo> findFace(const std::string& postScriptName);

// Whether a face with this PostScript name is available to the process.
inline bool hasFace(const std::string& postScriptName) { return findFace(postScriptName).has_value(); }

} // namespace scrivlet
