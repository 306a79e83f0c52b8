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
    explicit CmarkTree(std::string_view markdown);
    ~CmarkTree();
    CmarkTree(const CmarkTree&) = delete;
    CmarkTree& operator=(const CmarkTree&) = delete;

    cmark_node* root() const { return root_; }

    // The option word every parse uses.
    static int options();
    // Makes a parser with the extensions attached; the caller frees it.
    static cmark_parser* newParser();

private:
    cmark_node* root_ = nullptr;
};

} // namespace scrivlet
