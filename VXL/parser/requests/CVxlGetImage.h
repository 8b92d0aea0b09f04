#pragma once

#include "VxlForward.h"

#include "CVxlMapRequestParts.h"
#include "IVxlGetImage.h"
#include "TVxlDocument.h"

// GET_IMAGE: PROPERTIES required (request form), WORKSPACES and LAYER
// elements optional. `allowOutput` goes to the OUTPUT of the properties.
class CVxlGetImage : public TVxlDocument<IVxlGetImage, VXL_IID_GETIMAGE> {
  public:
    // The attributes in reading order.
    enum Attr { A_SHOW, A_AUTORESIZE, A_DATAFRAME, A_USESERVICEDATUM, A_RETURNSCALE, A_COUNT };

    CVxlGetImage(CContext* parent, int allowOutput);
    ~CVxlGetImage() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override { return m_parts.getProperties(); }
    COruObjectList* getLayers() override { return m_parts.getLayers(); }
    COruObjectList* getWorkspaces() override { return m_parts.getWorkspaces(); }
    CVxlAttrImpl* getShow() override { return &m_attrs[A_SHOW]; }
    CVxlAttrImpl* getAutoResize() override { return &m_attrs[A_AUTORESIZE]; }
    CVxlAttrImpl* getDataframe() override { return &m_attrs[A_DATAFRAME]; }
    CVxlAttrImpl* getUseServiceDatum() override { return &m_attrs[A_USESERVICEDATUM]; }
    CVxlAttrImpl* getReturnScale() override { return &m_attrs[A_RETURNSCALE]; }

  private:
    CVxlMapRequestParts m_parts;
    CVxlAttrImpl m_attrs[A_COUNT];
    int m_allowOutput;
};
