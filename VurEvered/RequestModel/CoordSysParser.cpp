/*
 * Turns a request's coordinate-system element into settings on a coordinate-system object, and
 * carries an envelope between two systems by projecting a grid of points and taking the bounds of
 * the result.
 */
#include "CoordSysParser.h"

#include "COruMultiPointImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "IVxlCoordSys.h"
#include "OruApplicators.h"

int parseCoordSys(IVxlCoordSys* element, IOruCoordSys* coordSys) {
    if (!element || !coordSys)
        return 0;
    CVxlAttrImpl* text = element->getString();
    CVxlAttrImpl* id = element->getID();
    if (text && text->isSet())
        coordSys->setCoordSysString(COruString(text->getString()));
    else if (id && id->isSet())
        coordSys->setCoordSysID(id->getInt());
    CVxlAttrImpl* datumText = element->getDatumString();
    CVxlAttrImpl* datumId = element->getDatumID();
    if (datumText && datumText->isSet())
        coordSys->setDatumString(COruString(datumText->getString()));
    else if (datumId && datumId->isSet())
        coordSys->setDatumID(datumId->getInt());
    // Also reached when the element sets no text and no id at all; coordSys then keeps whatever it
    // held before.
    return 1;
}

IOruEnvelope* projectEnvelope(IOruEnvelope* envelope, IOruCoordSys* from, IOruCoordSys* to) {
    if (!envelope || !from || !to)
        return nullptr;
    const double x0 = envelope->getMinX(), y0 = envelope->getMinY();
    const double w = envelope->getWidth(), h = envelope->getHeight();
    COruPt* points = new COruPt[100];
    if (!points)
        return nullptr;
    // Dividing by 9 puts the first and last of the ten columns and rows exactly on the borders: k
    // = 0 gives x0, k = 9 gives x0 + w. Inner points count because a curved projection can have
    // its extremes away from the corners.
    for (int j = 0; j < 10; ++j)
        for (int k = 0; k < 10; ++k)
            points[j * 10 + k] = COruPt(x0 + k * w / 9.0, y0 + j * h / 9.0);
    TOruRef<COruMultiPointImpl> grid(new COruMultiPointImpl(points, 100, 1));
    if (!grid)
        return nullptr;
    COruPointCoordSysApplicator applicator(*from, *to);
    TOruRef<IOruGeometry> carried(FilterGeometryApplicator(grid.get(), applicator));
    return carried ? carried->getEnvelope() : nullptr;
}
