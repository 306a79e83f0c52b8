#pragma once

#include <string>

#include <libxml/parser.h>

namespace scrivlet::test {

// Whether `text` parses as XML, without fetching anything.
inline bool isWellFormedXml(const std::string& text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

} // namespace scrivlet::test
