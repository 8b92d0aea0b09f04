#include "CVxlOutputFile.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlOutput.h"
#include "CVxlOutputField.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlOutputFile::CVxlOutputFile(CContext* parent)
    : TVxlObject(parent), m_pFields(new COruObjectList()) {
    initAttributes(m_file);
}

CVxlOutputFile::CVxlOutputFile(COruUString& prefix, CContext* parent) : CVxlOutputFile(parent) {
    m_prefix = prefix;
}

CVxlOutputFile::~CVxlOutputFile() {
    oruRelease(m_pFields);
}

int CVxlOutputFile::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_file.set(vxlAttribute(element, u"file"), CVxlAttr::STRING, false);
    // The extract is written under this name: it must not name another
    // directory.
    if (m_file.isSet() && !CVxlOutput::isPlainFileName(m_file.getString())) {
        m_file.set(u"", CVxlAttr::STRING, false);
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
    return VXL_SUCCESS;
}

COruObjectList* CVxlOutputFile::getOutputFields() {
    return oruWithRef(m_pFields);
}

void CVxlOutputFile::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OUTPUTFILE");
    if (m_file.isSet())
        vxlAppendAttr(out, u"file", m_file, formatter, true);
    out.append(u">\r\n");
    vxlWriteObjects(m_pFields, out, formatter);
    out.append(u"</OUTPUTFILE>\r\n");
}
