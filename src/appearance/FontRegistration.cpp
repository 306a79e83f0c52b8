/*
 * Adds the packaged font files to fontconfig's set for this process and looks up faces by
 * PostScript name. Registration must come first, since a lookup sees only the fonts fontconfig
 * knows at that moment. A missing or unreadable folder gives an empty list, not an error.
 */
#include "appearance/FontRegistration.h"

#include <algorithm>
#include <dirent.h>

#include <fontconfig/fontconfig.h>

#include "settings/Resources.h"

namespace scrivlet {

std::vector<std::string> registerPackagedFonts() {
    std::vector<std::string> registered;
    const auto folder = fontsDirectory();
    if (!folder) {
        return registered;
    }
    DIR* dir = ::opendir(folder->c_str());
    if (!dir) {
        return registered;
    }
    std::vector<std::string> files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.ends_with(".ttf")) {
            files.push_back(*folder + "/" + name);
        }
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the registration order and the returned list the
    // same on each run.
    std::sort(files.begin(), files.end());
    FcInit();
    for (const std::string& file : files) {
        if (FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(file.c_str()))) {
            registered.push_back(file);
        }
    }
    return registered;
}

std::optional<FaceInfo> findFace(const std::string& postScriptName) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    // FcFontList returns only fonts that fit the pattern, whereas FcFontMatch would offer a
    // nearest substitute and hide that the face is missing.
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    std::optional<FaceInfo> face;
    FcChar8* family = nullptr;
    if (found && found->nfont > 0 && FcPatternGetString(found->fonts[0], FC_FAMILY, 0, &family) == FcResultMatch) {
        // These defaults stay in place when the font does not state its weight or slant.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found->fonts[0], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found->fonts[0], FC_SLANT, 0, &slant);
        // The family is copied into FaceInfo here because its text belongs to the font set
        // destroyed below. Semibold is under the limit and counts as not bold.
        face = FaceInfo{reinterpret_cast<const char*>(family), weight >= FC_WEIGHT_BOLD, slant != FC_SLANT_ROMAN};
    }
    if (found) {
        FcFontSetDestroy(found);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return face;
}

} // namespace scrivlet
