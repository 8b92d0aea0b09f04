/*
 * Declares a raster entry whose state is one array of attributes, filled by read and exposed
 * through getters.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlRasterExact.h"
#include "TVxlObject.h"

// RASTER_EXACT: the colour, transparency and label of one cell value.
class CVxlRasterExact : public TVxlObject<IVxlRasterExact, VXL_IID_RASTEREXACT> {
  public:
    explicit CVxlRasterExact(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    // The getters return pointers into this object's own array, so they are valid only while the
    // object lives.
    CVxlAttrImpl* getValue() override { return &m_attrs[A_VALUE]; }
    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }

    // Keep this order in step with the attribute table; A_COUNT sizes the array.
    enum Attr { A_VALUE, A_COLOR, A_TRANSPARENCY, A_LABEL, A_COUNT };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
