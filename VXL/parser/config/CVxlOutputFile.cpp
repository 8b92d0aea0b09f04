/*
 * Reads an OUTPUTFILE element: the name of the file to write and the fields that go into it. read
 * checks the name first and only then turns the OUTPUTFIELD children into CVxlOutputField objects
 * in m_pFields, each with the prefix given at construction. toString writes the name and the list
 * back.
 */
#include "CVxlOutputFile.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlOutput.h"
#include "CVxlOutputField.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kOutputFileAttrs[] = {
    {u"file", CVxlAttr::STRING},
};
static_assert(std::size(kOutputFileAttrs) == CVxlOutputFile::A_COUNT, "one row per attribute");

const VxlAttrOut kOutputFileWritten[] = {
    {CVxlOutputFile::A_FILE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlOutputFile::CVxlOutputFile(CContext* parent)
    : TVxlObject(parent), m_pFields(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

// The prefix is kept because the fields are made only later, in read.
CVxlOutputFile::CVxlOutputFile(COruUString& prefix, CContext* parent) : CVxlOutputFile(parent) {
    m_prefix = prefix;
}

CVxlOutputFile::~CVxlOutputFile() {
    oruRelease(m_pFields);
}

int CVxlOutputFile::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kOutputFileAttrs, m_attrs, 0, A_COUNT);
    // The extract is written under this name: it must not name another
    // directory.
    if (m_attrs[A_FILE].isSet() && !CVxlOutput::isPlainFileName(m_attrs[A_FILE].getString())) {
        // The refused name is overwritten, so getFile cannot hand it to a caller that ignores the
        // status. For example, parcels.shp passes the check, while out/parcels.shp ends here
        // because of the slash.
        m_attrs[A_FILE].set(u"", CVxlAttr::STRING, false);
        return VXL_FAILURE;
    }
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"OUTPUTFIELD"))
            continue;
        int status = vxlCreateAndRead<CVxlOutputField>(m_pFields, VxlPlace::APPEND, VxlFailed::DROP,
                                                       child, m_prefix, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    // Reached also without any OUTPUTFIELD: unlike a GCSTYLE with no GCFIELD, that is no error.
    return VXL_SUCCESS;
}

COruObjectList* CVxlOutputFile::getOutputFields() {
    return oruWithRef(m_pFields);
}

void CVxlOutputFile::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OUTPUTFILE");
    vxlWriteAttrTable(out, kOutputFileAttrs, kOutputFileWritten, std::size(kOutputFileWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    vxlWriteObjects(m_pFields, out, formatter);
    out.append(u"</OUTPUTFILE>\r\n");
}
