#include "rendering/CmarkTree.h"

#include <mutex>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace scrivlet {

int CmarkTree::options() { return CMARK_OPT_SOURCEPOS | CMARK_OPT_SMART; }

cmark_parser* CmarkTree::newParser() {
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    cmark_parser* parser = cmark_parser_new(options());
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    return parser;
}

CmarkTree::CmarkTree(std::string_view markdown) {
    cmark_parser* parser = newParser();
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    root_ = cmark_parser_finish(parser);
    cmark_parser_free(parser);
}

CmarkTree::~CmarkTree() { cmark_node_free(root_); }

} // namespace scrivlet
