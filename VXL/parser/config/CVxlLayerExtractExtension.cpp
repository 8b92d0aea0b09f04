/*
 * Reads an extract EXTENSION from three nested levels and writes it back. The type comes from the
 * element itself, clip and codepage from its EXTRACTPARAMS child, and the output file from the
 * OUTPUTFILE inside that. The prefix given to the constructor is only stored here and handed on to
 * the output file, so it matters before read() and not after.
 */
#include "CVxlLayerExtractExtension.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlOutputFile.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// The type of the EXTENSION, then the attributes of its EXTRACTPARAMS.
const VxlAttrSpec kExtractExtensionAttrs[] = {
    {u"type", CVxlAttr::STRING},
    {u"clip", CVxlAttr::BOOL},
    {u"codepage", CVxlAttr::STRING},
};
static_assert(std::size(kExtractExtensionAttrs) == CVxlLayerExtractExtension::A_COUNT,
              "one row per attribute");

// The type has no row because toString writes it as fixed text.
const VxlAttrOut kExtractExtensionWritten[] = {
    {CVxlLayerExtractExtension::A_CLIP, VXL_WRITE_NUMBER},
    {CVxlLayerExtractExtension::A_CODEPAGE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlLayerExtractExtension::CVxlLayerExtractExtension(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlLayerExtractExtension::CVxlLayerExtractExtension(COruUString& prefix, CContext* parent)
    : CVxlLayerExtractExtension(parent) {
    m_prefix = prefix;
}

CVxlLayerExtractExtension::~CVxlLayerExtractExtension() {
    oruRelease(m_pOutputFile);
}

int CVxlLayerExtractExtension::read(xercesc::DOMElement* element) {
    // Stops before A_CLIP, since the remaining rows belong to EXTRACTPARAMS. The type is optional,
    // so the status is not looked at.
    vxlReadAttrTable(element, kExtractExtensionAttrs, m_attrs, A_TYPE, A_CLIP);
    vxlTagName(element, m_tagName);
    xercesc::DOMElement* params = nullptr;
    if (!findChild(element, "EXTRACTPARAMS", &params))
        return VXL_EXTRACTPARAMS_TAGNOTFOUND;
    vxlReadAttrTable(params, kExtractExtensionAttrs, m_attrs, A_CLIP, A_COUNT);
    xercesc::DOMElement* file = nullptr;
    // OUTPUTFILE is optional: without it the read succeeds and the slot stays as it was.
    if (!findChild(params, "OUTPUTFILE", &file))
        return VXL_SUCCESS;
    // Kept even when it fails.
    return vxlCreateAndRead<CVxlOutputFile>(m_pOutputFile, VxlPlace::LAST, VxlFailed::KEEP, file,
                                            m_prefix, context());
}

IVxlOutputFile* CVxlLayerExtractExtension::getOutputFile() {
    return oruWithRef(m_pOutputFile);
}

void CVxlLayerExtractExtension::toString(COruUString& out, CFormatter* formatter) {
    // The type is written as "extract" even when the element read had another one or none.
    out.append(u"<EXTENSION type=\"extract\">\r\n<EXTRACTPARAMS");
    vxlWriteAttrTable(out, kExtractExtensionAttrs, kExtractExtensionWritten,
                      std::size(kExtractExtensionWritten), m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pOutputFile)
        m_pOutputFile->toString(out, formatter);
    out.append(u"</EXTRACTPARAMS>\r\n</EXTENSION>\r\n");
}
