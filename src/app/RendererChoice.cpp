/*
 * Decides whether GTK should be asked for its cairo renderer, testing the user's setting, then the
 * presence of a render node, then the OpenGL renderer's name; a folder scan can answer the second.
 */
#include "app/RendererChoice.h"

#include <dirent.h>

#include "util/UnicodeText.h"

namespace scrivlet {

std::optional<std::string> chooseRenderer(std::optional<std::string_view> userChoice, bool hasRenderNode,
                                          std::optional<std::string_view> glRenderer) {
    // An empty value counts as no choice, so the tests below still run.
    if (userChoice && !userChoice->empty()) {
        return std::nullopt;
    }
    if (!hasRenderNode) {
        return "cairo";
    }
    if (glRenderer) {
        // Mesa's software rasterizers, by the names their drivers report.
        const std::string name = util::lowercased(*glRenderer);
        for (const std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
            // Looks for a part of the name, since drivers add details: "llvmpipe (LLVM 15.0.6, 256
            // bits)" matches "llvmpipe".
            if (name.find(software) != std::string::npos) {
                return "cairo";
            }
        }
    }
    return std::nullopt;
}

bool hasRenderNode(const std::string& driFolder) {
    DIR* folder = ::opendir(driFolder.c_str());
    if (!folder) {
        // A folder that cannot be opened counts as holding no render node.
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::string_view(entry->d_name).starts_with("renderD")) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace scrivlet
