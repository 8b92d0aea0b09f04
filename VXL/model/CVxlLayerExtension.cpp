#include "CVxlLayerExtension.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerExtension.h"
#include "VxlIds.h"

bool CVxlLayerExtension::read(IVxlObject* element) {
    if (!element)
        return false;
    auto* ext = static_cast<IVxlLayerExtension*>(element->queryInterface(VXL_IID_LAYEREXTENSION));
    if (!ext)
        return false;
    CVxlAttrImpl* type = ext->getType();
    m_type = type ? type->getString() : COruUString();
    m_text.remove();
    ext->toString(m_text, nullptr);
    ext->release();
    return true;
}

void CVxlLayerExtension::toString(COruUString& out) {
    out.append(m_text);
}

COruUString* CVxlLayerExtension::getType() {
    return &m_type;
}
