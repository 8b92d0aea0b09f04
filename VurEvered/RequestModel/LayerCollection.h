#pragma once

#include <vector>

#include "COruUString.h"
#include "GenPtrArray.h"
#include "IMapLayer.h"
#include "OruObjectImpl.h"

class CVxlLayer;
class Display;
class Properties;

// The layers of one request in drawing order. Slot 0 is reserved and stays
// empty; layers are appended after it. It also keeps the service-model
// layers built so far (the list a layer's "fromlayer" is looked up in).
class LayerCollection : public TOruObject<IOruObject, ORU_IID_LAYERCOLLECTION>,
                        public COruAllocated {
  public:
    LayerCollection();
    ~LayerCollection() override;
    LayerCollection(const LayerCollection&) = delete;
    LayerCollection& operator=(const LayerCollection&) = delete;

    // The number of slots, the empty one included.
    int getCount() const { return static_cast<int>(m_layers.size()); }
    // With a reference added; null for slot 0 and out of range.
    IMapLayer* get(int index);
    // Appends the layer (its own reference).
    void add(IMapLayer& layer);
    // The first layer whose id is `id` (exact), with a reference added.
    IMapLayer* Find(const COruUString& id);

    // The service-model layers (no references of the array's own; the
    // collection holds one on each).
    GenPtrArray<CVxlLayer*>* getVxlLayerList() { return &m_vxlArray; }
    void setVxlLayerList(GenPtrArray<CVxlLayer*>* list);
    void addVxlLayer(CVxlLayer* layer);

    // The number of label themes the layers' renderers ask for.
    int getLabelThemeCount(Properties* properties);
    // Draws every layer; 1 when the layers were drawn.
    int DrawLayers(Display& display, Properties* properties);

  private:
    std::vector<IMapLayer*> m_layers;
    std::vector<CVxlLayer*> m_vxlLayers;
    GenPtrArray<CVxlLayer*> m_vxlArray;
};
