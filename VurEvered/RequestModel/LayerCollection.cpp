#include "LayerCollection.h"

#include "CVxlLayer.h"
#include "LayerDefProperties.h"
#include "Properties.h"

LayerCollection::LayerCollection() : m_layers(1, nullptr) {}

LayerCollection::~LayerCollection() {
    for (IMapLayer* layer : m_layers)
        if (layer)
            layer->release();
    for (CVxlLayer* layer : m_vxlLayers)
        layer->release();
}

IMapLayer* LayerCollection::get(int index) {
    if (index <= 0 || index >= getCount())
        return nullptr;
    return oruWithRef(m_layers[static_cast<size_t>(index)]);
}

void LayerCollection::add(IMapLayer& layer) {
    layer.addRef();
    m_layers.push_back(&layer);
}

IMapLayer* LayerCollection::Find(const COruUString& id) {
    for (IMapLayer* layer : m_layers) {
        if (!layer)
            continue;
        COruUString layerId;
        layer->getId(layerId);
        if (layerId == id)
            return oruWithRef(layer);
    }
    return nullptr;
}

void LayerCollection::addVxlLayer(CVxlLayer* layer) {
    if (!layer)
        return;
    layer->addRef();
    m_vxlLayers.push_back(layer);
    m_vxlArray.add(layer);
}

void LayerCollection::setVxlLayerList(GenPtrArray<CVxlLayer*>* list) {
    if (!list || list == &m_vxlArray)
        return;
    for (CVxlLayer* layer : m_vxlLayers)
        layer->release();
    m_vxlLayers.clear();
    m_vxlArray.clear();
    for (int i = 0; i < list->getCount(); ++i)
        addVxlLayer(list->get(i));
}

int LayerCollection::getLabelThemeCount(Properties*) {
    // Label themes come from the layers' label renderers.
    return 0;
}

int LayerCollection::DrawLayers(Display& display, Properties* properties) {
    LayerDefProperties* definition = new LayerDefProperties();
    for (IMapLayer* layer : m_layers) {
        if (!layer)
            continue;
        if (properties && properties->getInterruptFlag())
            break;
        int status = MAPLAYER_NOTHING_DRAWN;
        layer->Draw(display, properties, *this, definition, status);
    }
    definition->release();
    return 1;
}
