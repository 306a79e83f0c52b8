#include "util/LocalAddress.h"

#include "util/Paths.h"

namespace scrivlet::LocalAddress {

namespace {
constexpr std::string_view prefix = "mdlocal://file";
} // namespace

std::string url(std::string_view path) { return std::string(prefix) + util::percentEncodePath(util::standardizedPath(path)); }

std::string fileURL(std::string_view path) { return "file://" + util::percentEncodePath(util::standardizedPath(path)); }

std::string baseURL(std::string_view folder) {
    std::string standardized = util::standardizedPath(folder);
    if (standardized.empty() || standardized.back() != '/') {
        standardized.push_back('/');
    }
    return std::string(prefix) + util::percentEncodePath(standardized);
}

} // namespace scrivlet::LocalAddress
