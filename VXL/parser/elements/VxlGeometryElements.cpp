/*
 * Creates and reads the geometry object that fits an element's name. Two public overloads, one for
 * a single slot and one for an object list, share one template and so accept the same elements.
 * The return value tells whether the name was a geometry; the outcome of the reading goes into
 * status.
 */
#include "VxlGeometryElements.h"

#include "CVxlEnvelopeImpl.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "VxlElementIO.h"

namespace {

// For a name that matches none, status is left as the caller set it, so it must hold a value
// before the call.
template <class Target>
bool createAndReadGeometryElement(Target& target, VxlPlace place, VxlFailed failed,
                                  xercesc::DOMElement* element, CContext* context, int& status) {
    // Names are compared ignoring case, so polygon is read like POLYGON.
    if (vxlIsNamed(element, u"POLYGON"))
        status = vxlCreateAndRead<CVxlPolygon>(target, place, failed, element, context);
    else if (vxlIsNamed(element, u"POLYLINE"))
        status = vxlCreateAndRead<CVxlPolyline>(target, place, failed, element, context);
    else if (vxlIsNamed(element, u"MULTIPOINT"))
        status = vxlCreateAndRead<CVxlMultipoint>(target, place, failed, element, context);
    else if (vxlIsNamed(element, u"ENVELOPE"))
        status = vxlCreateAndRead<CVxlEnvelopeImpl>(target, place, failed, element, context);
    else
        return false;
    return true;
}

} // namespace

bool vxlCreateAndReadGeometry(IVxlGeometry*& slot, VxlPlace place, VxlFailed failed,
                              xercesc::DOMElement* element, CContext* context, int& status) {
    return createAndReadGeometryElement(slot, place, failed, element, context, status);
}

bool vxlCreateAndReadGeometry(COruObjectList* list, VxlPlace place, VxlFailed failed,
                              xercesc::DOMElement* element, CContext* context, int& status) {
    return createAndReadGeometryElement(list, place, failed, element, context, status);
}
