#pragma once

// What the parser's fuzz harnesses share: Xerces-C started once for the
// process, the input bytes parsed into a DOM by an XML parser set up as the
// request parser sets up its own (no external entities, entity expansion
// bounded), an en-US formatter and a read-then-write of one element object.

#include <cstddef>
#include <cstdint>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlParser.h"
#include "OruObjectImpl.h"

// Starts Xerces-C on the first call; it stays up for the fuzzing process.
inline bool vxlFuzzStartXerces() {
    static bool started = (xercesc::XMLPlatformUtils::Initialize(), true);
    return started;
}

// The bytes as an XML document: root() is null when they are not
// well-formed or hold no element. The document lives as long as this object.
class VxlFuzzDom {
  public:
    VxlFuzzDom(const uint8_t* data, size_t size) {
        CVxlParser::setUpDomParser(m_parser, m_security);
        try {
            xercesc::MemBufInputSource source(data, size, "fuzz");
            m_parser.parse(source);
        } catch (...) {
            return;
        }
        xercesc::DOMDocument* doc = m_parser.getDocument();
        m_root = doc ? doc->getDocumentElement() : nullptr;
    }
    VxlFuzzDom(const VxlFuzzDom&) = delete;
    VxlFuzzDom& operator=(const VxlFuzzDom&) = delete;

    xercesc::DOMElement* root() const { return m_root; }

  private:
    bool m_started = vxlFuzzStartXerces(); // before the parser is made
    xercesc::SecurityManager m_security;
    xercesc::XercesDOMParser m_parser;
    xercesc::DOMElement* m_root = nullptr;
};

// A formatter for the en-US locale (one reference, the caller's).
inline CFormatter* vxlFuzzFormatter() {
    COruUString language("en"), country("US"), variant("");
    return new CFormatter(language, country, variant);
}

// Reads `root` into `object` (the reference passes to this call) and writes
// it back; the status of the read does not matter, only that neither step
// misbehaves.
template <class T> void vxlFuzzReadWrite(T* object, xercesc::DOMElement* root) {
    TOruRef<T> held(object);
    held->read(root);
    COruUString out;
    held->toString(out, nullptr);
}
