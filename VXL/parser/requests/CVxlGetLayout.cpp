#include "CVxlGetLayout.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlDataframe.h"
#include "CVxlPropertiesImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGetLayoutAttrs[] = {
    {u"autoresize", CVxlAttr::BOOL},
};
static_assert(std::size(kGetLayoutAttrs) == CVxlGetLayout::A_COUNT, "one row per attribute");

const VxlAttrOut kGetLayoutWritten[] = {
    {CVxlGetLayout::A_AUTORESIZE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetLayout::CVxlGetLayout(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_pDataframes(new COruObjectList()), m_allowOutput(allowOutput) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetLayout::~CVxlGetLayout() {
    oruRelease(m_pProperties);
    m_pDataframes->release();
}

int CVxlGetLayout::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGetLayoutAttrs, m_attrs, 0, A_COUNT);
    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;
    DOMElement* found = nullptr;
    if (findChild(element, "PROPERTIES", &found)) {
        status = vxlCreateAndRead(m_pProperties, VxlPlace::LAST, VxlFailed::KEEP, found, 1, 1,
                                  context(), m_allowOutput);
        if (status != VXL_SUCCESS)
            return status;
    }
    for (DOMElement* child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"DATAFRAME"))
            continue;
        status = vxlCreateAndRead<CVxlDataframe>(m_pDataframes, VxlPlace::APPEND, VxlFailed::DROP,
                                                 child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

IVxlProperties* CVxlGetLayout::getProperties() {
    return oruWithRef<IVxlProperties>(m_pProperties);
}

COruObjectList* CVxlGetLayout::getDataframes() {
    return oruWithRef(m_pDataframes);
}

void CVxlGetLayout::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_LAYOUT");
    vxlWriteAttrTable(out, kGetLayoutAttrs, kGetLayoutWritten, std::size(kGetLayoutWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pProperties)
        m_pProperties->toString(out, formatter);
    vxlWriteObjects(m_pDataframes, out, formatter);
    out.append(u"</GET_LAYOUT>\r\n");
}
