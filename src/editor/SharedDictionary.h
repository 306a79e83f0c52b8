#pragma once

#include <functional>

#include "editor/SpellChecker.h"

namespace scrivlet::SharedDictionary {

// The process's one spelling dictionary, for the user's language. Loading it reads a large file,
// so the first call starts loading it on a worker thread and `ready` runs on the main loop once
// it is there; later calls run `ready` at once. `ready` is not run when its owner has gone: it
// holds what it needs weakly. Main thread only.
void whenReady(std::function<void(SpellChecker&)> ready);

// Waits until a dictionary still loading has loaded. A program calls it before it returns from
// main, so that the loading never runs on while the libraries under it are torn down.
void waitForLoading();

} // namespace scrivlet::SharedDictionary
