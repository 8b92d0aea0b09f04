/*
 * Reads a FIELD element and writes it back, both driven by tables over one attribute array.
 * Reading takes two steps, so that the name can be qualified with the prefix before the other
 * attributes follow. fixShapeField compares with the stored name, so after a read with a prefix it
 * has to be given the qualified one.
 */
#include "CVxlField.h"

#include <iterator>

#include "CFormatter.h"
#include "COruString.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// Rows stand in the order of CVxlField::Attr, whose values serve as row bounds in read().
const VxlAttrSpec kFieldAttrs[] = {
    {u"name", CVxlAttr::STRING, VXL_FIELD_NAMENOTFOUND},
    {u"type", CVxlAttr::INT, VXL_FIELD_TYPENOTFOUND},
    {u"precision", CVxlAttr::INT},
    {u"size", CVxlAttr::INT},
};
static_assert(std::size(kFieldAttrs) == CVxlField::A_COUNT, "one row per attribute");

const VxlAttrOut kFieldWritten[] = {
    {CVxlField::A_NAME, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlField::A_TYPE, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlField::A_PRECISION, VXL_WRITE_NUMBER},
    {CVxlField::A_SIZE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlField::CVxlField(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlField::CVxlField(COruUString& prefix, CContext* parent) : CVxlField(parent) {
    m_prefix = prefix;
}

int CVxlField::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The end bound is exclusive, so this reads the name alone; when it is missing, no prefix is
    // put before an empty name.
    const int status = vxlReadAttrTable(element, kFieldAttrs, m_attrs, A_NAME, A_TYPE);
    if (status != VXL_SUCCESS)
        return status;
    // The table name of an engine layer qualifies every name, also one that
    // holds a "." already (OWNERS.AREA becomes PARCELS.OWNERS.AREA).
    if (!m_prefix.isEmpty()) {
        COruUString qualified(m_prefix);
        qualified.append(u'.').append(m_attrs[A_NAME].getString());
        m_attrs[A_NAME].set(qualified);
    }
    // A missing type fails only here, when the qualified name is already stored.
    return vxlReadAttrTable(element, kFieldAttrs, m_attrs, A_TYPE, A_COUNT);
}

void CVxlField::fixShapeField(COruUString& shapeField) {
    // A field whose name was not set is never renamed, whatever `shapeField` holds.
    if (m_attrs[A_NAME].isSet() && m_attrs[A_NAME].getString().isEqualTo(shapeField)) {
        COruString marker("#SHAPE#");
        m_attrs[A_NAME].set(marker);
    }
}

void CVxlField::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<FIELD");
    vxlWriteAttrTable(out, kFieldAttrs, kFieldWritten, std::size(kFieldWritten), m_attrs, formatter,
                      1);
    out.append(u" />\r\n");
}
