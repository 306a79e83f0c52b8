/*
 * Turns the render core's HTML into XHTML, either as a whole e-book document or as a bare
 * fragment. Both ways parse with libxml2's lenient HTML parser and run Cleaner over the body's
 * nodes, which drops or rewrites elements, asks the rules for addresses and gathers headings. make
 * moves the nodes into a new document before cleaning, because the e-book marks need a namespace
 * declared there; fragment cleans them where they are and saves them one by one. The tree changes
 * during the walk, so a node's next sibling is read before the node is handled.
 */
#include "export/XhtmlChapter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include <glib.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace scrivlet::XhtmlChapter {

namespace {

constexpr const char* xhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr const char* opsNamespace = "http://www.idpf.org/2007/ops";

// Elements that run code, load other documents or take input: never in a book.
constexpr std::array<std::string_view, 19> droppedElements = {
    "script", "style", "iframe", "object",   "embed", "applet",   "form",     "button", "select", "textarea",
    "link",   "meta",  "base",   "noscript", "frame", "frameset", "template", "svg",    "math"};

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

const xmlChar* x(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
std::string_view view(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// An absent attribute and an empty one both give an empty string. Where the difference matters, as
// for a picture's alt or a task's checked, the callers ask xmlHasProp.
std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, x(name));
    std::string out(view(value));
    xmlFree(value);
    return out;
}

// Compares whole names between spaces: in "fn wide" the piece from 0 to 2 is "fn" and matches,
// while "footnotes" does not match "fn".
bool hasClass(xmlNode* node, std::string_view name) {
    const std::string classes = attribute(node, "class");
    size_t start = 0;
    while (start <= classes.size()) {
        size_t end = classes.find(' ', start);
        if (end == std::string::npos) {
            end = classes.size();
        }
        if (std::string_view(classes).substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The text of the node and all its descendants run together, without markup.
std::string textOf(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string out(view(content));
    xmlFree(content);
    return out;
}

bool isElement(xmlNode* node, std::string_view name) { return node->type == XML_ELEMENT_NODE && view(node->name) == name; }

// XML names without prefixes: what HTML's lenient parser accepts may be no XML name at all.
bool isPlainName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name.front())) || name.front() == '_')) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// Characters XML 1.0 cannot hold, as text or in an attribute.
bool isControlCharacter(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Lets visit skip the copy for the usual text, which holds none.
bool hasControlCharacters(std::string_view text) {
    return std::find_if(text.begin(), text.end(), isControlCharacter) != text.end();
}

// Works byte by byte without harm to UTF-8, whose multi-byte characters consist of bytes from 0x80
// up. Tabs and line breaks stay.
std::string withoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return !isControlCharacter(c); });
    return out;
}

