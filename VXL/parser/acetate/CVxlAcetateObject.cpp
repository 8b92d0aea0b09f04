/*
 * Reads an acetate OBJECT, made of attributes, an optional coordinate system and one drawable, and
 * writes them back in that order. read walks the child elements, sends COORDSYS to m_pCoordSys and
 * offers the others to readDrawable until one matches a row of kAcetateDrawables. That row decides
 * the type number, the class created and the element it is read from. m_nObjectType also serves as
 * the flag that a drawable was found.
 */
#include "CVxlAcetateObject.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlAcetateLine.h"
#include "CVxlAcetateLine2.h"
#include "CVxlAcetateNorthArrow.h"
#include "CVxlAcetatePoint.h"
#include "CVxlAcetatePoint2.h"
#include "CVxlAcetatePolygon.h"
#include "CVxlAcetatePolygon2.h"
#include "CVxlAcetateScaleBar.h"
#include "CVxlAcetateText.h"
#include "CVxlCoordSysImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

using xercesc::DOMElement;

CVxlAcetateObject::CVxlAcetateObject(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlAcetateObject::~CVxlAcetateObject() {
    oruRelease(m_pObject);
    oruRelease(m_pCoordSys);
}

namespace {

// Rows follow the order of the A_ enum values, because each is read into the m_attrs entry of the
// same index.
const VxlAttrSpec kAcetateObjectAttrs[] = {
    {u"units", CVxlAttr::STRING, VXL_ACETATE_OBJECT_UNITSNOTFOUND},
    {u"lower", CVxlAttr::STRING},
    {u"upper", CVxlAttr::STRING},
    {u"alignment", CVxlAttr::STRING},
};
static_assert(std::size(kAcetateObjectAttrs) == CVxlAcetateObject::A_COUNT,
              "one row per attribute");

const VxlAttrOut kAcetateObjectWritten[] = {
    {CVxlAcetateObject::A_UNITS, VXL_WRITE_ALWAYS},
    {CVxlAcetateObject::A_LOWER, VXL_WRITE_NUMBER},
    {CVxlAcetateObject::A_UPPER, VXL_WRITE_NUMBER},
    {CVxlAcetateObject::A_ALIGNMENT, VXL_WRITE_NUMBER},
};

// Reads a drawable of class T into `slot`, from the graphic child itself or
// (the forms that read their geometry element through the generic readers)
// from the OBJECT element.
using DrawableReader = int (*)(IVxlObject*& slot, DOMElement* source, CContext* context);
// Each instantiation has the same signature, which lets the table below hold readers for unrelated
// classes.
template <class T> int readDrawableOf(IVxlObject*& slot, DOMElement* source, CContext* context) {
    return vxlCreateAndRead<T>(slot, VxlPlace::LAST, VxlFailed::KEEP, source, context);
}

// The graphic children an OBJECT may hold, the kind each makes and where
// it is read from.
const struct {
    const char16_t* name;
    // Tells the kind of drawable, not the class: LINE and POLYLINE share one id although different
    // classes read them.
    long type;
    DrawableReader read;
    // When true the reader gets the OBJECT instead of the matched child. CVxlAcetateLine2, for
    // one, needs the symbol standing next to the POLYLINE.
    bool fromObject;
} kAcetateDrawables[] = {
    {u"POINT", VXL_IID_ACETATEPOINT, readDrawableOf<CVxlAcetatePoint>, false},
    {u"MULTIPOINT", VXL_IID_ACETATEPOINT, readDrawableOf<CVxlAcetatePoint2>, true},
    {u"LINE", VXL_IID_ACETATELINE, readDrawableOf<CVxlAcetateLine>, false},
    {u"POLYLINE", VXL_IID_ACETATELINE, readDrawableOf<CVxlAcetateLine2>, true},
    {u"POLYGON", VXL_IID_ACETATEPOLYGON, readDrawableOf<CVxlAcetatePolygon>, false},
    {u"ENVELOPE", VXL_IID_ACETATEPOLYGON, readDrawableOf<CVxlAcetatePolygon2>, true},
    {u"TEXT", VXL_IID_ACETATETEXT, readDrawableOf<CVxlAcetateText>, false},
    {u"SCALEBAR", VXL_IID_ACETATESCALEBAR, readDrawableOf<CVxlAcetateScaleBar>, false},
    {u"NORTHARROW", VXL_IID_ACETATENORTHARROW, readDrawableOf<CVxlAcetateNorthArrow>, false},
};

} // namespace

// Returns true once the name is known, even if reading then failed; the outcome is in `status`,
// which stays untouched for an unknown name.
bool CVxlAcetateObject::readDrawable(DOMElement* object, DOMElement* child, int& status) {
    for (const auto& row : kAcetateDrawables) {
        if (!vxlIsNamed(child, row.name))
            continue;
        m_nObjectType = static_cast<int>(row.type);
        // For a POLYGON without coords this first gives VXL_ACETATE_POLYGON_COORDSNOTFOUND, and
        // the second attempt from the OBJECT replaces that status with its own. Any other polygon
        // error stands, and the type number is the same either way.
        status = row.read(m_pObject, row.fromObject ? object : child, context());
        // A POLYGON without coords is the geometry element of the other form.
        if (row.type == VXL_IID_ACETATEPOLYGON && !row.fromObject &&
            status == VXL_ACETATE_POLYGON_COORDSNOTFOUND)
            status = readDrawableOf<CVxlAcetatePolygon2>(m_pObject, object, context());
        return true;
    }
    return false;
}

int CVxlAcetateObject::read(DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int attrStatus = vxlReadAttrTable(element, kAcetateObjectAttrs, m_attrs, 0, A_COUNT);
    if (attrStatus != VXL_SUCCESS)
        return attrStatus;
    // Both are reset together, since the loop relies on -1 to mean that no drawable has been read
    // yet.
    m_nObjectType = -1;
    oruRelease(m_pObject);
    for (DOMElement* child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        // Tested apart from the drawables, so COORDSYS may stand before or after the drawable.
        if (vxlIsNamed(child, u"COORDSYS")) {
            status =
                vxlCreateAndRead(m_pCoordSys, VxlPlace::LAST, VxlFailed::KEEP, child, context());
        } else if (m_nObjectType == -1) {
            // The return value is not needed: an unknown child leaves the status at success and is
            // passed over. With SIMPLELINESYMBOL before POLYLINE, the symbol matches no row and
            // the POLYLINE then sets the type. Once it is set, later drawables are ignored, so of
            // a POINT and a following LINE only the POINT is read.
            readDrawable(element, child, status);
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    // Still -1 when the OBJECT was empty, held only COORDSYS or had no child with a known name.
    return m_nObjectType == -1 ? VXL_ACETATE_OBJECT_TAGUNKNOWN : VXL_SUCCESS;
}

void CVxlAcetateObject::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OBJECT");
    vxlWriteAttrTable(out, kAcetateObjectAttrs, kAcetateObjectWritten,
                      std::size(kAcetateObjectWritten), m_attrs, formatter, 1);
    out.append(u">\r\n");
    // Written ahead of the drawable even if it came after it in the source.
    if (m_pCoordSys)
        m_pCoordSys->toString(out, formatter);
    if (m_pObject)
        m_pObject->toString(out, formatter);
    out.append(u"</OBJECT>\r\n");
}

IVxlObject* CVxlAcetateObject::getObject() {
    return oruWithRef(m_pObject);
}

IVxlCoordSys* CVxlAcetateObject::getCoordSys() {
    return oruWithRef(m_pCoordSys);
}
