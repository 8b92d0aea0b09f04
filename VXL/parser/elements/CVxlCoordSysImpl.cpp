/*
 * Reads and writes the coordinate-system elements, which may name a system and a datum
 * transformation by text or by id. Each text is read twice, plain for the getters and escaped for
 * the output.
 */
#include "CVxlCoordSysImpl.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// A text wins over an id: the id is read only without the text. The texts
// are kept once more escaped, for writing.
const VxlAttrSpec kCoordSysAttrs[] = {
    {u"string", CVxlAttr::STRING},
    {u"string", CVxlAttr::STRING, 0, true},
    {u"id", CVxlAttr::INT, 0, false, CVxlCoordSysImpl::A_STRING},
    {u"datumtransformstring", CVxlAttr::STRING},
    {u"datumtransformstring", CVxlAttr::STRING, 0, true},
    {u"datumtransformid", CVxlAttr::INT, 0, false, CVxlCoordSysImpl::A_DATUMSTRING},
};
static_assert(std::size(kCoordSysAttrs) == CVxlCoordSysImpl::A_COUNT, "one row per attribute");

// Each attribute is followed by one blank.
const VxlAttrOut kCoordSysWritten[] = {
    {CVxlCoordSysImpl::A_ID, VXL_WRITE_NUMBER},
    {CVxlCoordSysImpl::A_STRING_ESCAPED, VXL_WRITE_ESCAPED},
    {CVxlCoordSysImpl::A_DATUMID, VXL_WRITE_NUMBER},
    {CVxlCoordSysImpl::A_DATUMSTRING_ESCAPED, VXL_WRITE_ESCAPED},
};

} // namespace

CVxlCoordSysImpl::CVxlCoordSysImpl(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlCoordSysImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // With string "A" and id 5, A_STRING is set and the id is not read, so only the text is
    // written back. The rows name no status for a missing attribute, so the test below decides.
    vxlReadAttrTable(element, kCoordSysAttrs, m_attrs, 0, A_COUNT);
    // One of the four is enough, even a datum transformation alone. The escaped copies need no
    // test, as they come from the same attributes as the plain texts.
    if (!m_attrs[A_ID].isSet() && !m_attrs[A_STRING].isSet() && !m_attrs[A_DATUMID].isSet() &&
        !m_attrs[A_DATUMSTRING].isSet())
        return VXL_COORDSYS_INCORRECT;
    return VXL_SUCCESS;
}

void CVxlCoordSysImpl::toString(COruUString& out, CFormatter* formatter) {
    // An element read as FROMCOORDSYS is written as FROMCOORDSYS; COORDSYS stands in when no tag
    // name is held.
    out.append(u'<').append(m_tagName.isEmpty() ? icu::UnicodeString(u"COORDSYS") : m_tagName);
    out.append(u' ');
    vxlWriteAttrTable(out, kCoordSysAttrs, kCoordSysWritten, std::size(kCoordSysWritten), m_attrs,
                      formatter, 1, true);
    out.append(u"/>\r\n");
}
