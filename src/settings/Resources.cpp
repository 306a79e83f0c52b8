#include "settings/Resources.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "util/Paths.h"

namespace scrivlet {

namespace {

// The folder of this program's executable; empty when the system does not say.
const std::string& executableFolder() {
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? util::parentPath(std::string_view(buffer, static_cast<size_t>(n))) : std::string();
    }();
    return folder;
}

// Whether this program is the one in the build folder; the answer never changes, so it is read
// once.
bool runsFromBuildFolder() {
    static const bool fromBuild = (executableFolder() + "/").starts_with(SCRIVLET_BUILD_DIR "/");
    return fromBuild;
}

// An installation folder (a relative one such as "share", as configured) found from where the
// program lies now, so that an installed tree works wherever it was unpacked or moved: the
// programs are in <prefix>/<bin folder>. A folder configured as absolute stays where it is.
std::string installedFolder(std::string_view configured) {
    if (configured.starts_with("/")) {
        return std::string(configured);
    }
    constexpr std::string_view bin = SCRIVLET_INSTALL_BINDIR;
    if (executableFolder().empty() || bin.starts_with("/")) {
        return util::appendPath(SCRIVLET_INSTALL_PREFIX, configured);
    }
    std::string prefix = executableFolder();
    for (std::string_view rest = bin; !rest.empty();) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (!component.empty() && component != ".") {
            prefix = util::parentPath(prefix);
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return util::appendPath(prefix, configured);
}

} // namespace

std::optional<std::string> resourcesDirectory() {
    std::string folder;
    if (const char* override = std::getenv("SCRIVLET_RESOURCES"); override && *override) {
        folder = override;
    } else if (runsFromBuildFolder()) {
        folder = SCRIVLET_SOURCE_RESOURCES;
    } else {
        folder = installedFolder(SCRIVLET_INSTALL_DATADIR "/scrivlet");
    }
    if (!util::isFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> compiledSchemaDirectory() {
    if (runsFromBuildFolder()) {
        return std::string(SCRIVLET_BUILD_DIR "/schemas");
    }
    // Installed under a prefix whose schemas are not on XDG_DATA_DIRS, the app still finds its own.
    std::string folder = installedFolder(SCRIVLET_INSTALL_DATADIR "/glib-2.0/schemas");
    if (!util::exists(folder + "/gschemas.compiled")) {
        return std::nullopt;
    }
    return folder;
}

std::string webEngineModulePath() {
    return runsFromBuildFolder() ? SCRIVLET_BUILD_DIR "/lib/libscrivlet-webkit.so"
                                 : installedFolder(SCRIVLET_INSTALL_LIBDIR "/scrivlet/libscrivlet-webkit.so");
}

std::optional<std::string> fontsDirectory() {
    auto resources = resourcesDirectory();
    if (!resources) {
        return std::nullopt;
    }
    return *resources + "/fonts";
}

} // namespace scrivlet