// Puts the children where the node stood, in their order, then frees the emptied node. libxml2 may
// merge a text child into the text before it and free the child, so the next child is read first
// and the moved one is not used again. The children must already be clean: the caller's loop goes
// on behind them.
void replaceWithChildren(xmlNode* node) {
    for (xmlNode* child = node->children; child;) {
        xmlNode* next = child->next;
        xmlUnlinkNode(child);
        xmlAddPrevSibling(node, child);
        child = next;
    }
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// The text goes in as it is, and the serializer escapes it on writing. Empty text leaves no node
// at all.
void replaceWithText(xmlNode* node, const std::string& text) {
    if (!text.empty()) {
        xmlAddPrevSibling(node, xmlNewDocText(node->doc, x(text.c_str())));
    }
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Walks a tree depth first and makes it fit for the book in place. clean loops over the children
// of a node, visit decides about one child and calls clean for what is inside it. One Cleaner
// serves one document, since the headings pile up in it.
class Cleaner {
public:
    // `epub`: the namespace of the marks for e-book readers; none leaves them out.
    Cleaner(const Rules& rules, xmlNs* epub) : rules_(rules), epub_(epub) {}

    // The next sibling is taken first because visit may free the node. Whatever visit inserts
    // before the node is therefore not visited itself.
    void clean(xmlNode* parent) {
        for (xmlNode* node = parent->children; node;) {
            xmlNode* next = node->next;
            visit(node);
            node = next;
        }
    }

    // Filled in document order during the walk; make and fragment move it out once clean has
    // returned.
    std::vector<Heading> headings;

private:
    // May unlink and free the node, so the caller must not use it afterwards. The order of the
    // checks counts: whole elements are dropped first, attributes are cleaned next, and only then
    // are the remaining attributes read for the rules and the headings.
    void visit(xmlNode* node) {
        if (node->type == XML_TEXT_NODE) {
            // Most text has none: it is not copied.
            if (const std::string_view content = view(node->content); hasControlCharacters(content)) {
                const std::string text = withoutControlCharacters(content);
                xmlNodeSetContentLen(node, x(text.c_str()), static_cast<int>(text.size()));
            }
            return;
        }
        if (node->type != XML_ELEMENT_NODE) {
            // Comments, processing instructions and the like carry nothing a reader sees.
            if (node->type != XML_CDATA_SECTION_NODE) {
                xmlUnlinkNode(node);
                xmlFreeNode(node);
            }
            return;
        }
        const std::string_view name = view(node->name);
        // These go with everything inside them, unlike the elements with odd names below, whose
        // content stays.
        if (std::find(droppedElements.begin(), droppedElements.end(), name) != droppedElements.end()) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            return;
        }
        // An element such as "o:p" has no plain name because of its colon. Its content is cleaned
        // first, since the children end up before the node, where the loop in clean has already
        // passed.
        if (!isPlainName(name)) {
            clean(node);
            replaceWithChildren(node);
            return;
        }
        // Comes before the rules are asked: a link whose address is removed here has no href left,
        // so rules_.link is not called for it.
        cleanAttributes(node);
        if (name == "span" && hasClass(node, "placeholder") && !rules_.keepWritersNotes) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            return;
        }
        // No directive reaches the reader as text. Only one that reads exactly "pagebreak" leaves
        // something behind, an empty div with that class; all others vanish.
        if (name == "div" && hasClass(node, "directive")) {
            if (textOf(node) == "pagebreak") {
                xmlNode* pageBreak = xmlNewDocNode(node->doc, nullptr, x("div"), nullptr);
                xmlNewProp(pageBreak, x("class"), x("pagebreak"));
                xmlAddPrevSibling(node, pageBreak);
            }
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            return;
        }
        if (name == "input") {
            // A task's box: a mark a reader sees on any device.
            replaceWithText(node, xmlHasProp(node, x("checked")) ? "\u2611" : "\u2610");
            return;
        }
        if (name == "img") {
            // Without a picture rule, or when the rule gives no address, the description takes the
            // picture's place. An empty description leaves nothing.
            const auto address = rules_.picture ? rules_.picture(attribute(node, "src")) : std::nullopt;
            if (!address) {
                replaceWithText(node, attribute(node, "alt"));
                return;
            }
            xmlSetProp(node, x("src"), x(address->c_str()));
            // A picture that stays has an alt in any case, an empty one if the writer gave none.
            if (!xmlHasProp(node, x("alt"))) {
                xmlNewProp(node, x("alt"), x(""));
            }
        }
        if (name == "a" && xmlHasProp(node, x("href")) && rules_.link) {
            xmlSetProp(node, x("href"), x(rules_.link(attribute(node, "href")).c_str()));
        }
        // Only direct children of the sup are marked. The mark is set before clean reaches the
        // link, and it survives there because cleanAttributes passes over attributes with a
        // namespace.
        if (name == "sup" && epub_ && hasClass(node, "fn")) {
            for (xmlNode* child = node->children; child; child = child->next) {
                if (isElement(child, "a")) {
                    xmlNewNsProp(child, epub_, x("type"), x("noteref"));
                }
            }
        }
        // Headings without an id are left out of the list, as there would be nothing to link to.
        if ((name == "h1" || name == "h2") && xmlHasProp(node, x("id"))) {
            headings.push_back({name == "h1" ? 1 : 2, attribute(node, "id"), textOf(node)});
        }
        clean(node);
        // Done after the content is cleaned: the asides made here are new nodes that the walk does
        // not visit, so what moves into them must be finished.
        if (name == "section" && epub_ && hasClass(node, "footnotes")) {
            footnotesAsAsides(node);
        }
    }

    // Removes attributes that XML cannot write or that run code, and strips control characters
    // from the rest. The next attribute is read first, as the current one may be freed.
    void cleanAttributes(xmlNode* node) {
        for (xmlAttr* attr = node->properties; attr;) {
            xmlAttr* next = attr->next;
            if (attr->ns) {
                // Set here, as the book's own (epub:type).
                attr = next;
                continue;
            }
            const std::string_view name = view(attr->name);
            xmlChar* raw = xmlNodeListGetString(node->doc, attr->children, 1);
            // The size before stripping tells below whether anything was taken out, so that an
            // unchanged attribute is not written again.
            const size_t rawSize = view(raw).size();
            const std::string value = withoutControlCharacters(view(raw));
            xmlFree(raw);
            // Its start without spaces, in lower case: as much as the schemes below need.
            constexpr size_t schemeLength = std::string_view("data:text/html").size();
            std::string lowered;
            // Stops at 14 characters, the length of "data:text/html", the longest prefix compared.
            // " Java Script:alert(1)" gives "javascript:ale", which begins with "javascript:", and
            // a long data address is not copied whole.
            for (size_t i = 0; i < value.size() && lowered.size() < schemeLength; ++i) {
                if (!std::isspace(static_cast<unsigned char>(value[i]))) {
                    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
                }
            }
            const bool runsCode = name.starts_with("on") || lowered.starts_with("javascript:") ||
                                  lowered.starts_with("vbscript:") || lowered.starts_with("data:text/html");
            // An attribute literally named "epub:type" goes too, because of its colon, so the
            // marks set by this class cannot meet a second one of the same name. A plain "xmlns"
            // would compete with the namespace declared on the root.
            if (!isPlainName(name) || runsCode || name == "data-line" || name == "xmlns") {
                xmlRemoveProp(attr);
            } else if (value.size() != rawSize) {
                xmlSetProp(node, attr->name, x(value.c_str()));
            }
            attr = next;
        }
    }

    // The render core's list of footnotes becomes one footnote aside each, linked both ways.
    void footnotesAsAsides(xmlNode* section) {
        // Needs epub_ to be set; visit checks that before the call.
        xmlNewNsProp(section, epub_, x("type"), x("footnotes"));
        for (xmlNode* list = section->children; list;) {
            xmlNode* nextList = list->next;
            if (isElement(list, "ol")) {
                for (xmlNode* item = list->children; item; item = item->next) {
                    if (!isElement(item, "li")) {
                        continue;
                    }
                    // The id moves from the list item to the aside, so links to the note still
                    // find their target.
                    xmlNode* aside = xmlNewDocNode(section->doc, nullptr, x("aside"), nullptr);
                    xmlNewNsProp(aside, epub_, x("type"), x("footnote"));
                    if (const std::string id = attribute(item, "id"); !id.empty()) {
                        xmlNewProp(aside, x("id"), x(id.c_str()));
                    }
                    xmlNode* paragraph = xmlNewChild(aside, nullptr, x("p"), nullptr);
                    for (xmlNode* child = item->children; child;) {
                        xmlNode* next = child->next;
                        xmlUnlinkNode(child);
                        xmlAddChild(paragraph, child);
                        child = next;
                    }
                    // Each aside goes directly before the list and thus behind the one made before
                    // it, which keeps the notes in order. The list stays as the anchor until its
                    // last item is done.
                    xmlAddPrevSibling(list, aside);
                }
                xmlUnlinkNode(list);
                xmlFreeNode(list);
            }
            list = nextList;
        }
    }

    // A reference, not a copy: the rules must outlive the Cleaner.
    const Rules& rules_;
    // Belongs to the document being built, which frees it. Null means that no marks are set and
    // the footnote list stays a list.
    xmlNs* epub_;
};

