#pragma once

#include "VxlForward.h"

#include "CVxlMapRequestParts.h"
#include "IVxlGetExtract.h"
#include "TVxlDocument.h"

// GET_EXTRACT: PROPERTIES (request form), WORKSPACES and LAYER elements,
// all optional. `allowOutput` goes to the OUTPUT of the properties.
class CVxlGetExtract : public TVxlDocument<IVxlGetExtract, VXL_IID_GETEXTRACT> {
  public:
    // The attributes in reading order.
    enum Attr { A_CLIP, A_COUNT };

    CVxlGetExtract(CContext* parent, int allowOutput);
    ~CVxlGetExtract() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override { return m_parts.getProperties(); }
    COruObjectList* getLayers() override { return m_parts.getLayers(); }
    COruObjectList* getWorkspaces() override { return m_parts.getWorkspaces(); }
    CVxlAttrImpl* getClip() override { return &m_attrs[A_CLIP]; }

  private:
    CVxlMapRequestParts m_parts;
    CVxlAttrImpl m_attrs[A_COUNT];
    int m_allowOutput;
};
