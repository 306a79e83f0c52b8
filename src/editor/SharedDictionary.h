#pragma once

#include <functional>

#include "editor/SpellChecker.h"

namespace scrivlet::SharedDictionary {

// The process's one spelling dictionary, for the user's language. Loading it reads a large file,
// so the first call starts loading it on a worker thread and `ready` runs on the main loop once
// it is there; later calls run `ready` at once. `ready` is not run when its owner has gone: it
// holds what it needs weakly. Main thread only.
void whenReady(std::function<void(SpellChecker&)> ready);

} // namespace scrivlet::SharedDictionary
