#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "IVxlGetExtract.h"
#include "TVxlDocument.h"

class CVxlPropertiesImpl;

// GET_EXTRACT: PROPERTIES (request form), WORKSPACES and LAYER elements,
// all optional. `allowOutput` goes to the OUTPUT of the properties.
class CVxlGetExtract : public TVxlDocument<IVxlGetExtract, VXL_IID_GETEXTRACT> {
  public:
    CVxlGetExtract(CContext* parent, int allowOutput);
    ~CVxlGetExtract() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override;
    COruObjectList* getLayers() override;
    COruObjectList* getWorkspaces() override;
    CVxlAttrImpl* getClip() override { return &m_clip; }

  private:
    CVxlPropertiesImpl* m_pProperties = nullptr;
    COruObjectList* m_pWorkspaces;
    COruObjectList* m_pLayers;
    CVxlAttrImpl m_clip;
    int m_allowOutput;
};
