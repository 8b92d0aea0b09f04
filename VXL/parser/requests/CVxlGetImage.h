#pragma once

#include "VxlForward.h"

#include "CVxlMapRequestParts.h"
#include "IVxlGetImage.h"
#include "TVxlDocument.h"

// GET_IMAGE: PROPERTIES required (request form), WORKSPACES and LAYER
// elements optional. `allowOutput` goes to the OUTPUT of the properties.
class CVxlGetImage : public TVxlDocument<IVxlGetImage, VXL_IID_GETIMAGE> {
  public:
    CVxlGetImage(CContext* parent, int allowOutput);
    ~CVxlGetImage() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override { return m_parts.getProperties(); }
    COruObjectList* getLayers() override { return m_parts.getLayers(); }
    COruObjectList* getWorkspaces() override { return m_parts.getWorkspaces(); }
    CVxlAttrImpl* getShow() override { return &m_show; }
    CVxlAttrImpl* getAutoResize() override { return &m_autoResize; }
    CVxlAttrImpl* getDataframe() override { return &m_dataframe; }
    CVxlAttrImpl* getUseServiceDatum() override { return &m_useServiceDatum; }
    CVxlAttrImpl* getReturnScale() override { return &m_returnScale; }

  private:
    CVxlMapRequestParts m_parts;
    CVxlAttrImpl m_show;
    CVxlAttrImpl m_autoResize;
    CVxlAttrImpl m_dataframe;
    CVxlAttrImpl m_useServiceDatum;
    CVxlAttrImpl m_returnScale;
    int m_allowOutput;
};
