#include "rendering/CmarkTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace scrivlet {

namespace {

// cmark's arena is a single process-wide allocator.
std::mutex arenaMutex;

cmark_parser* makeParser(cmark_mem* memory) {
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    cmark_parser* parser = cmark_parser_new_with_mem(CmarkTree::options(), memory);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    return parser;
}

} // namespace

int CmarkTree::options() { return CMARK_OPT_SOURCEPOS | CMARK_OPT_SMART; }

cmark_parser* CmarkTree::newParser() { return makeParser(cmark_get_default_mem_allocator()); }

CmarkTree::CmarkTree(std::string_view markdown, Memory memory) {
    if (memory == Memory::arena) {
        arenaLock_ = std::unique_lock(arenaMutex);
    }
    cmark_parser* parser =
        makeParser(memory == Memory::arena ? cmark_get_arena_mem_allocator() : cmark_get_default_mem_allocator());
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    root_ = cmark_parser_finish(parser);
    cmark_parser_free(parser);
}

CmarkTree::~CmarkTree() {
    if (arenaLock_.owns_lock()) {
        cmark_arena_reset();
    } else {
        cmark_node_free(root_);
    }
}

} // namespace scrivlet
