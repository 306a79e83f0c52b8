/*
 * Flattens file trees into lists, depth first: a node without children is copied to the output,
 * while a folder adds only what its children yield, in their order.
 */
#include "workspace/FileNode.h"

namespace scrivlet {

namespace {

void collect(const FileNode& node, std::vector<FileNode>& out) {
    if (!node.children) {
        out.push_back(node);
        return;
    }
    for (const FileNode& child : *node.children) {
        collect(child, out);
    }
}

} // namespace

std::vector<FileNode> FileNode::allFiles() const {
    std::vector<FileNode> out;
    collect(*this, out);
    return out;
}

std::vector<FileNode> allFiles(const std::vector<FileNode>& tree) {
    std::vector<FileNode> out;
    for (const FileNode& node : tree) {
        collect(node, out);
    }
    return out;
}

} // namespace scrivlet
