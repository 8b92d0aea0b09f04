/*
 * Declares the raster entry for a band of values, with its attributes in one array that read fills
 * and the getters expose.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlRasterRange.h"
#include "TVxlObject.h"

// RASTER_RANGE: the colour, transparency and label of a band of cell values.
class CVxlRasterRange : public TVxlObject<IVxlRasterRange, VXL_IID_RASTERRANGE> {
  public:
    explicit CVxlRasterRange(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    // Like the other getters, this gives a pointer into the object itself, with no reference
    // added.
    CVxlAttrImpl* getUpper() override { return &m_attrs[A_UPPER]; }
    CVxlAttrImpl* getLower() override { return &m_attrs[A_LOWER]; }
    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }
    CVxlAttrImpl* getEquality() override { return &m_attrs[A_EQUALITY]; }

    // The attribute table follows this order row by row; a new attribute goes before A_COUNT, with
    // a row at the same position.
    enum Attr { A_LOWER, A_UPPER, A_COLOR, A_TRANSPARENCY, A_LABEL, A_EQUALITY, A_COUNT };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
