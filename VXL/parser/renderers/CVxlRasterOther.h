#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlRasterOther.h"
#include "TVxlObject.h"

// RASTER_OTHER: the colour, transparency and label of every other cell value.
class CVxlRasterOther : public TVxlObject<IVxlRasterOther, VXL_IID_RASTEROTHER> {
  public:
    explicit CVxlRasterOther(CContext* parent);

    // Always succeeds: no attribute is required.
    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }

    enum Attr { A_COLOR, A_TRANSPARENCY, A_LABEL, A_COUNT };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
