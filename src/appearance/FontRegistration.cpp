#include "appearance/FontRegistration.h"

#include <algorithm>
#include <dirent.h>

#include <fontconfig/fontconfig.h>

#include "appearance/Resources.h"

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
    std::sort(files.begin(), files.end());
    FcInit();
    for (const std::string& file : files) {
        if (FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(file.c_str()))) {
            registered.push_back(file);
        }
    }
    return registered;
}

bool hasFace(const std::string& postScriptName) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    const bool exists = found && found->nfont > 0;
    if (found) {
        FcFontSetDestroy(found);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return exists;
}

} // namespace scrivlet
