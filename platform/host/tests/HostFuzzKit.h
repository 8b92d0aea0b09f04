#pragma once

// What the request-level fuzz harnesses of the service components share:
// the host's controller and parameters of a component over test
// shapefiles, the requests an input may not make, whether an answer is one
// well-formed XML document (read by Xerces, which the caller has started),
// a private directory for the files a service writes, emptied after every
// input, and the abort that reports a broken answer with its request.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "OruObjectImpl.h"
#include "oru_test_tempdir.h"

namespace hostfuzz {

// Shapefile workspaces, over one directory only.
class ShapeController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    explicit ShapeController(std::string directory, std::string installPath = "/nonexistent/bin")
        : m_directory(std::move(directory)), m_installPath(std::move(installPath)) {}
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* node) override {
        if (!node || node->getNodeType() != XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE ||
            !tagName.isEqualTo(COruUString(u"SHAPEWORKSPACE")))
            return nullptr;
        auto* e = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
        COruUString directory(reinterpret_cast<const UChar*>(e->getAttribute(u"directory")));
        COruUString name(reinterpret_cast<const UChar*>(e->getAttribute(u"name")));
        COruUString codePage(reinterpret_cast<const UChar*>(e->getAttribute(u"codepage")));
        if (directory.toUTF8() != m_directory)
            return nullptr;
        return new CShpWorkspaceImpl(name, directory, codePage, 0, 0);
    }
    void getInstallPath(COruUString& path) override { path.setUTF8String(m_installPath.c_str()); }

  private:
    std::string m_directory;
    std::string m_installPath;
};

// The component's name and its configured values.
class Parameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    explicit Parameters(const char* name, std::map<std::string, std::string> values = {})
        : m_name(name), m_values(std::move(values)) {}
    int getValue(const char* key, COruUString& value) override {
        auto it = m_values.find(key);
        if (it == m_values.end())
            return 0;
        value.setUTF8String(it->second.c_str());
        return 1;
    }
    COruString getName() override { return COruString(m_name); }

  private:
    const char* m_name;
    std::map<std::string, std::string> m_values;
};

// Administration commands would change the one service the inputs share.
inline bool administers(const std::string& request) {
    for (const char* command : {"ADDSERVICE", "REMOVESERVICE", "CHANGESERVICE"})
        if (request.find(command) != std::string::npos)
            return true;
    return false;
}

inline bool wellFormed(const std::string& answer) {
    xercesc::XercesDOMParser parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    xercesc::HandlerBase errors; // throws on every error
    parser.setErrorHandler(&errors);
    try {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(answer.data()),
                                          answer.size(), "answer", false);
        parser.parse(source);
    } catch (...) {
        return false;
    }
    return parser.getDocument() && parser.getDocument()->getDocumentElement();
}

// The harness's own directory, removed when it ends.
inline std::string makeDir(const char* prefix) {
    return orutest::runDir(prefix);
}

// Removes the plain files directly inside `directory`.
inline void emptyDir(const std::string& directory) {
    DIR* d = opendir(directory.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.'))
            unlink((directory + "/" + e->d_name).c_str());
    closedir(d);
}

inline void check(bool ok, const char* service, const char* what, const std::string& request,
                  const std::string& answer) {
    if (ok)
        return;
    std::fprintf(stderr, "%s fuzz: %s\nrequest: %s\nanswer: %.2000s\n", service, what,
                 request.c_str(), answer.c_str());
    std::abort();
}

} // namespace hostfuzz
