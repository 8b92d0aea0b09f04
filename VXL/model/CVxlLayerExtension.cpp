/*
 * Takes the type and the whole element text from a parsed extension once, so that toString can
 * write the text back later without the element, which is not kept.
 */
#include "CVxlLayerExtension.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerExtension.h"
#include "VxlIds.h"

bool CVxlLayerExtension::read(IVxlObject* element) {
    auto ext = oruQuery<IVxlLayerExtension>(element, VXL_IID_LAYEREXTENSION);
    if (!ext)
        return false;
    CVxlAttrImpl* type = ext->getType();
    m_type = type ? type->getString() : COruUString();
    m_text.remove();
    ext->toString(m_text, nullptr);
    return true;
}

void CVxlLayerExtension::toString(COruUString& out) {
    out.append(m_text);
}

COruUString* CVxlLayerExtension::getType() {
    return &m_type;
}
