/*
 * Runs an ordered list of layers and stops at the first that cannot be written, keeping its
 * message for getErrorText. Lookups hold each layer in a TOruRef, and take passes the matching
 * one's reference to the caller. The node list is built on first use and then served from the
 * cache until deleteVxlLayerList drops it.
 */
#include "LayerCollectionES.h"

#include "COruUStringArray.h"
#include "CVxlLayer.h"
#include "IOruExtractLayer.h"
#include "LayerES.h"
#include "PropertiesES.h"

LayerCollectionES::~LayerCollectionES() {
    deleteVxlLayerList();
}

IOruObject* LayerCollectionES::clone() const {
    LayerCollectionES* copy = new LayerCollectionES();
    if (!copy)
        return nullptr;
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruObject> layer(getObject(i));
        if (layer)
            copy->set(i, layer.get());
    }
    return copy;
}

IOruExtractLayer* LayerCollectionES::get(int index) const {
    return getObjectAs<IOruExtractLayer>(index);
}

void LayerCollectionES::add(const IOruExtractLayer& layer) {
    COruObjectCollectionMixin::add(const_cast<IOruExtractLayer*>(&layer));
}

int LayerCollectionES::Extract(ZipOutput& output, PropertiesES* properties,
                               COruUStringArray& files) {
    m_error.remove();
    for (int i = 0; i < getCount(); ++i) {
        // An abandoned request also returns 1, with no message, so the result alone does not tell
        // it from a finished one.
        if (properties && properties->getInterruptFlag() == 1)
            return 1;
        TOruRef<IOruExtractLayer> layer(get(i));
        if (layer && !layer->Extract(output, properties, files)) {
            m_error = layer->getErrorText();
            return 0;
        }
    }
    return 1;
}

IOruExtractLayer* LayerCollectionES::Find(const COruUString& key) const {
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruExtractLayer> layer(get(i));
        if (layer && layer->getId() == key)
            return layer.take();
    }
    // Names are tried only after every id has failed: with layers (id 1, name 2) and (id 2, name
    // 1), key 2 finds the second.
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruExtractLayer> layer(get(i));
        if (layer && layer->getName() == key)
            return layer.take();
    }
    return nullptr;
}

GenPtrArray<CVxlLayer*>* LayerCollectionES::getVxlLayerList() {
    // Layers added after the list was built stay out of it until deleteVxlLayerList is called.
    if (m_vxlLayers)
        return m_vxlLayers;
    m_vxlLayers = new GenPtrArray<CVxlLayer*>(8);
    if (!m_vxlLayers)
        return nullptr;
    for (int i = 0; i < getCount(); ++i) {
        TOruRef<IOruObject> object(getObject(i));
        TOruRef<LayerES> layer = oruQuery<LayerES>(object.get(), ORU_IID_LAYERES);
        if (!layer)
            continue;
        TOruRef<CVxlLayer> node(layer->getVxlLayer());
        if (node && m_vxlLayers->add(node.get()))
            node.take(); // the list holds it now
    }
    return m_vxlLayers;
}

void LayerCollectionES::deleteVxlLayerList() {
    if (!m_vxlLayers)
        return;
    // The list holds plain pointers, so each node's reference is given back before the list goes.
    for (int i = 0; i < m_vxlLayers->getCount(); ++i)
        if (CVxlLayer* node = m_vxlLayers->get(i))
            node->release();
    delete m_vxlLayers;
    m_vxlLayers = nullptr;
}
