#include "CVxlGetImage.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGetImageAttrs[] = {
    {u"show", CVxlAttr::STRING},      {u"autoresize", CVxlAttr::BOOL},
    {u"dataframe", CVxlAttr::STRING}, {u"useservicedatum", CVxlAttr::BOOL},
    {u"returnscale", CVxlAttr::BOOL},
};
static_assert(std::size(kGetImageAttrs) == CVxlGetImage::A_COUNT, "one row per attribute");

const VxlAttrOut kGetImageWritten[] = {
    {CVxlGetImage::A_SHOW, VXL_WRITE_NUMBER},
    {CVxlGetImage::A_AUTORESIZE, VXL_WRITE_NUMBER},
    {CVxlGetImage::A_DATAFRAME, VXL_WRITE_NUMBER},
    {CVxlGetImage::A_USESERVICEDATUM, VXL_WRITE_NUMBER},
    {CVxlGetImage::A_RETURNSCALE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetImage::CVxlGetImage(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_allowOutput(allowOutput) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetImage::~CVxlGetImage() = default;

int CVxlGetImage::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGetImageAttrs, m_attrs, 0, A_COUNT);

    // ENVIRONMENT first, wherever it stands: its separators govern how every
    // coordinate below is read.
    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;
    return m_parts.read(element, context(), m_allowOutput, VXL_GETIMAGE_PROPERTIESNOTFOUND);
}

void CVxlGetImage::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_IMAGE");
    vxlWriteAttrTable(out, kGetImageAttrs, kGetImageWritten, std::size(kGetImageWritten), m_attrs,
                      formatter, 1);
    out.append(u">\r\n");
    m_parts.toString(out, formatter);
    out.append(u"</GET_IMAGE>\r\n");
}
