/*
 * Sorts the child elements of a raster renderer into exact entries, range entries and a single
 * fallback entry, and writes them back grouped by kind. Both lists exist from construction on,
 * while the fallback stays null until a RASTER_OTHER is read. The getters hand out these members
 * with a reference added.
 */
#include "CVxlRasterRenderer.h"

#include "COruObjectList.h"
#include "CVxlRasterExact.h"
#include "CVxlRasterOther.h"
#include "CVxlRasterRange.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlRasterRenderer::CVxlRasterRenderer(CContext* parent)
    : TVxlRenderer(parent), m_pExacts(new COruObjectList()), m_pRanges(new COruObjectList()) {}

CVxlRasterRenderer::~CVxlRasterRenderer() {
    oruRelease(m_pOther);
    oruRelease(m_pRanges);
    oruRelease(m_pExacts);
}

int CVxlRasterRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        // Starting from success means an element with none of the three names is passed over
        // without ending the loop.
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"RASTER_EXACT")) {
            // A failed entry is dropped from its list, and its status then ends the whole read;
            // entries read earlier stay.
            status = vxlCreateAndRead<CVxlRasterExact>(m_pExacts, VxlPlace::APPEND, VxlFailed::DROP,
                                                       child, context());
        } else if (vxlIsNamed(child, u"RASTER_RANGE")) {
            status = vxlCreateAndRead<CVxlRasterRange>(m_pRanges, VxlPlace::APPEND, VxlFailed::DROP,
                                                       child, context());
        } else if (vxlIsNamed(child, u"RASTER_OTHER")) {
            status = vxlCreateAndRead<CVxlRasterOther>(m_pOther, VxlPlace::FIRST, VxlFailed::KEEP,
                                                       child, context());
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    // An element without entries also ends here, so an empty raster renderer is valid, unlike an
    // empty group.
    return VXL_SUCCESS;
}

void CVxlRasterRenderer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_RENDERER>\r\n");
    // Document order is kept only within a kind: RANGE, EXACT, OTHER in the input comes out as
    // EXACT, RANGE, OTHER.
    vxlWriteObjects(m_pExacts, out, formatter);
    vxlWriteObjects(m_pRanges, out, formatter);
    if (m_pOther)
        m_pOther->toString(out, formatter);
    out.append(u"</RASTER_RENDERER>\r\n");
}

void CVxlRasterRenderer::toString2(COruUString& out, double, int, CFormatter* formatter) {
    toString(out, formatter);
}

COruObjectList* CVxlRasterRenderer::getExacts() {
    return oruWithRef(m_pExacts);
}

COruObjectList* CVxlRasterRenderer::getRanges() {
    return oruWithRef(m_pRanges);
}

IVxlRasterOther* CVxlRasterRenderer::getOther() {
    return oruWithRef(m_pOther);
}
