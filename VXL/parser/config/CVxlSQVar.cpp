/*
 * Turns an SQVAR element into attribute values plus one owned field object, and writes the same
 * shape back as text. The prefix is handed to the field while it is being read, so it has to be
 * given at construction. Shape-field marking and writing then act on whatever field the read left
 * attached, and pass over a missing one.
 */
#include "CVxlSQVar.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlField.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSQVarAttrs[] = {
    {u"name", CVxlAttr::STRING},
    {u"position", CVxlAttr::INT},
};
static_assert(std::size(kSQVarAttrs) == CVxlSQVar::A_COUNT, "one row per attribute");

const VxlAttrOut kSQVarWritten[] = {
    {CVxlSQVar::A_NAME, VXL_WRITE_NUMBER},
    {CVxlSQVar::A_POSITION, VXL_WRITE_NUMBER},
};

} // namespace

CVxlSQVar::CVxlSQVar(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlSQVar::CVxlSQVar(COruUString& prefix, CContext* parent) : CVxlSQVar(parent) {
    m_prefix = prefix;
}

CVxlSQVar::~CVxlSQVar() {
    oruRelease(m_pField);
}

int CVxlSQVar::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The status is not looked at because no row of the table names one: a missing name or
    // position is no error.
    vxlReadAttrTable(element, kSQVarAttrs, m_attrs, 0, A_COUNT);
    xercesc::DOMElement* child = nullptr;
    if (!findChild(element, "FIELD", &child))
        return VXL_SQVAR_FIELDNOTFOUND;
    // With KEEP, a field that fails to read stays attached while its status goes to the caller.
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
    vxlWriteAttrTable(out, kSQVarAttrs, kSQVarWritten, std::size(kSQVarWritten), m_attrs, formatter,
                      1);
    out.append(u">\r\n");
    if (m_pField)
        m_pField->toString(out, formatter);
    out.append(u"</SQVAR>\r\n");
}
