#pragma once

#include <string_view>

struct cmark_node;
struct cmark_parser;

namespace scrivlet {

// The syntax tree of one parse, owned. Every parse in the app goes through here so that all of
// them use one configuration: the "table", "strikethrough" and "tasklist" extensions, source
// positions and smart punctuation; raw HTML is kept as nodes.
class CmarkTree final {
public:
    enum class Memory {
        // Each node allocated on its own; for small snippets.
        heap,
        // Nodes bump-allocated in the calling thread's arena (rendering/ParseArena.h) and released
        // at once; for whole documents. The tree is built, walked and destroyed on one thread; a
        // second such tree on a thread where one still lives, and the tree of a text too long for
        // the arena, are allocated as `heap`.
        arena,
    };

    explicit CmarkTree(std::string_view markdown, Memory memory = Memory::heap);
    ~CmarkTree();
    CmarkTree(const CmarkTree&) = delete;
    CmarkTree& operator=(const CmarkTree&) = delete;

    cmark_node* root() const { return root_; }

    // The option word every parse uses.
    static int options();
    // Makes a heap-allocating parser with the extensions attached; the caller frees it.
    static cmark_parser* newParser();

private:
    bool inArena_ = false;
    cmark_node* root_ = nullptr;
};

} // namespace scrivlet
