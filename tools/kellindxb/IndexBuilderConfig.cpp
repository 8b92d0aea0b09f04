#include "IndexBuilderConfig.h"

#include <cstdio>

#include <xercesc/dom/DOM.hpp>

#include "gcxml.h"

bool IndexBuilderConfig::read() {
    GCXmlDocument doc;
    if (!doc.parseFile(m_path.toUTF8())) {
        std::printf("ERROR - parser error: %s\n", doc.getError().c_str());
        return false;
    }
    xercesc::DOMElement* root = doc.getRoot();
    if (!root) {
        std::printf("ERROR - root tag not found\n");
        return false;
    }
    if (!gcXmlIsNamed(root, "KELLINDEXBUILDER", true)) {
        std::printf("ERROR - root tag must be KELLINDEXBUILDER\n");
        return false;
    }
    xercesc::DOMElement* resources = gcXmlFirst(root, "RESOURCES");
    if (!resources) {
        std::printf("WARNING - tag RESOURCES not found, system resource bundles will not be "
                    "available\n");
        return true;
    }
    std::vector<xercesc::DOMElement*> bundles = gcXmlDescendants(resources, "RESOURCEBUNDLE");
    if (bundles.empty()) {
        std::printf("WARNING - no one RESOURCEBUNDLE is found, system resource bundles will not "
                    "be available\n");
        return true;
    }
    for (xercesc::DOMElement* b : bundles) {
        bool hasName = false;
        std::string name = gcXmlAttr(b, "name", &hasName);
        if (!hasName) {
            std::printf("WARNING - attribute name not found, some system resource bundles may "
                        "be unavailable\n");
            continue;
        }
        COruUString uname, upath;
        uname.setUTF8String(name.c_str());
        upath.setUTF8String(gcXmlAttr(b, "path").c_str());
        m_names.add(uname);
        m_paths.add(upath);
    }
    std::fflush(stdout);
    return true;
}

bool IndexBuilderConfig::getBundle(COruUString& name, COruUString& path, int i) const {
    if (i < 0 || i >= m_names.getCount())
        return false;
    name = m_names[i];
    path = m_paths[i];
    return true;
}
