/*
 * Parses XML text into a Xerces DOM and reads names, attributes, text and elements out of it as
 * UTF-8. parseFile loads the bytes and hands them to parseText, which builds a fresh parser for
 * each call and turns an exception, a reported error, a refused entity or a document type into one
 * error string. The parser owns the DOM, so pointers from getRoot and from the element helpers
 * hold only until the next parse or the end of the GCXmlDocument. The strings handed out are
 * copies and outlive it.
 */
#include "gcxml.h"

#include <strings.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include "COruUString.h"
#include "gcfiles.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

std::string gcXmlUtf8(const XMLCh* text) {
    if (!text)
        return std::string();
    // The cast relies on XMLCh and UChar both being 16-bit UTF-16 units.
    COruUString u(reinterpret_cast<const UChar*>(text));
    return u.toUTF8();
}

// The element nesting a walk follows at most (deeper elements are not
// visited; a style or definition never comes near it).
const int kGcXmlMaxWalk = 1000000;

} // namespace

// The first error the parser reports.
class GCXmlErrors : public ErrorHandler {
  public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { keep(e); }
    void fatalError(const SAXParseException& e) override { keep(e); }
    void resetErrors() override {
        failed = false;
        message.clear();
    }
    bool failed = false;
    std::string message;

  private:
    void keep(const SAXParseException& e) {
        // Later errors are often consequences of the first, so they must not replace its message
        // and position.
        if (failed)
            return;
        failed = true;
        message = gcXmlUtf8(e.getMessage()) + " (line " +
                  std::to_string(static_cast<unsigned long long>(e.getLineNumber())) + ", column " +
                  std::to_string(static_cast<unsigned long long>(e.getColumnNumber())) + ")";
    }
};

// Refuses every external entity and DTD.
class GCXmlEntityRefusal : public EntityResolver {
  public:
    // Returning null supplies no source, and the flag makes parseText fail the document afterwards
    // even if the parser itself reported nothing.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        refused = true;
        return nullptr;
    }
    bool refused = false;
};

GCXmlDocument::GCXmlDocument()
    : m_pErrors(new GCXmlErrors()), m_pResolver(new GCXmlEntityRefusal()),
      m_pSecurity(new SecurityManager()) {
    // Xerces raises a fatal error past this many expansions, so a short text with nested entities
    // cannot grow without bound.
    m_pSecurity->setEntityExpansionLimit(1000);
}

GCXmlDocument::~GCXmlDocument() {
    // The parser goes first because it holds plain pointers to the other three objects and does
    // not own them.
    delete m_pParser;
    delete m_pErrors;
    delete m_pResolver;
    delete m_pSecurity;
}

bool GCXmlDocument::parseFile(const std::string& path) {
    std::string text;
    if (!gcReadFile(path, GC_MAX_XML_BYTES, text, m_error)) {
        m_error = "cannot read " + path + ": " + m_error;
        // Dropping the parser also drops the document of an earlier successful parse, so getRoot
        // returns null after a failed read instead of stale content.
        delete m_pParser;
        m_pParser = nullptr;
        return false;
    }
    return parseText(text);
}

bool GCXmlDocument::parseText(const std::string& text) {
    delete m_pParser;
    m_pParser = nullptr;
    m_error.clear();
    // The error handler and the resolver are reused by every parse; without these resets one bad
    // document would make all later ones fail.
    m_pErrors->resetErrors();
    m_pResolver->refused = false;
    try {
        m_pParser = new XercesDOMParser();
        m_pParser->setValidationScheme(XercesDOMParser::Val_Never);
        // Without namespace processing a prefix is simply part of the name: an element written a:b
        // is found as "a:b", not as "b".
        m_pParser->setDoNamespaces(false);
        m_pParser->setLoadExternalDTD(false);
        // With default resolution left on, a null answer from the resolver would make Xerces open
        // the entity's address itself.
        m_pParser->setDisableDefaultEntityResolution(true);
        m_pParser->setEntityResolver(m_pResolver);
        m_pParser->setSecurityManager(m_pSecurity);
        m_pParser->setErrorHandler(m_pErrors);
        // The final false leaves the bytes with the caller's string, which outlives the parse;
        // "geocoding" is only the source's label, not a path that gets opened.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                 "geocoding", false);
        m_pParser->parse(source);
    } catch (const XMLException& e) {
        m_error = gcXmlUtf8(e.getMessage());
    } catch (const DOMException& e) {
        m_error = gcXmlUtf8(e.getMessage());
    } catch (...) {
        m_error = "the XML parser failed";
    }
    // Each check runs only while m_error is empty, so the first cause wins: exception, reported
    // error, refused entity, document type. A malformed text that also has a DOCTYPE therefore
    // reports its line and column.
    if (m_error.empty() && m_pErrors->failed)
        m_error = m_pErrors->message;
    if (m_error.empty() && m_pResolver->refused)
        m_error = "the document refers to an external entity or DTD";
    // Even a purely internal DOCTYPE is rejected, so an accepted document declares no entities of
    // its own.
    if (m_error.empty() && m_pParser && m_pParser->getDocument() &&
        m_pParser->getDocument()->getDoctype())
        m_error = "the document declares a document type";
    if (!m_error.empty()) {
        delete m_pParser;
        m_pParser = nullptr;
        return false;
    }
    return true;
}

