#include "rendering/CmarkTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <mutex>

#include "rendering/ExtensionCharacters.h"
#include "rendering/ParseArena.h"

namespace scrivlet {

namespace {

// cmark-gfm marks its extensions' inline characters ("~") in a table shared by the process for the
// time of each inline parse and clears them after it, so two parses at once could see each other's
// clearing. Once those characters are kept in the table for good (rendering/ExtensionCharacters.h),
// parses run side by side; until then they take turns. Walking a finished tree touches nothing
// shared, so trees are always walked side by side.
std::mutex parseMutex;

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
    cmark_mem* allocator = memory == Memory::arena && ParseArena::suits(markdown.size()) ? ParseArena::acquire() : nullptr;
    inArena_ = allocator != nullptr;
    cmark_parser* parser = makeParser(inArena_ ? allocator : cmark_get_default_mem_allocator());
    {
        std::unique_lock lock(parseMutex, std::defer_lock);
        if (!ExtensionCharacters::kept()) {
            lock.lock();
        }
        cmark_parser_feed(parser, markdown.data(), markdown.size());
        const ExtensionCharacters::Finishing finishing;
        root_ = cmark_parser_finish(parser);
    }
    cmark_parser_free(parser);
}

CmarkTree::~CmarkTree() {
    if (inArena_) {
        ParseArena::release();
    } else {
        cmark_node_free(root_);
    }
}

} // namespace scrivlet
