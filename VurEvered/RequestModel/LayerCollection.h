#pragma once

#include <vector>

#include "COruUString.h"
#include "GenPtrArray.h"
#include "ILegendLayerSource.h"
#include "IMapLayer.h"
#include "OruObjectImpl.h"

class CVxlLayer;
class Display;
class Properties;
class LayerDefProperties;
class LayerDefPropertiesCollection;

// The layers of one request in drawing order. Slot 0 is reserved and stays
// empty; layers are appended after it. It also keeps the service-model
// layers built so far (the list a layer's "fromlayer" is looked up in), and
// offers its layers with their legend entries to the legend library.
class LayerCollection
    : public TOruObject<ILegendLayerSource, ORU_IID_LAYERCOLLECTION, ORU_IID_LEGENDLAYERSOURCE>,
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
    // The first layer whose non-empty id or name is `text` (exact), with a
    // reference added, or null.
    IMapLayer* Find(const COruUString& text);
    // Every layer whose non-empty name is `name`, in service order.
    LayerCollection* FindAllByName(const COruUString& name);
    // A new collection sharing the layers (references added), with the same
    // reverse-labelling switch and a service-model list of its own that
    // holds the same nodes (references added).
    IOruObject* clone() const override;

    // The service-model layers (no references of the array's own; the
    // collection holds one on each).
    GenPtrArray<CVxlLayer*>* getVxlLayerList() { return &m_vxlArray; }
    void setVxlLayerList(GenPtrArray<CVxlLayer*>* list);
    void addVxlLayer(CVxlLayer* layer);
    // Releases every node of the service-model list and empties it (the
    // destructor runs it too).
    void deleteVxlLayerList();

    // The number of label themes the layers' renderers ask for.
    int getLabelThemeCount(Properties* properties);
    // Draws the layers in service order, or in the order of ordered layer
    // definitions; 0 when every layer drawn failed.
    int DrawLayers(Display& display, Properties* properties);
    int Draw(Display& display, Properties* properties, LayerDefPropertiesCollection* defs);
    int DrawOrdered(Display& display, Properties* properties, LayerDefPropertiesCollection* defs);
    // The layers' label themes, last layer first, before any layer draws.
    void initLabelThemes(Display& display, Properties* properties,
                         LayerDefPropertiesCollection* defs);
    void setReverseLabeling(int on) { m_reverseLabeling = on; }

    // The legend: every layer in service order; a layer shows when the map
    // would draw it (visible, in scale, kept by the request's layer
    // definitions) with the renderer it would draw with, under its
    // definition's name or its own.
    int getLegendLayerCount() override { return getCount() - 1; }
    int getLegendLayer(int i, IOruObject* properties, COruUString& name,
                       ILabeledSymbolCollectionCollection* entries) override;

  private:
    // Draws one layer as the unordered loop does; counts into the two.
    void drawOne(Display& display, Properties* properties, IMapLayer* layer,
                 LayerDefProperties* def, int& remaining, int& drawn);

    std::vector<IMapLayer*> m_layers;
    int m_reverseLabeling = 1;
    std::vector<CVxlLayer*> m_vxlLayers;
    GenPtrArray<CVxlLayer*> m_vxlArray;
};
