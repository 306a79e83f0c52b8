/*
 * Decides where the program's resources, settings schema and web engine module lie, depending on
 * whether it runs from its build folder. Only the resources folder is checked for existence; the
 * other paths are returned untested.
 */
#include "appearance/Resources.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "util/Paths.h"

namespace scrivlet {

namespace {

// Whether this program is the one in the build folder; the answer never changes, so it is read
// once.
bool runsFromBuildFolder() {
    static const bool fromBuild = [] {
        char buffer[PATH_MAX];
        // readlink adds no terminating zero, so the length it returns bounds the text; a failure
        // gives -1 and counts as installed.
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        // The slash keeps a neighbouring folder out: a program in "build-old" does not pass for
        // one in "build".
        return n > 0 && std::string_view(buffer, static_cast<size_t>(n)).starts_with(SCRIVLET_BUILD_DIR "/");
    }();
    return fromBuild;
}

} // namespace

std::optional<std::string> resourcesDirectory() {
    std::string folder;
    // An empty variable counts as unset.
    if (const char* override = std::getenv("SCRIVLET_RESOURCES"); override && *override) {
        folder = override;
    } else if (runsFromBuildFolder()) {
        folder = SCRIVLET_SOURCE_RESOURCES;
    } else {
        folder = SCRIVLET_DATA_DIR;
    }
    if (!util::isFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> compiledSchemaDirectory() {
    if (!runsFromBuildFolder()) {
        return std::nullopt;
    }
    return std::string(SCRIVLET_BUILD_DIR "/schemas");
}

std::string webEngineModulePath() {
    return runsFromBuildFolder() ? SCRIVLET_BUILD_DIR "/lib/libscrivlet-webkit.so"
                                 : SCRIVLET_MODULE_DIR "/libscrivlet-webkit.so";
}

std::optional<std::string> fontsDirectory() {
    auto resources = resourcesDirectory();
    if (!resources) {
        return std::nullopt;
    }
    // The fonts folder itself may be absent; registerPackagedFonts then cannot open it and
    // registers nothing.
    return *resources + "/fonts";
}

} // namespace scrivlet
