#include "editor/SharedDictionary.h"

#include <memory>
#include <thread>
#include <vector>

#include <glib.h>

#include "editor/EnchantSpellChecker.h"

namespace scrivlet::SharedDictionary {

namespace {

struct State {
    std::unique_ptr<EnchantSpellChecker> checker;
    bool loading = false;
    std::vector<std::function<void(SpellChecker&)>> waiting;
    std::thread loader;
};

// Never destroyed: the dictionary lives as long as the process, and nothing of it may be torn
// down while the libraries under it are.
State& state() {
    static State* instance = new State;
    return *instance;
}

} // namespace

void whenReady(std::function<void(SpellChecker&)> ready) {
    State& shared = state();
    if (shared.checker) {
        ready(*shared.checker);
        return;
    }
    shared.waiting.push_back(std::move(ready));
    if (shared.loading) {
        return;
    }
    shared.loading = true;
    shared.loader = std::thread([] {
        auto* loaded = new EnchantSpellChecker();
        // Handed over before GTK's layout of the text in the background (an idle of its own at
        // a higher priority than the default idle's): below it, the lines on screen were
        // underlined only once a long chapter had been laid out to its end.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                State& shared = state();
                shared.checker.reset(static_cast<EnchantSpellChecker*>(data));
                auto waiting = std::move(shared.waiting);
                shared.waiting.clear();
                for (auto& ready : waiting) {
                    ready(*shared.checker);
                }
                return G_SOURCE_REMOVE;
            },
            loaded, nullptr);
    });
}

void waitForLoading() {
    // A thread that has finished stays joinable until it is joined, so this also covers a
    // dictionary loaded long ago; further calls do nothing.
    if (state().loader.joinable()) {
        state().loader.join();
    }
}

} // namespace scrivlet::SharedDictionary
