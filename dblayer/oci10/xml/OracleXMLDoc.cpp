/*
 * Wraps Xerces DOM nodes and lists in opaque handles, so that callers never see a Xerces type.
 * Text parsed by create, or a document handed in, becomes document_, the default root of the name
 * searches. A search by name goes through getNodeList, which chains an entry on lists_, then picks
 * an item by index; the numeric readers narrow that item's text and convert it with the C library.
 * Node handles point straight into the DOM, so they are dead once their document is released.
 */
#include "OracleXMLDoc.h"

#include <cstdlib>
#include <new>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLString.hpp>

#include "ZelXMLDocument.h"
#include "zelerrlog.h"

using namespace xercesc;

namespace {

// A handle is the DOMNode pointer itself under another type. DOMDocument has several base classes,
// so its address may differ from that of its DOMNode part: convert to DOMNode* before handle(),
// and come back through static_cast, as ownerOf does.
DOMNode* dom(xmlnode* n) {
    return reinterpret_cast<DOMNode*>(n);
}
xmlnode* handle(DOMNode* n) {
    return reinterpret_cast<xmlnode*>(n);
}
DOMNodeList* dom(xmlnodelist* l) {
    return reinterpret_cast<DOMNodeList*>(l);
}

// A narrow name as the DOM's text (ASCII names).
std::u16string wide(const char* s) {
    std::u16string out;
    // The unsigned step stops sign extension: byte 0xE9 becomes U+00E9, where a signed char would
    // give 0xFFE9. A null name yields an empty string.
    for (; s != nullptr && *s != 0; ++s)
        out += char16_t(static_cast<unsigned char>(*s));
    return out;
}
const XMLCh* X(const std::u16string& s) {
    return reinterpret_cast<const XMLCh*>(s.c_str());
}

// The document that owns a node (the node itself for a document).
DOMDocument* ownerOf(DOMNode* n) {
    if (n == nullptr)
        return nullptr;
    if (n->getNodeType() == DOMNode::DOCUMENT_NODE)
        return static_cast<DOMDocument*>(n);
    return n->getOwnerDocument();
}

// The text of an element's first child as narrow text.
std::string firstChildText(DOMNode* element) {
    // Only the first child counts: <a>12</a> gives "12", while an empty element, or one whose
    // first child is another element, gives "" and so reads as 0. Each UTF-16 unit from 0x80 up
    // becomes '?', which ends a number when strtol or strtod meets it.
    std::string out;
    DOMNode* child = element != nullptr ? element->getFirstChild() : nullptr;
    const XMLCh* v = child != nullptr ? child->getNodeValue() : nullptr;
    for (; v != nullptr && *v != 0; ++v)
        out += *v < 0x80 ? char(*v) : '?';
    return out;
}

std::string attributeText(xmlnode* element, const char* attribute) {
    DOMNode* n = dom(element);
    if (n == nullptr || n->getNodeType() != DOMNode::ELEMENT_NODE || attribute == nullptr)
        return std::string();
    // The widened name is a temporary that lives to the end of this statement, which is enough
    // because the returned value belongs to the document. An absent attribute comes back as an
    // empty string.
    const XMLCh* v = static_cast<DOMElement*>(n)->getAttribute(X(wide(attribute)));
    std::string out;
    for (; v != nullptr && *v != 0; ++v)
        out += *v < 0x80 ? char(*v) : '?';
    return out;
}

} // namespace

OracleXMLDoc::OracleXMLDoc(xmlctx* context, xmlnode* document)
    : context_(context), document_(document), borrowed_(true) {}

// A failed load still builds an object, with document_ null: searches without a parent then return
// null and the element value readers throw, so check *error or document() first.
OracleXMLDoc::OracleXMLDoc(xmlctx* context, void* buffer, long length, xmlerr* error)
    : context_(context), document_(create(context, error, buffer, length)), borrowed_(false) {}

