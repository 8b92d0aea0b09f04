#include "CVxlGetRasterInfo.h"

#include "CFormatter.h"

#include "CVxlCoordSysImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlGetRasterInfo::CVxlGetRasterInfo(CContext* parent) : TVxlDocument(parent) {
    initAttributes(m_x, m_y, m_layerid, m_dataframe);
}

CVxlGetRasterInfo::~CVxlGetRasterInfo() {
    oruRelease(m_pCoordSys);
}

int CVxlGetRasterInfo::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_x.set(vxlAttribute(element, u"x"), CVxlAttr::DOUBLE, false);
    if (!m_x.isSet())
        return VXL_GETRASTERINFO_XNOTFOUND;
    m_y.set(vxlAttribute(element, u"y"), CVxlAttr::DOUBLE, false);
    if (!m_y.isSet())
        return VXL_GETRASTERINFO_YNOTFOUND;
    m_layerid.set(vxlAttribute(element, u"layerid"), CVxlAttr::STRING, false);
    if (!m_layerid.isSet())
        return VXL_GETRASTERINFO_LAYERIDNOTFOUND;
    m_dataframe.set(vxlAttribute(element, u"dataframe"), CVxlAttr::STRING, false);
    DOMElement* found = nullptr;
    if (findChild(element, "COORDSYS", &found)) {
        int status =
            vxlCreateAndRead(m_pCoordSys, VxlPlace::LAST, VxlFailed::KEEP, found, context());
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
    if (m_x.isSet())
        vxlAppendAttr(out, u"x", m_x, formatter, true);
    if (m_y.isSet())
        vxlAppendAttr(out, u"y", m_y, formatter, true);
    if (m_layerid.isSet())
        vxlAppendAttr(out, u"layerid", m_layerid, formatter, true);
    if (m_dataframe.isSet())
        vxlAppendAttr(out, u"dataframe", m_dataframe, formatter, true);
    out.append(u">\r\n");
    if (m_pCoordSys)
        m_pCoordSys->toString(out, formatter);
    out.append(u"</GET_RASTER_INFO>\r\n");
}
