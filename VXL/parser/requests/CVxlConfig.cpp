/*
 * Records the tag name and leaves reading and writing to the inherited configuration body.
 */
#include "CVxlConfig.h"

int CVxlConfig::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return readConfigBody(element, false, false);
}

void CVxlConfig::toString(COruUString& out, CFormatter* formatter) {
    writeConfigBody(out, formatter);
}