// Searches the node, what is inside it and then its later siblings, and gives the first body in
// document order. A null node gives null, so a document without a root needs no check of its own.
xmlNode* bodyOf(xmlNode* node) {
    for (; node; node = node->next) {
        if (isElement(node, "body")) {
            return node;
        }
        if (xmlNode* found = bodyOf(node->children)) {
            return found;
        }
    }
    return nullptr;
}

// Whether `html` at `at` ends the body or the document: "</body" or "</html" in any letter case,
// then the end of the name.
bool endsDocument(std::string_view html, size_t at) {
    for (std::string_view name : {"</body", "</html"}) {
        // The size check guarantees a character after the name, which the last test reads.
        // "</body>" has 7 characters against 6 and '>' ends the name; "</bodyguard>" goes on with
        // a letter and is no end.
        if (html.size() - at > name.size() && g_ascii_strncasecmp(html.data() + at, name.data(), name.size()) == 0 &&
            !std::isalnum(static_cast<unsigned char>(html[at + name.size()]))) {
            return true;
        }
    }
    return false;
}

// Appends the fragment without the manuscript's own "</body>" and "</html>": the parser drops what
// follows them, which is the rest of the writer's text.
void appendWithoutDocumentEnds(std::string& out, const std::string& html) {
    size_t at = 0;
    // For "a</body>b" the end tag is found at 1: "a" is appended, '>' is at 7, at becomes 8, and
    // the rest adds "b". A "</" that lies inside a tag already skipped is before at and is passed
    // over. An end tag that is never closed takes the rest of the text with it.
    for (size_t lt = html.find("</"); lt != std::string::npos; lt = html.find("</", lt + 2)) {
        if (lt >= at && endsDocument(html, lt)) {
            out.append(html, at, lt - at);
            const size_t close = html.find('>', lt);
            at = close == std::string::npos ? html.size() : close + 1;
        }
    }
    out.append(html, std::min(at, html.size()), std::string::npos);
}

