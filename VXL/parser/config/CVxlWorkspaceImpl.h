#pragma once

#include "VxlForward.h"
#include <xercesc/dom/DOMDocument.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlWorkspace.h"
#include "TVxlObject.h"

// A workspace element of WORKSPACES, whatever its name: name (required but
// for VELMAPWORKSPACE), geoindexdir ("/tmp" for an engine workspace),
// directory, file and dataframe, and a deep copy of the element that the
// host later creates the workspace from. The copy lives in a document of
// its own that this object owns and frees.
class CVxlWorkspaceImpl : public TVxlObject<IVxlWorkspace, VXL_IID_WORKSPACE> {
  public:
    explicit CVxlWorkspaceImpl(CContext* parent);
    ~CVxlWorkspaceImpl() override;

    int read(xercesc::DOMElement* element);
    // Writes the element as received; a password is never written.
    void toString(COruUString& out, CFormatter* formatter) override;
    // True for an engine workspace (ZELWORKSPACE in any case).
    bool isZEL();

    CVxlAttrImpl* getNodeString() override { return &m_nodeString; }
    CVxlAttrImpl* getNodeName() override { return &m_nodeName; }
    xercesc::DOMNode* getNode() override { return m_pNode; }
    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getGeoIndexDir() override { return &m_geoIndexDir; }
    CVxlAttrImpl* getDirectory() override { return &m_directory; }
    CVxlAttrImpl* getFile() override { return &m_file; }
    CVxlAttrImpl* getDataFrame() override { return &m_dataFrame; }

  private:
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_geoIndexDir;
    CVxlAttrImpl m_directory;
    CVxlAttrImpl m_file;
    CVxlAttrImpl m_dataFrame;
    CVxlAttrImpl m_nodeName;
    CVxlAttrImpl m_nodeString;
    xercesc::DOMDocument* m_pDocument = nullptr;
    xercesc::DOMNode* m_pNode = nullptr;
};
