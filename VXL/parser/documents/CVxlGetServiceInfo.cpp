/*
 * Reads a GET_SERVICE_INFO element into one attribute array and writes it back as a single empty
 * element. Two tables drive this: one gives the name and kind of each attribute, the other the
 * order of writing. Both refer to slots of the array through the class's enum. The ENVIRONMENT is
 * read after the attributes and does not appear in the written text.
 */
#include "CVxlGetServiceInfo.h"

#include <iterator>

#include "CFormatter.h"

#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// Rows are matched to the enum by position, so dpi, the sixth row, must stay at A_DPI (5). The
// assertion below checks the number of rows, not their order.
const VxlAttrSpec kGetServiceInfoAttrs[] = {
    {u"renderer", CVxlAttr::BOOL},    {u"extensions", CVxlAttr::BOOL},
    {u"fields", CVxlAttr::BOOL},      {u"acetateinfo", CVxlAttr::BOOL},
    {u"envelope", CVxlAttr::BOOL},    {u"dpi", CVxlAttr::INT},
    {u"toc", CVxlAttr::BOOL},         {u"toctype", CVxlAttr::STRING},
    {u"dataframe", CVxlAttr::STRING}, {u"relativescale", CVxlAttr::BOOL},
};
static_assert(std::size(kGetServiceInfoAttrs) == CVxlGetServiceInfo::A_COUNT,
              "one row per attribute");

// The order here is that of the output: envelope comes before acetateinfo, the reverse of reading.
const VxlAttrOut kGetServiceInfoWritten[] = {
    {CVxlGetServiceInfo::A_RENDERER, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_EXTENSIONS, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_FIELDS, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_ENVELOPE, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_ACETATEINFO, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_DPI, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_TOC, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_TOCTYPE, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_DATAFRAME, VXL_WRITE_NUMBER},
    {CVxlGetServiceInfo::A_RELATIVESCALE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetServiceInfo::CVxlGetServiceInfo(CContext* parent) : TVxlDocument(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlGetServiceInfo::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGetServiceInfoAttrs, m_attrs, 0, A_COUNT); // none is required
    // The attributes decide nothing about success; the status is that of the ENVIRONMENT.
    return readEnvironment(element, true);
}

void CVxlGetServiceInfo::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_SERVICE_INFO");
    vxlWriteAttrTable(out, kGetServiceInfoAttrs, kGetServiceInfoWritten,
                      std::size(kGetServiceInfoWritten), m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
