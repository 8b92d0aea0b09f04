#pragma once

// Parses XML text into a DOM for tests, and keeps Xerces-C started.

#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

// Keeps Xerces-C started for its lifetime (a test or a fixture), so that
// objects holding documents of their own (workspaces, copies) can be checked
// after the VxlTestDom they were read from is gone.
struct VxlXercesScope {
    VxlXercesScope() { xercesc::XMLPlatformUtils::Initialize(); }
    ~VxlXercesScope() { xercesc::XMLPlatformUtils::Terminate(); }
    VxlXercesScope(const VxlXercesScope&) = delete;
    VxlXercesScope& operator=(const VxlXercesScope&) = delete;
};

class VxlTestDom {
  public:
    explicit VxlTestDom(const std::string& xml) {
        xercesc::XMLPlatformUtils::Initialize();
        m_parser.reset(new xercesc::XercesDOMParser());
        m_parser->setLoadExternalDTD(false);
        m_parser->setDisableDefaultEntityResolution(true);
        xercesc::MemBufInputSource src(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                       "test");
        m_parser->parse(src);
    }
    ~VxlTestDom() {
        m_parser.reset();
        xercesc::XMLPlatformUtils::Terminate();
    }
    xercesc::DOMDocument* doc() { return m_parser->getDocument(); }
    xercesc::DOMElement* root() { return doc()->getDocumentElement(); }

  private:
    std::unique_ptr<xercesc::XercesDOMParser> m_parser;
};
