#include "preview/WebEngine.h"

#include <cstdlib>
#include <dlfcn.h>

#include "settings/Resources.h"
#include "util/Log.h"

namespace scrivlet {

namespace {

// The entry the engine's allocator looks for in the environment as its module loads. It goes into
// the environment before any thread starts, spelt "malloc" (which nothing reads), and its first
// letter becomes "M" only while the module loads: a change of one byte in place, which a thread
// reading the environment meanwhile cannot trip over, where setenv and unsetenv would move the
// environment's array under it.
char mallocEntry[] = "malloc=1";
bool mallocEntryPlaced = false;

struct Module {
    ScrivletMakeWebEngine make = nullptr;
    std::string error;
};

// The module stays loaded for the life of the process.
const Module& module() {
    static const Module once = [] {
        const std::string path = webEngineModulePath();
        if (mallocEntryPlaced) {
            mallocEntry[0] = 'M';
        }
        void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (mallocEntryPlaced) {
            mallocEntry[0] = 'm';
        }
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

void WebEngine::prepareLoading() {
    // A "Malloc" of the user's own stays as it is, for this process and the ones it starts.
    if (mallocEntryPlaced || std::getenv("Malloc")) {
        return;
    }
    ::putenv(mallocEntry);
    mallocEntryPlaced = true;
}

WebEngine* WebEngine::shared() { return engine().engine; }

const std::string& WebEngine::loadError() { return engine().error; }

} // namespace scrivlet
