#pragma once

#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

// Small XML helpers of the host over Xerces: a document parsed from bytes
// with external entities and DTDs refused, UTF-8 conversions and element
// walks with names compared ignoring case.
namespace hostxml {

// A parsed document; the parser owns it.
class Document {
  public:
    Document() = default;
    // The XML parser goes back to the kept ones (its document let go).
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // Parses `bytes`; false with `error` set when the text is not well formed
    // XML or declares a DTD or an external entity.
    bool parse(const std::string& bytes, std::string& error);
    bool parseFile(const std::string& path, std::string& error);
    xercesc::DOMDocument* get() const;
    xercesc::DOMElement* root() const;

  private:
    std::unique_ptr<xercesc::XercesDOMParser> m_parser;
};

// Deletes the XML parsers kept for later documents; called before the XML
// library is shut down.
void dropKeptParsers();

std::string utf8(const XMLCh* text);
std::u16string utf16(const std::string& text);
// True when the element's name equals `name` ignoring ASCII case.
bool isNamed(const xercesc::DOMNode* node, const char* name);
// The attribute whose name equals `name` ignoring case: true with its value,
// false (value empty) when absent.
bool attribute(const xercesc::DOMElement* element, const char* name, std::string& value);
// The first element child, and the next element sibling; null when none.
xercesc::DOMElement* firstElement(const xercesc::DOMNode* parent);
xercesc::DOMElement* nextElement(const xercesc::DOMNode* node);
// The text content of an element.
std::string text(const xercesc::DOMElement* element);
// The document written as UTF-8 text with an XML declaration.
bool serialize(xercesc::DOMDocument* document, std::string& out);

} // namespace hostxml