DOMDocument* GCXmlDocument::getDocument() const {
    return m_pParser ? m_pParser->getDocument() : nullptr;
}

DOMElement* GCXmlDocument::getRoot() const {
    DOMDocument* d = getDocument();
    return d ? d->getDocumentElement() : nullptr;
}

std::string gcXmlName(const DOMElement* element) {
    return element ? gcXmlUtf8(element->getTagName()) : std::string();
}

bool gcXmlIsNamed(const DOMElement* element, const char* name, bool ignoreCase) {
    if (!element || !name)
        return false;
    std::string n = gcXmlName(element);
    return ignoreCase ? strcasecmp(n.c_str(), name) == 0 : n == name;
}

std::string gcXmlAttr(const DOMElement* element, const char* name, bool* present) {
    // Cleared before the null checks, so the flag is set on every path; it is what separates an
    // attribute written as "" from a missing one, since both return "".
    if (present)
        *present = false;
    if (!element || !name)
        return std::string();
    COruUString uname;
    uname.setUTF8String(name);
    const DOMAttr* a =
        element->getAttributeNode(reinterpret_cast<const XMLCh*>(uname.getTerminatedBuffer()));
    if (!a)
        return std::string();
    if (present)
        *present = true;
    return gcXmlUtf8(a->getValue());
}

std::vector<std::pair<std::string, std::string>> gcXmlAttrs(const DOMElement* element) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!element)
        return out;
    DOMNamedNodeMap* map = element->getAttributes();
    if (!map)
        return out;
    for (XMLSize_t i = 0; i < map->getLength(); ++i) {
        DOMNode* n = map->item(i);
        if (n)
            out.emplace_back(gcXmlUtf8(n->getNodeName()), gcXmlUtf8(n->getNodeValue()));
    }
    return out;
}

std::string gcXmlFirstText(const DOMElement* element) {
    if (!element)
        return std::string();
    // Only the first child counts: x followed by a comment and y gives "x", and an element that
    // starts with a comment or a child element gives "".
    DOMNode* c = element->getFirstChild();
    if (!c ||
        (c->getNodeType() != DOMNode::TEXT_NODE && c->getNodeType() != DOMNode::CDATA_SECTION_NODE))
        return std::string();
    return gcXmlUtf8(c->getNodeValue());
}

std::vector<DOMElement*> gcXmlChildren(const DOMElement* element) {
    std::vector<DOMElement*> out;
    if (!element)
        return out;
    for (DOMNode* c = element->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE)
            out.push_back(static_cast<DOMElement*>(c));
    return out;
}

// For r holding a (which holds b) and then c, the walk from r visits a, b, climbs back to a, and
// moves on to c. The element itself is never tested, and the pointers returned belong to the DOM.
std::vector<DOMElement*> gcXmlDescendants(const DOMElement* element, const char* name) {
    std::vector<DOMElement*> out;
    if (!element || !name)
        return out;
    // Pre-order walk without recursion.
    const DOMNode* top = element;
    const DOMNode* n = element->getFirstChild();
    int steps = 0;
    // The counter grows by one for each visited node, text nodes included; at the limit the walk
    // ends and returns the matches found so far.
    while (n && n != top && ++steps < kGcXmlMaxWalk) {
        if (n->getNodeType() == DOMNode::ELEMENT_NODE &&
            gcXmlIsNamed(static_cast<const DOMElement*>(n), name, false))
            out.push_back(const_cast<DOMElement*>(static_cast<const DOMElement*>(n)));
        if (n->getFirstChild()) {
            n = n->getFirstChild();
            continue;
        }
        // Climbing stops at top before its next sibling is looked at, which keeps the walk inside
        // the element's own subtree.
        while (n && n != top && !n->getNextSibling())
            n = n->getParentNode();
        if (!n || n == top)
            break;
        n = n->getNextSibling();
    }
    return out;
}

DOMElement* gcXmlFirst(const DOMElement* element, const char* name) {
    // The whole subtree is searched before the first match is picked, so prefer one
    // gcXmlDescendants call over repeated calls on a large element.
    std::vector<DOMElement*> all = gcXmlDescendants(element, name);
    return all.empty() ? nullptr : all.front();
}
