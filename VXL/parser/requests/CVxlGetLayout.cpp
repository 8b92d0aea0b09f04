#include "CVxlGetLayout.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlDataframe.h"
#include "CVxlPropertiesImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlGetLayout::CVxlGetLayout(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_pDataframes(new COruObjectList()), m_allowOutput(allowOutput) {
    initAttributes(m_autoResize);
}

CVxlGetLayout::~CVxlGetLayout() {
    oruRelease(m_pProperties);
    m_pDataframes->release();
}

int CVxlGetLayout::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_autoResize.set(vxlAttribute(element, u"autoresize"), CVxlAttr::BOOL, false);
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
    if (m_autoResize.isSet())
        vxlAppendAttr(out, u"autoresize", m_autoResize, formatter, true);
    out.append(u">\r\n");
    if (m_pProperties)
        m_pProperties->toString(out, formatter);
    vxlWriteObjects(m_pDataframes, out, formatter);
    out.append(u"</GET_LAYOUT>\r\n");
}
