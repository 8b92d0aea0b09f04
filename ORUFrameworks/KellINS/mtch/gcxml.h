#pragma once

// The XML files of the geocoding deliverables (index definitions, geocoding
// and intersection styles, the index builder's configuration), read into a
// DOM: from a local file only (no symbolic link followed, size bounded),
// without validation, without any external DTD or entity and with entity
// expansion bounded. Names and values come out as UTF-8.

#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class SecurityManager;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

class GCXmlErrors;
class GCXmlEntityRefusal;

class GCXmlDocument {
  public:
    GCXmlDocument();
    ~GCXmlDocument();
    GCXmlDocument(const GCXmlDocument&) = delete;
    GCXmlDocument& operator=(const GCXmlDocument&) = delete;

    // Reads and parses the file; false with the reason in getError() when
    // the file cannot be read or is not well-formed XML (or refers to an
    // external entity or DTD). Xerces must have been initialised.
    bool parseFile(const std::string& path);
    bool parseText(const std::string& text);

    // The parsed document and its root element (null when there is none).
    XERCES_CPP_NAMESPACE::DOMDocument* getDocument() const;
    XERCES_CPP_NAMESPACE::DOMElement* getRoot() const;
    const std::string& getError() const { return m_error; }

  private:
    XERCES_CPP_NAMESPACE::XercesDOMParser* m_pParser = nullptr;
    GCXmlErrors* m_pErrors = nullptr;
    GCXmlEntityRefusal* m_pResolver = nullptr;
    XERCES_CPP_NAMESPACE::SecurityManager* m_pSecurity = nullptr;
    std::string m_error;
};

// The element's name (UTF-8).
std::string gcXmlName(const XERCES_CPP_NAMESPACE::DOMElement* element);
// True when the element is named `name`, exactly or ignoring ASCII case.
bool gcXmlIsNamed(const XERCES_CPP_NAMESPACE::DOMElement* element, const char* name,
                  bool ignoreCase);
// The attribute's value (UTF-8); "" when absent. `present` tells whether it
// is there.
std::string gcXmlAttr(const XERCES_CPP_NAMESPACE::DOMElement* element, const char* name,
                      bool* present = nullptr);
// The attributes in the order of the parser's attribute map, as name and
// value pairs.
std::vector<std::pair<std::string, std::string>>
gcXmlAttrs(const XERCES_CPP_NAMESPACE::DOMElement* element);
// The text of the element's first child when that is text ("" otherwise).
std::string gcXmlFirstText(const XERCES_CPP_NAMESPACE::DOMElement* element);
// The element children in document order.
std::vector<XERCES_CPP_NAMESPACE::DOMElement*>
gcXmlChildren(const XERCES_CPP_NAMESPACE::DOMElement* element);
// Every element below `element` (at any depth, document order) whose name
// is `name` (exactly); the first one, or null.
std::vector<XERCES_CPP_NAMESPACE::DOMElement*>
gcXmlDescendants(const XERCES_CPP_NAMESPACE::DOMElement* element, const char* name);
XERCES_CPP_NAMESPACE::DOMElement* gcXmlFirst(const XERCES_CPP_NAMESPACE::DOMElement* element,
                                             const char* name);
