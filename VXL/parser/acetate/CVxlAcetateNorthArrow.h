/*
 * Declares the north arrow drawable, which keeps its attributes in one array indexed by the Attr
 * enum and its point in a separate counted object.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlAcetateNorthArrow.h"
#include "TVxlObject.h"

class COruMultiPointImpl;

// NORTHARROW of an acetate OBJECT: its type (required), its point (coords,
// else coord) and how the arrow looks.
class CVxlAcetateNorthArrow : public TVxlObject<IVxlAcetateNorthArrow, VXL_IID_ACETATENORTHARROW> {
  public:
    explicit CVxlAcetateNorthArrow(CContext* parent);
    ~CVxlAcetateNorthArrow() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruMultiPoint* getPoint() override;
    // This and the getters below return addresses inside the object and add no reference, so the
    // pointers must not outlive it.
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getSize() override { return &m_attrs[A_SIZE]; }
    CVxlAttrImpl* getAngle() override { return &m_attrs[A_ANGLE]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }

    // Attributes in reading order (type first, then the look).
    enum Attr {
        // These values index both m_attrs and the attribute table of the implementation, so a new
        // entry needs a row at the same position there.
        A_TYPE,
        A_SHADOW,
        A_SIZE,
        A_ANGLE,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_OUTLINE,
        A_OVERLAP,
        // Not an attribute but their number, 8; it sizes m_attrs and must stay last.
        A_COUNT
    };

  private:
    COruMultiPointImpl* m_pPoint = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
