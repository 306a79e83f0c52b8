#include "appearance/Resources.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {

namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string executablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace

std::optional<std::string> resourcesDirectory() {
    std::string folder;
    if (const char* override = std::getenv("SCRIVLET_RESOURCES"); override && *override) {
        folder = override;
    } else if (executablePath().starts_with(std::string_view(SCRIVLET_BUILD_DIR "/"))) {
        folder = SCRIVLET_SOURCE_RESOURCES;
    } else {
        folder = SCRIVLET_DATA_DIR;
    }
    if (!isFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> compiledSchemaDirectory() {
    if (!executablePath().starts_with(std::string_view(SCRIVLET_BUILD_DIR "/"))) {
        return std::nullopt;
    }
    return std::string(SCRIVLET_BUILD_DIR "/schemas");
}

std::optional<std::string> fontsDirectory() {
    auto resources = resourcesDirectory();
    if (!resources) {
        return std::nullopt;
    }
    return *resources + "/fonts";
}

} // namespace scrivlet
