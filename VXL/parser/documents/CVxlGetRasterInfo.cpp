/*
 * Reads a request for raster information at one point of a layer, with an optional coordinate
 * system, and writes it back as text. The attributes are checked before any child is looked at, so
 * a request lacking a required one fails without creating a coordinate system. Writing leaves out
 * the child when none was read.
 */
#include "CVxlGetRasterInfo.h"

#include <iterator>

#include "CFormatter.h"

#include "CVxlCoordSysImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// The first three rows name a status and are required; dataframe names none and may be missing.
const VxlAttrSpec kGetRasterInfoAttrs[] = {
    {u"x", CVxlAttr::DOUBLE, VXL_GETRASTERINFO_XNOTFOUND},
    {u"y", CVxlAttr::DOUBLE, VXL_GETRASTERINFO_YNOTFOUND},
    {u"layerid", CVxlAttr::STRING, VXL_GETRASTERINFO_LAYERIDNOTFOUND},
    {u"dataframe", CVxlAttr::STRING},
};
static_assert(std::size(kGetRasterInfoAttrs) == CVxlGetRasterInfo::A_COUNT,
              "one row per attribute");

const VxlAttrOut kGetRasterInfoWritten[] = {
    {CVxlGetRasterInfo::A_X, VXL_WRITE_NUMBER},
    {CVxlGetRasterInfo::A_Y, VXL_WRITE_NUMBER},
    {CVxlGetRasterInfo::A_LAYERID, VXL_WRITE_NUMBER},
    {CVxlGetRasterInfo::A_DATAFRAME, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetRasterInfo::CVxlGetRasterInfo(CContext* parent) : TVxlDocument(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetRasterInfo::~CVxlGetRasterInfo() {
    oruRelease(m_pCoordSys);
}

int CVxlGetRasterInfo::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // No ENVIRONMENT is read: the parser's separators stay.
    const int status = vxlReadAttrTable(element, kGetRasterInfoAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    DOMElement* found = nullptr;
    // A missing COORDSYS is no error: m_pCoordSys stays null and the read succeeds.
    if (findChild(element, "COORDSYS", &found)) {
        int status =
            vxlCreateAndRead(m_pCoordSys, VxlPlace::LAST, VxlFailed::KEEP, found, context());
        // The failed object stays attached because of KEEP, so getCoordSys can still return it;
        // callers have to go by the status of read.
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

IVxlCoordSys* CVxlGetRasterInfo::getCoordSys() {
    return oruWithRef(m_pCoordSys);
}

void CVxlGetRasterInfo::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_RASTER_INFO");
    vxlWriteAttrTable(out, kGetRasterInfoAttrs, kGetRasterInfoWritten,
                      std::size(kGetRasterInfoWritten), m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pCoordSys)
        m_pCoordSys->toString(out, formatter);
    out.append(u"</GET_RASTER_INFO>\r\n");
}
