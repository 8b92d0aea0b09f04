/*
 * Reads the GCTAG children of an ADDRESS into a list and writes them back in the same order. The
 * list exists from constructor to destructor, so the methods use it without a null check.
 */
#include "CVxlAddress.h"

#include "COruObjectList.h"
#include "CVxlGCTag.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlAddress::CVxlAddress(CContext* parent) : TVxlObject(parent), m_pTags(new COruObjectList()) {}

CVxlAddress::~CVxlAddress() {
    oruRelease(m_pTags);
}

int CVxlAddress::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"GCTAG"))
            continue;
        int status = vxlCreateAndRead<CVxlGCTag>(m_pTags, VxlPlace::APPEND, VxlFailed::DROP, child,
                                                 context());
        // The first GCTAG that fails ends the read; those read before it stay in the list.
        if (status != VXL_SUCCESS)
            return status;
    }
    // An ADDRESS without a single GCTAG is an error of its own.
    return m_pTags->isEmpty() ? VXL_ADDRESS_GCTAGNOTFOUND : VXL_SUCCESS;
}

COruObjectList* CVxlAddress::getGCTags() {
    return oruWithRef(m_pTags);
}

void CVxlAddress::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<ADDRESS>\r\n");
    vxlWriteObjects(m_pTags, out, formatter);
    out.append(u"</ADDRESS>\r\n");
}
