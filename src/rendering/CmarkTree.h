#pragma once

#include <mutex>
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
        // Nodes bump-allocated in large blocks and released at once; for whole documents. One
        // such tree exists at a time; a second waits for the first to be destroyed.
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
    std::unique_lock<std::mutex> arenaLock_;
    cmark_node* root_ = nullptr;
};

} // namespace scrivlet