// The wrapper states the encoding and opens the body, so that the fragment is parsed as body
// content whatever it starts with. The result may be null, and the callers check it.
DocPtr parseFragment(const std::string& fragment) {
    constexpr std::string_view head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    constexpr std::string_view tail = "</body></html>";
    std::string wrapped;
    wrapped.reserve(head.size() + fragment.size() + tail.size());
    wrapped += head;
    appendWithoutDocumentEnds(wrapped, fragment);
    wrapped += tail;
    return DocPtr(htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                                 HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
                  &xmlFreeDoc);
}

// Moves the parsed body's nodes into `container` rather than copying them: a long chapter is held
// once.
void moveBody(DocPtr parsed, xmlNode* container) {
    // parsed is taken by value: what remains of the parsed document is freed on return, after the
    // body's children have left it. Without a body the container stays empty.
    if (xmlNode* source = parsed ? bodyOf(xmlDocGetRootElement(parsed.get())) : nullptr) {
        for (xmlNode* child = source->children; child;) {
            xmlNode* next = child->next;
            xmlUnlinkNode(child);
            xmlAddChild(container, child);
            child = next;
        }
    }
}

} // namespace

Document make(const std::string& fragment, const Rules& rules) {
    DocPtr parsed = parseFragment(fragment);
    DocPtr out(xmlNewDoc(x("1.0")), &xmlFreeDoc);
    // With neither a public nor a system identifier this writes "<!DOCTYPE html>".
    xmlCreateIntSubset(out.get(), x("html"), nullptr, nullptr);
    xmlNode* html = xmlNewDocNode(out.get(), nullptr, x("html"), nullptr);
    xmlDocSetRootElement(out.get(), html);
    xmlSetNs(html, xmlNewNs(html, x(xhtmlNamespace), nullptr));
    // Declared even when the rules ask for no e-book marks, because the body's own type below uses
    // it.
    xmlNs* epub = xmlNewNs(html, x(opsNamespace), x("epub"));
    xmlNewProp(html, x("lang"), x(rules.language.c_str()));
    xmlNewProp(html, x("xml:lang"), x(rules.language.c_str()));
    xmlNode* head = xmlNewChild(html, html->ns, x("head"), nullptr);
    xmlNewProp(xmlNewChild(head, html->ns, x("meta"), nullptr), x("charset"), x("utf-8"));
    // xmlNewTextChild escapes its text, where xmlNewChild would read an '&' as the start of an
    // entity: "Salt & Sea" is written as "Salt &amp; Sea".
    xmlNewTextChild(head, html->ns, x("title"), x(withoutControlCharacters(rules.title).c_str()));
    if (!rules.styleSheet.empty()) {
        xmlNode* link = xmlNewChild(head, html->ns, x("link"), nullptr);
        xmlNewProp(link, x("rel"), x("stylesheet"));
        xmlNewProp(link, x("type"), x("text/css"));
        xmlNewProp(link, x("href"), x(rules.styleSheet.c_str()));
    }
    xmlNode* body = xmlNewChild(html, html->ns, x("body"), nullptr);
    xmlNewNsProp(body, epub, x("type"), x(rules.bodyType.c_str()));
    if (rules.startsPart) {
        xmlNewProp(body, x("class"), x("part"));
    }
    xmlNode* section = xmlNewChild(body, html->ns, x("section"), nullptr);
    moveBody(std::move(parsed), section);
    // The null namespace is what switches the marks off. Cleaning starts at the section, so the
    // head, with its meta and link elements that Cleaner would drop, is not touched.
    Cleaner cleaner(rules, rules.epubTypes ? epub : nullptr);
    cleaner.clean(section);

    xmlChar* memory = nullptr;
    int size = 0;
    // The last argument turns indentation off: added whitespace would show up in the writer's
    // text.
    xmlDocDumpFormatMemoryEnc(out.get(), &memory, &size, "UTF-8", 0);
    Document document{std::string(reinterpret_cast<const char*>(memory), static_cast<size_t>(size)),
                      std::move(cleaner.headings)};
    xmlFree(memory);
    return document;
}

