/*
 * Loads the web engine module and makes the one engine the process shares. The module and the
 * engine are each kept in a function's static, so the work happens on first use and a failure is
 * remembered, not retried. An error from loading passes on into the engine's result, where it is
 * logged and kept for the window.
 */
#include "preview/WebEngine.h"

#include <cstdlib>
#include <dlfcn.h>

#include "settings/Resources.h"
#include "util/Log.h"

namespace scrivlet {

namespace {

struct Module {
    ScrivletMakeWebEngine make = nullptr;
    std::string error;
};

// The module stays loaded for the life of the process.
const Module& module() {
    static const Module once = [] {
        const std::string path = webEngineModulePath();
        void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            return Module{nullptr,
                          "the web engine module could not be loaded (" + std::string(reason ? reason : path) + ")"};
        }
        auto make = reinterpret_cast<ScrivletMakeWebEngine>(::dlsym(handle, "scrivlet_make_web_engine"));
        if (!make) {
            return Module{nullptr, "the web engine module " + path + " is not scrivlet's"};
        }
        return Module{make, {}};
    }();
    return once;
}

struct Engine {
    WebEngine* engine = nullptr;
    std::string error;
};

const Engine& engine() {
    static const Engine once = [] {
        // Starts with the module's error, which is empty when loading worked.
        Engine result{nullptr, module().error};
        if (module().make) {
            result.engine = module().make(WebEngine::interfaceVersion, [](const std::string& uri) {
                return LocalFileSchemeHandler::serve(uri, LocalFileSchemeHandler::servedFolders());
            });
            if (!result.engine) {
                result.error = "the web engine module belongs to another version of scrivlet";
            }
        }
        if (!result.engine) {
            util::logWarning("scrivlet: " + result.error);
        }
        return result;
    }();
    return once;
}

} // namespace

void WebEngine::preload() {
    // WebKit's allocator reads "Malloc" once, while the module loads. The variable is restored at
    // once, so the web process and any program started later never see it.
    const char* previous = std::getenv("Malloc");
    // Copied because changing the environment may invalidate the pointer from getenv; afterwards
    // that pointer just tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    ::setenv("Malloc", "1", 1);
    // The result is dropped on purpose: the call fills the static while the variable is set.
    module();
    if (previous) {
        ::setenv("Malloc", saved.c_str(), 1);
    } else {
        ::unsetenv("Malloc");
    }
}

WebEngine* WebEngine::shared() { return engine().engine; }

const std::string& WebEngine::loadError() { return engine().error; }

} // namespace scrivlet
