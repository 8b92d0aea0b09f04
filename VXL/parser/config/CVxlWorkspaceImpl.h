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
    // The attributes in reading order.
    enum Attr { A_NAME, A_GEOINDEXDIR, A_DIRECTORY, A_FILE, A_DATAFRAME, A_COUNT };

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
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getGeoIndexDir() override { return &m_attrs[A_GEOINDEXDIR]; }
    CVxlAttrImpl* getDirectory() override { return &m_attrs[A_DIRECTORY]; }
    CVxlAttrImpl* getFile() override { return &m_attrs[A_FILE]; }
    CVxlAttrImpl* getDataFrame() override { return &m_attrs[A_DATAFRAME]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    CVxlAttrImpl m_nodeName;
    CVxlAttrImpl m_nodeString;
    xercesc::DOMDocument* m_pDocument = nullptr;
    xercesc::DOMNode* m_pNode = nullptr;
};