Document fragment(const std::string& html, const Rules& rules) {
    // The parsed body is cleaned and written where it is: moving a long chapter's nodes into a
    // document of their own would visit every one of them again.
    const DocPtr parsed = parseFragment(html);
    // Null when nothing could be parsed; the document then comes back with empty text and no
    // headings.
    xmlNode* body = parsed ? bodyOf(xmlDocGetRootElement(parsed.get())) : nullptr;
    // Without a namespace no e-book marks are set, as the fragment has no root to declare one on.
    Cleaner cleaner(rules, nullptr);
    if (body) {
        cleaner.clean(body);
    }

    // XHTML's rules of writing: "<br />", but "<a id="x"></a>" for an empty element that is not void.
    // Written straight into the string, which grows by doubling.
    Document document{{}, std::move(cleaner.headings)};
    // Room for a quarter more than the input, as markup grows a little: 8000 bytes reserve 10000.
    document.xhtml.reserve(html.size() + html.size() / 4);
    xmlSaveCtxtPtr save = xmlSaveToIO(
        +[](void* out, const char* bytes, int length) {
            static_cast<std::string*>(out)->append(bytes, static_cast<size_t>(length));
            return length;
        },
        nullptr, &document.xhtml, "UTF-8", XML_SAVE_XHTML | XML_SAVE_NO_DECL);
    // Saves the body's children and not the body itself, so no element is wrapped around the
    // fragment.
    for (xmlNode* child = body ? body->children : nullptr; child; child = child->next) {
        xmlSaveTree(save, child);
    }
    // The saver buffers its output: the string is complete only after this call, and must stay in
    // place until then.
    xmlSaveClose(save);
    return document;
}

} // namespace scrivlet::XhtmlChapter
