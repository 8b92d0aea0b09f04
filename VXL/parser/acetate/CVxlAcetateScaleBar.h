/*
 * Declares the scale bar object, which keeps its attributes in one array indexed by the Attr enum,
 * while the getters give names to the slots. The enum thus ties together the getters, the array
 * and the attribute table that read() and toString() use.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlAcetateScaleBar.h"
#include "TVxlObject.h"

class COruMultiPointImpl;

// SCALEBAR of an acetate OBJECT: its point (coords, else coord) and how the
// bar looks. Values are only typed here; the drawing gives them meaning.
class CVxlAcetateScaleBar : public TVxlObject<IVxlAcetateScaleBar, VXL_IID_ACETATESCALEBAR> {
  public:
    explicit CVxlAcetateScaleBar(CContext* parent);
    ~CVxlAcetateScaleBar() override;

    // Returns VXL_SUCCESS or a status; when the point cannot be read, the attributes are left as
    // they were.
    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruMultiPoint* getPoint() override;
    // This and the getters below point into the object itself, so the result must not be used
    // after the object is gone.
    CVxlAttrImpl* getBarWidth() override { return &m_attrs[A_BARWIDTH]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }
    CVxlAttrImpl* getBarTransparency() override { return &m_attrs[A_BARTRANSPARENCY]; }
    CVxlAttrImpl* getTextTransparency() override { return &m_attrs[A_TEXTTRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getBarColor() override { return &m_attrs[A_BARCOLOR]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    // Serves the fontstyle attribute, despite the shorter name.
    CVxlAttrImpl* getStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getMapUnits() override { return &m_attrs[A_MAPUNITS]; }
    CVxlAttrImpl* getScaleUnits() override { return &m_attrs[A_SCALEUNITS]; }
    CVxlAttrImpl* getDistance() override { return &m_attrs[A_DISTANCE]; }
    CVxlAttrImpl* getScreenLength() override { return &m_attrs[A_SCREENLENGTH]; }
    CVxlAttrImpl* getPrecision() override { return &m_attrs[A_PRECISION]; }
    CVxlAttrImpl* getRound() override { return &m_attrs[A_ROUND]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getMode() override { return &m_attrs[A_MODE]; }

    // Attributes in reading and writing order.
    enum Attr {
        // Values start at 0 and run without gaps, as they index both m_attrs and the attribute
        // table. A new attribute needs an entry here and a table row at the same position.
        A_BARWIDTH,
        A_FONTSIZE,
        A_BARTRANSPARENCY,
        A_TEXTTRANSPARENCY,
        A_ANTIALIASING,
        A_OUTLINE,
        A_FONTCOLOR,
        A_BARCOLOR,
        A_FONT,
        A_FONTSTYLE,
        A_MAPUNITS,
        A_SCALEUNITS,
        A_DISTANCE,
        A_SCREENLENGTH,
        A_PRECISION,
        A_ROUND,
        A_OVERLAP,
        A_MODE,
        // Not an attribute but their number; it must stay last.
        A_COUNT
    };

  private:
    // Held with a reference that the destructor releases; null until a point was read.
    COruMultiPointImpl* m_pPoint = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
