/*
 * Parses an SVG picture into a libxml2 tree, prunes the tree in place and writes what is left as
 * UTF-8. sanitized first turns down input whose root is not an SVG element, then removes the nodes
 * around the root and hands the document to clean. clean decides node by node with isSvg and
 * fetches, and calls itself for the children. Nodes are unlinked and freed during the walk, so the
 * loops read the next sibling before they touch the current one.
 */
#include "export/SvgPicture.h"

#include <cctype>
#include <memory>
#include <string_view>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace scrivlet::SvgPicture {

namespace {

constexpr std::string_view svgNamespace = "http://www.w3.org/2000/svg";

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

std::string_view view(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Whitespace is dropped as well as case, so that a value spread out with spaces or line breaks
// compares like a compact one: "URL( #a )" becomes "url(#a)".
std::string lowered(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Whether CSS text or an attribute value fetches something outside the picture.
bool fetches(std::string_view text) {
    const std::string plain = lowered(text);
    // In "fill: url('#glow')", reduced to "fill:url('#glow')", "url(" is found at 5, the quote at
    // 9 moves start to 10, and the '#' there makes it a reference within the picture. "url(a.png)"
    // has no '#' at start and counts as a fetch, as does a "url(" with nothing after it.
    for (size_t at = plain.find("url("); at != std::string::npos; at = plain.find("url(", at + 4)) {
        const size_t start = at + 4 + ((plain.size() > at + 4 && (plain[at + 4] == '"' || plain[at + 4] == '\'')) ? 1 : 0);
        if (plain.size() <= start || plain[start] != '#') {
            return true;
        }
    }
    return plain.find("@import") != std::string::npos;
}

// Goes by the namespace address, not the prefix: "svg:rect" and "rect" are both SVG when bound to
// it, and an element without a namespace is not.
bool isSvg(xmlNode* node) { return node->ns && view(node->ns->href) == svgNamespace; }

void clean(xmlNode* parent) {
    for (xmlNode* node = parent->children; node;) {
        xmlNode* next = node->next;
        const std::string_view name = view(node->name);
        bool drop = node->type == XML_PI_NODE || node->type == XML_COMMENT_NODE;
        if (node->type == XML_ELEMENT_NODE) {
            drop = !isSvg(node) || name == "script" || name == "foreignObject";
            if (!drop && (name == "set" || name.starts_with("animate"))) {
                // An animation may set a link or a handler after the fact.
                xmlChar* target = xmlGetProp(node, reinterpret_cast<const xmlChar*>("attributeName"));
                const std::string animated = lowered(view(target));
                xmlFree(target);
                drop = animated.find("href") != std::string::npos || animated.starts_with("on");
            }
            if (!drop && name == "style") {
                xmlChar* css = xmlNodeGetContent(node);
                drop = fetches(view(css));
                xmlFree(css);
            }
        }
        if (drop) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            node = next;
            continue;
        }
        if (node->type == XML_ELEMENT_NODE && name == "a") {
            // A picture in a book is not followed like a page: its links become their content.
            clean(node);
            // The children were cleaned above, while still inside the link. They land before it,
            // where the outer loop does not come by again. Inserting each one directly before the
            // link keeps their order.
            for (xmlNode* child = node->children; child;) {
                xmlNode* nextChild = child->next;
                xmlUnlinkNode(child);
                xmlAddPrevSibling(node, child);
                child = nextChild;
            }
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            node = next;
            continue;
        }
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttr* attr = node->properties; attr;) {
                xmlAttr* nextAttr = attr->next;
                xmlChar* raw = xmlNodeListGetString(node->doc, attr->children, 1);
                const std::string value(view(raw));
                xmlFree(raw);
                const std::string_view attrName = view(attr->name);
                const bool reference = attrName == "href" || attrName == "src";
                // A reference must point into the picture: "#sun" stays, while "sun.png" and an
                // empty value are removed.
                if (lowered(attrName).starts_with("on") || (reference && !value.starts_with("#")) || fetches(value)) {
                    xmlRemoveProp(attr);
                }
                attr = nextAttr;
            }
            clean(node);
        }
        node = next;
    }
}

} // namespace

std::optional<std::string> sanitized(const std::string& svg) {
    // No network, no external entities, no entity expansion.
    DocPtr doc(xmlReadMemory(svg.data(), static_cast<int>(svg.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               &xmlFreeDoc);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !isSvg(root) || view(root->name) != "svg") {
        return std::nullopt;
    }
    // A bare DOCTYPE has no children here and is removed with the other nodes around the root
    // below. One that holds declarations turns the picture down.
    if (doc->intSubset && doc->intSubset->children) {
        return std::nullopt;
    }
    for (xmlNode* node = doc->children; node;) {
        xmlNode* next = node->next;
        if (node != root) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        node = next;
    }
    // The document's children are the picture alone now: its own element is cleaned too.
    clean(reinterpret_cast<xmlNode*>(doc.get()));
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &memory, &size, "UTF-8");
    std::string out(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    xmlFree(memory);
    return out;
}

} // namespace scrivlet::SvgPicture