OracleXMLDoc::~OracleXMLDoc() {
    while (lists_ != nullptr) {
        ListEntry* e = lists_;
        lists_ = e->next;
        // The DOM's element lists live with their document.
        delete e;
    }
    // Releasing the document also frees nodes that were detached from it or imported but never
    // inserted.
    if (!borrowed_ && document_ != nullptr)
        ownerOf(dom(document_))->release();
}

xmlnode* OracleXMLDoc::create(xmlctx*, xmlerr* error, void* buffer, long length) {
    if (error != nullptr)
        *error = 0;
    // The library must be up before any Xerces object is built, so initialize() comes before the
    // parser.
    if (buffer == nullptr || length <= 0 || !XercesLib::initialize()) {
        if (error != nullptr)
            *error = 1;
        return nullptr;
    }
    try {
        MemBufInputSource source(static_cast<const XMLByte*>(buffer), XMLSize_t(length), "buffer");
        XercesDOMParser parser;
        parser.setDoNamespaces(true);
        // No external DTD or entity is fetched, so the result depends on the buffer alone. Entity
        // references are expanded in place; a reference node as first child would have no value
        // for firstChildText to read.
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setCreateEntityReferenceNodes(false);
        // HandlerBase throws on a fatal error, which the catch below turns into *error = 1, but it
        // lets ordinary errors pass, hence the check of the error count after the parse.
        HandlerBase errors;
        parser.setErrorHandler(&errors);
        parser.parse(source);
        if (parser.getErrorCount() != 0 || parser.getDocument() == nullptr) {
            if (error != nullptr)
                *error = 1;
            return nullptr;
        }
        // The parser frees its document when it goes out of scope unless the document is adopted
        // first.
        return handle(parser.adoptDocument());
    } catch (...) {
        if (error != nullptr)
            *error = 1;
        return nullptr;
    }
}

void OracleXMLDoc::release(xmlnode* document) {
    // Any node will do as the argument, but its whole document is freed. Null is ignored.
    if (DOMDocument* d = ownerOf(dom(document)))
        d->release();
}

xmlnodelist* OracleXMLDoc::getNodeList(const char* name, const char* namespace_uri,
                                       xmlnode* parent) {
    DOMNode* root = parent != nullptr ? dom(parent) : dom(document_);
    if (root == nullptr || name == nullptr)
        return nullptr;
    const std::u16string n = wide(name), ns = wide(namespace_uri);
    DOMNodeList* list = nullptr;
    // Only documents and elements can be searched; another kind of node leaves list null. A search
    // that matches nothing still gives a list, of size 0.
    if (root->getNodeType() == DOMNode::DOCUMENT_NODE) {
        auto* d = static_cast<DOMDocument*>(root);
        list = namespace_uri != nullptr ? d->getElementsByTagNameNS(X(ns), X(n))
                                        : d->getElementsByTagName(X(n));
    } else if (root->getNodeType() == DOMNode::ELEMENT_NODE) {
        auto* e = static_cast<DOMElement*>(root);
        list = namespace_uri != nullptr ? e->getElementsByTagNameNS(X(ns), X(n))
                                        : e->getElementsByTagName(X(n));
    }
    if (list == nullptr)
        return nullptr;
    // Each search adds an entry that stays until the destructor, including those made inside
    // getNode by name. To walk many items, fetch the list once and index it.
    auto* entry = new (std::nothrow) ListEntry{reinterpret_cast<xmlnodelist*>(list), lists_};
    if (entry == nullptr)
        return nullptr;
    lists_ = entry;
    return entry->list;
}

xmlnode* OracleXMLDoc::getNode(const char* name, const char* namespace_uri, xmlnode* parent,
                               long index) {
    return getNode(getNodeList(name, namespace_uri, parent), index);
}

xmlnode* OracleXMLDoc::getNode(xmlnodelist* list, long index) {
    // Indexes start at 0: with three items, 2 is the last and 3 gives null. The list is live, so
    // removing a matching node shifts the items after it.
    if (list == nullptr || index < 0 || XMLSize_t(index) >= dom(list)->getLength())
        return nullptr;
    return handle(dom(list)->item(XMLSize_t(index)));
}

