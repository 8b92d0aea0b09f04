#include "CVxlSQVar.h"

#include "CFormatter.h"
#include "CVxlField.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlSQVar::CVxlSQVar(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name, m_position);
}

CVxlSQVar::CVxlSQVar(COruUString& prefix, CContext* parent) : CVxlSQVar(parent) {
    m_prefix = prefix;
}

CVxlSQVar::~CVxlSQVar() {
    oruRelease(m_pField);
}

int CVxlSQVar::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    m_position.set(vxlAttribute(element, u"position"), CVxlAttr::INT, false);
    xercesc::DOMElement* child = nullptr;
    if (!findChild(element, "FIELD", &child))
        return VXL_SQVAR_FIELDNOTFOUND;
    return vxlCreateAndRead<CVxlField>(m_pField, VxlPlace::LAST, VxlFailed::KEEP, child, m_prefix,
                                       context());
}

void CVxlSQVar::fixShapeField(COruUString& shapeField) {
    if (m_pField)
        m_pField->fixShapeField(shapeField);
}

IVxlField* CVxlSQVar::getField() {
    return oruWithRef(m_pField);
}

void CVxlSQVar::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SQVAR");
    if (m_name.isSet())
        vxlAppendAttr(out, u"name", m_name, formatter, true);
    if (m_position.isSet())
        vxlAppendAttr(out, u"position", m_position, formatter, true);
    out.append(u">\r\n");
    if (m_pField)
        m_pField->toString(out, formatter);
    out.append(u"</SQVAR>\r\n");
}
