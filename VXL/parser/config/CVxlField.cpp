#include "CVxlField.h"

#include "CFormatter.h"
#include "COruString.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlField::CVxlField(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name, m_type, m_precision, m_size);
}

CVxlField::CVxlField(COruUString& prefix, CContext* parent) : CVxlField(parent) {
    m_prefix = prefix;
}

int CVxlField::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    if (!m_name.isSet())
        return VXL_FIELD_NAMENOTFOUND;
    // The table name of an engine layer qualifies every name, also one that
    // holds a "." already (OWNERS.AREA becomes PARCELS.OWNERS.AREA).
    if (!m_prefix.isEmpty()) {
        COruUString qualified(m_prefix);
        qualified.append(u'.').append(m_name.getString());
        m_name.set(qualified);
    }
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::INT, false);
    if (!m_type.isSet())
        return VXL_FIELD_TYPENOTFOUND;
    m_precision.set(vxlAttribute(element, u"precision"), CVxlAttr::INT, false);
    m_size.set(vxlAttribute(element, u"size"), CVxlAttr::INT, false);
    return VXL_SUCCESS;
}

void CVxlField::fixShapeField(COruUString& shapeField) {
    if (m_name.isSet() && m_name.getString().isEqualTo(shapeField)) {
        COruString marker("#SHAPE#");
        m_name.set(marker);
    }
}

void CVxlField::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<FIELD");
    vxlAppendAttr(out, u"name", m_name, formatter, true);
    vxlAppendAttr(out, u"type", m_type, formatter, true);
    if (m_precision.isSet())
        vxlAppendAttr(out, u"precision", m_precision, formatter, true);
    if (m_size.isSet())
        vxlAppendAttr(out, u"size", m_size, formatter, true);
    out.append(u" />\r\n");
}
