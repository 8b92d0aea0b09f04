#include "LayerDefProperties.h"

LayerDefProperties::~LayerDefProperties() {
    oruRelease(m_renderer);
}

IOruObject* LayerDefProperties::getRenderer() {
    return oruWithRef(m_renderer);
}

LayerDefPropertiesCollection::~LayerDefPropertiesCollection() {
    for (LayerDefProperties* d : m_defs)
        d->release();
}

LayerDefProperties* LayerDefPropertiesCollection::get(int index) {
    if (index < 0 || index >= getCount())
        return nullptr;
    return oruWithRef(m_defs[static_cast<size_t>(index)]);
}

void LayerDefPropertiesCollection::add(LayerDefProperties* def) {
    if (def)
        m_defs.push_back(oruWithRef(def));
}
