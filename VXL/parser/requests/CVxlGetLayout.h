#pragma once

#include "VxlForward.h"

#include "IVxlGetLayout.h"
#include "TVxlDocument.h"

class CVxlPropertiesImpl;

// GET_LAYOUT: optional PROPERTIES (request and layout form: IMAGESIZE needs
// neither width nor height) and every DATAFRAME.
class CVxlGetLayout : public TVxlDocument<IVxlGetLayout, VXL_IID_GETLAYOUT> {
  public:
    CVxlGetLayout(CContext* parent, int allowOutput);
    ~CVxlGetLayout() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override;
    COruObjectList* getDataframes() override;
    CVxlAttrImpl* getAutoResize() override { return &m_autoResize; }

  private:
    CVxlPropertiesImpl* m_pProperties = nullptr;
    COruObjectList* m_pDataframes;
    CVxlAttrImpl m_autoResize;
    int m_allowOutput;
};
