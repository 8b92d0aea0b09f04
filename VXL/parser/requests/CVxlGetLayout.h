#pragma once

#include "VxlForward.h"

#include "IVxlGetLayout.h"
#include "TVxlDocument.h"

class CVxlPropertiesImpl;

// GET_LAYOUT: optional PROPERTIES (request and layout form: IMAGESIZE needs
// neither width nor height) and every DATAFRAME.
class CVxlGetLayout : public TVxlDocument<IVxlGetLayout, VXL_IID_GETLAYOUT> {
  public:
    // The attributes in reading order.
    enum Attr { A_AUTORESIZE, A_COUNT };

    CVxlGetLayout(CContext* parent, int allowOutput);
    ~CVxlGetLayout() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override;
    COruObjectList* getDataframes() override;
    CVxlAttrImpl* getAutoResize() override { return &m_attrs[A_AUTORESIZE]; }

  private:
    CVxlPropertiesImpl* m_pProperties = nullptr;
    COruObjectList* m_pDataframes;
    CVxlAttrImpl m_attrs[A_COUNT];
    int m_allowOutput;
};
