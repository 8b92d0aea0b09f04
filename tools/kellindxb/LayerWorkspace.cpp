#include "LayerWorkspace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "CVxlAttrImpl.h"
#include "IOruDataset.h"
#include "IOruFeatureClass.h"
#include "IVxlDataset.h"
#include "IVxlWorkspace.h"
#include "OruObjectImpl.h"
#include "PasswordScrambler.h"
#include "gcxml.h"
#include "kellfilertns.h"
#include "kellutil.h"

namespace {

std::string lwText(CVxlAttrImpl* a) {
    return a && a->isSet() ? a->getString().toUTF8() : std::string();
}

void lwMessage(const char* key, const std::string& a, const std::string* b = nullptr) {
    COruUString ua, ub;
    ua.setUTF8String(a.c_str());
    if (b)
        ub.setUTF8String(b->c_str());
    Formattable fa(ua), fb(ub);
    printMsg(ORU_LEVEL_ERROR, "kellindxb", key, &fa, b ? &fb : nullptr);
}

// The first line of a file that only its owner may read or write.
bool lwReadSecretFile(const std::string& path, std::string& out, std::string& error) {
    const int rc = veloru_readSecretFileLine(path.c_str(), out);
    if (rc != 0)
        error = rc == ORU_SECRET_NOT_PRIVATE ? "msgPWDFILEMODE" : "msgPWDFILE";
    return rc == 0;
}

} // namespace

LayerWorkspace::~LayerWorkspace() {
    oruRelease(m_pDataset);
}

bool LayerWorkspace::resolvePassword(const std::string& passwordFile, const std::string& password,
                                     const std::string& encrypted, std::string& out,
                                     std::string& error) {
    error.clear();
    if (!passwordFile.empty())
        return lwReadSecretFile(passwordFile, out, error);
    if (!password.empty()) {
        if (strcasecmp(encrypted.c_str(), "true") == 0) {
            PasswordScrambler scrambler;
            scrambler.unscramble(password, -1, out);
        } else {
            out = password;
        }
        return true;
    }
    if (const char* env = std::getenv("ZELPASSWORD")) {
        if (*env) {
            out = env;
            return true;
        }
    }
    error = "msgNOPASSWORD";
    return false;
}

bool LayerWorkspace::open(IVxlDataset* dataset, COruObjectList* workspaces) {
    if (!dataset || !workspaces)
        return false;
    std::string wsName = lwText(dataset->getWorkspace());
    std::string type = lwText(dataset->getType());
    if (strcasecmp(type.c_str(), "polygon") == 0)
        m_geometryKind = 3;
    else if (strcasecmp(type.c_str(), "line") == 0)
        m_geometryKind = 2;
    else if (strcasecmp(type.c_str(), "point") == 0)
        m_geometryKind = 1;
    else {
        lwMessage("msgUNKWNDTST", wsName);
        return false;
    }
    TOruRef<IVxlWorkspace> workspace;
    for (COruPosition* pos = workspaces->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(workspaces->getNext(pos));
        auto* ws = static_cast<IVxlWorkspace*>(o.get());
        if (ws && strcasecmp(lwText(ws->getName()).c_str(), wsName.c_str()) == 0) {
            workspace.reset(static_cast<IVxlWorkspace*>(o.take()));
            break;
        }
    }
    if (!workspace) {
        lwMessage("msgWSNOTFND", wsName);
        return false;
    }
    std::string tag = lwText(workspace->getNodeName());
    xercesc::DOMNode* node = workspace->getNode();
    auto* element = node && node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE
                        ? static_cast<xercesc::DOMElement*>(node)
                        : nullptr;
    std::string datasetName = lwText(dataset->getName());
    if (strcasecmp(tag.c_str(), "SHAPEWORKSPACE") == 0) {
        std::string name = gcXmlAttr(element, "name");
        std::string directory = gcXmlAttr(element, "directory");
        if (name.empty() || directory.empty())
            return false;
        std::string indexDir = gcXmlAttr(element, "geoindexdir");
        m_indexDirectory = indexDir.empty() ? directory : indexDir;
        COruUString uname, udir, uindex, ucode, udataset;
        uname.setUTF8String(name.c_str());
        udir.setUTF8String(directory.c_str());
        uindex.setUTF8String(m_indexDirectory.c_str());
        ucode.setUTF8String(gcXmlAttr(element, "codepage").c_str());
        udataset.setUTF8String(datasetName.c_str());
        TOruRef<CShpWorkspaceImpl> shp(new CShpWorkspaceImpl(uname, udir, uindex, ucode, 1, 0));
        m_pDataset = shp ? shp->getDataset(udataset) : nullptr;
        if (!m_pDataset) {
            lwMessage("msgCNTINSTDT", datasetName, &wsName);
            return false;
        }
        return true;
    }
    if (strcasecmp(tag.c_str(), "ZELWORKSPACE") == 0) {
        for (const char* required : {"name", "server", "instance", "user"})
            if (gcXmlAttr(element, required).empty())
                return false;
        m_indexDirectory = gcXmlAttr(element, "geoindexdir");
        if (m_indexDirectory.empty()) {
            lwMessage("msgNOINDEXDIR", wsName);
            return false;
        }
        std::string password, error;
        if (!resolvePassword(gcXmlAttr(element, "passwordfile"), gcXmlAttr(element, "password"),
                             gcXmlAttr(element, "encrypted"), password, error)) {
            lwMessage(error.c_str(), wsName);
            return false;
        }
        // The engine data source joins this program with the engine client.
        lwMessage("msgNOENGINE", wsName);
        return false;
    }
    lwMessage("msgUNKWNWTAG", tag);
    return false;
}

IOruFeatureClass* LayerWorkspace::getFeatureClass() {
    if (!m_pDataset)
        return nullptr;
    if (TOruRef<IOruObject> featureDataset{m_pDataset->queryInterface(ORU_IID_FEATUREDATASET)})
        return nullptr; // engine layers: with the engine data source
    return static_cast<IOruFeatureClass*>(m_pDataset->queryInterface(ORU_IID_FEATURECLASS));
}
