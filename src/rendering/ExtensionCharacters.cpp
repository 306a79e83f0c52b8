#include "rendering/ExtensionCharacters.h"

#include <cmark-gfm-extension_api.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace scrivlet::ExtensionCharacters {

namespace {

using Manage = void (*)(cmark_parser*, int);

std::atomic<bool> charactersKept{false};
thread_local bool finishing = false;

// The extensions whose characters are in the library's table; written only with `tableMutex` held.
std::mutex tableMutex;
std::vector<const void*> extensionsAdded;

// The library's own function, which the definition below hides from everyone else.
Manage libraryManage() {
    static const Manage manage = [] {
        auto* found = reinterpret_cast<Manage>(dlsym(RTLD_NEXT, "cmark_manage_extensions_special_characters"));
        if (found == nullptr) {
            std::fputs("cmark-gfm's cmark_manage_extensions_special_characters was not found\n", stderr);
            std::abort();
        }
        return found;
    }();
    return manage;
}

// Records the parser's extensions as added; true if one of them was not yet.
bool recordExtensions(cmark_parser* parser) {
    bool added = false;
    for (cmark_llist* item = cmark_parser_get_syntax_extensions(parser); item != nullptr; item = item->next) {
        if (std::find(extensionsAdded.begin(), extensionsAdded.end(), item->data) == extensionsAdded.end()) {
            extensionsAdded.push_back(item->data);
            added = true;
        }
    }
    return added;
}

void manage(cmark_parser* parser, bool add) {
    if (!charactersKept.load(std::memory_order_acquire)) {
        if (!add && finishing) {
            // The library's finish calls come here: this parse's characters were added through
            // here and now stay. Parses take turns until now, so no other parse is running.
            const std::lock_guard lock(tableMutex);
            recordExtensions(parser);
            charactersKept.store(true, std::memory_order_release);
            return;
        }
        libraryManage()(parser, add ? 1 : 0);
        return;
    }
    if (add) {
        // A parser with an extension not seen before (none in this program) adds its characters
        // once; the ones already there are written again with the same value.
        const std::lock_guard lock(tableMutex);
        if (recordExtensions(parser)) {
            libraryManage()(parser, 1);
        }
    }
}

} // namespace

bool kept() { return charactersKept.load(std::memory_order_acquire); }

Finishing::Finishing() { finishing = true; }

Finishing::~Finishing() { finishing = false; }

} // namespace scrivlet::ExtensionCharacters

extern "C" void cmark_manage_extensions_special_characters(cmark_parser* parser, int add) {
    scrivlet::ExtensionCharacters::manage(parser, add != 0);
}
