// Small XML documents built element by element and written out as text in
// a chosen encoding (the raster metadata, colour maps, statistics and
// extents of the layer), over the Xerces-C DOM. Names and texts are given
// in the process's 8-bit code page; each is limited to 8,191 characters.
// Failures of the library are thrown as ZelXMLError by value and caught by
// the layer's callers, never past the layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zeltypes.h"

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class DOMLSSerializer;
class MemBufFormatTarget;
} // namespace xercesc_3_2

struct ZE_ERRLOG;

// The library set up once per process (true when it is).
struct XercesLib {
    static bool initialize();
    static void terminate();
};

// The error the XML code throws: a code and a text of at most 4,095 units.
struct ZelXMLError {
    enum { kTextUnits = 4096 };
    int32_t code = 0;
    char16_t text[kTextUnits] = {0};
    ZelXMLError() = default;
    ZelXMLError(const char* message, int32_t error_code);
    ZelXMLError(const char16_t* message, int32_t error_code);
};

class ZelDOMErrorHandler;

class ZelXMLDocument {
  public:
    ZelXMLDocument();
    ~ZelXMLDocument();
    ZelXMLDocument(const ZelXMLDocument&) = delete;
    ZelXMLDocument& operator=(const ZelXMLDocument&) = delete;

    // A new element under parent (the document element when parent is
    // null), with a text child in the overloads that take a value.
    xercesc_3_2::DOMElement* appendChild(xercesc_3_2::DOMElement* parent, const char* name);
    xercesc_3_2::DOMElement* appendChild(xercesc_3_2::DOMElement* parent, const char* name,
                                         const char* text);
    xercesc_3_2::DOMElement* appendChild(xercesc_3_2::DOMElement* parent, const char* name,
                                         long value);
    xercesc_3_2::DOMElement* appendChild(xercesc_3_2::DOMElement* parent, const char* name,
                                         bool value);
    xercesc_3_2::DOMElement* appendChild(xercesc_3_2::DOMElement* parent, const char* name,
                                         double value);
    // At most three values, blank-separated.
    xercesc_3_2::DOMElement* appendChild(xercesc_3_2::DOMElement* parent, const char* name,
                                         const double* values, long count);
    void setAttribute(xercesc_3_2::DOMElement* element, const char* name, const char* value);
    void setAttribute(xercesc_3_2::DOMElement* element, const char* name, long value);
    void setAttribute(xercesc_3_2::DOMElement* element, const char* name, double value);

    void initDOMWriter();
    void setWriterEncoding(const char16_t* encoding);
    // Sets a feature of the writer when it can take it: whether it could.
    bool setWriterFeature(const char16_t* name, bool value);
    // The document as text in the writer's encoding (UTF-8 unless set):
    // *text valid until the next call or the object's end; the length in
    // bytes.
    long getXMLText(void** text, long* length);

    // The feature name of the XML declaration.
    static const char16_t* declarationFeature();

  private:
    const char16_t* widen(const char* text, char16_t* buffer);

    xercesc_3_2::DOMDocument* document_ = nullptr;
    char16_t name_[8192] = {0};
    char16_t value_[8192] = {0};
    xercesc_3_2::DOMLSSerializer* writer_ = nullptr;
    std::unique_ptr<ZelDOMErrorHandler> handler_;
    std::unique_ptr<xercesc_3_2::MemBufFormatTarget> target_;
    std::u16string encoding_;
};

// Numbers as the documents write them: "%#.16G" (an element's text) or
// "%.14f" (an attribute's value), trailing zeros after the point removed
// but one ("2.0", "0.1").
std::string ZelXMLNumber(double value, bool attribute);