long OracleXMLDoc::getNodeListSize(xmlnodelist* list) {
    return list != nullptr ? long(dom(list)->getLength()) : 0;
}

long OracleXMLDoc::getNodeValueInteger(const char* name, const char* namespace_uri, xmlnode* parent,
                                       long index) {
    xmlnode* n = getNode(name, namespace_uri, parent, index);
    if (n == nullptr)
        throw "OracleXMLDoc::getNodeValueInteger()";
    // Conversion stops at the first character that does not fit: "3.75" gives 3 and "abc" gives 0,
    // so 0 does not prove that the text was a number.
    return std::strtol(firstChildText(dom(n)).c_str(), nullptr, 10);
}

double OracleXMLDoc::getNodeValueDouble(const char* name, const char* namespace_uri,
                                        xmlnode* parent, long index) {
    xmlnode* n = getNode(name, namespace_uri, parent, index);
    if (n == nullptr)
        throw "OracleXMLDoc::getNodeValueDouble()";
    return std::strtod(firstChildText(dom(n)).c_str(), nullptr);
}

long OracleXMLDoc::getAttrValueInteger(xmlnode* element, const char* attribute) {
    return std::strtol(attributeText(element, attribute).c_str(), nullptr, 10);
}

double OracleXMLDoc::getAttrValueDouble(xmlnode* element, const char* attribute) {
    return std::strtod(attributeText(element, attribute).c_str(), nullptr);
}

xmlnode* OracleXMLDoc::removeChild(xmlnode* node) {
    DOMNode* n = dom(node);
    DOMNode* removed = nullptr;
    try {
        // A node without a parent, such as the document itself, ends in the throw below. The
        // detached node still belongs to its document and can be inserted again.
        if (n != nullptr && n->getParentNode() != nullptr)
            removed = n->getParentNode()->removeChild(n);
    } catch (const DOMException&) {
        removed = nullptr;
    }
    if (removed == nullptr)
        throw "OracleXMLDoc::removeChild()";
    return handle(removed);
}

xmlnode* OracleXMLDoc::replaceChild(xmlnode* old_node, xmlnode* new_node) {
    DOMNode* o = dom(old_node);
    DOMNode* replaced = nullptr;
    try {
        if (o != nullptr && new_node != nullptr && o->getParentNode() != nullptr)
            replaced = o->getParentNode()->replaceChild(dom(new_node), o);
    } catch (const DOMException&) {
        replaced = nullptr;
    }
    if (replaced == nullptr)
        throw "OracleXMLDoc::replaceChild()";
    return handle(replaced);
}

xmlnode* OracleXMLDoc::appendChild(xmlnode* parent, xmlnode* child) {
    DOMNode* appended = nullptr;
    try {
        // A child that already has a parent is moved, not copied. A node of another document is
        // refused by the DOM; bring it over with importNode first.
        if (parent != nullptr && child != nullptr)
            appended = dom(parent)->appendChild(dom(child));
    } catch (const DOMException&) {
        appended = nullptr;
    }
    if (appended == nullptr)
        throw "OracleXMLDoc::appendChild()";
    return handle(appended);
}

xmlnode* OracleXMLDoc::importNode(OracleXMLDoc& source, const char* name,
                                  const char* namespace_uri) {
    xmlnode* found = source.getNode(name, namespace_uri, nullptr, 0);
    // The wrapped node may lie below the document, and only the document can import.
    DOMDocument* mine = ownerOf(dom(document_));
    if (found == nullptr || mine == nullptr)
        return nullptr;
    try {
        return handle(mine->importNode(dom(found), true));
    } catch (const DOMException&) {
        return nullptr;
    }
}

void OracleXMLDoc::printError(const char* where, const char* what, ZE_ERRLOG* log) {
    ZES_print_zelerr(log, 0, "\nError: %s\n       %s failed\n", where != nullptr ? where : "",
                     what != nullptr ? what : "");
}
