#pragma once

// The layers of a data frame, one per layer description of its map: their
// service information, lookups by id, a request's LAYER and LAYERLIST
// elements applied to them, and the engine's layer descriptions for a
// drawing.

#include <vector>

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class COruObjectList;
class IOruServerOutputStream;
class IVxlLayerList;
class IVxlProperties;
class VMLayer;

class VMLayerCollection : public TOruObject<IOruObject>, public VMContext {
  public:
    explicit VMLayerCollection(VMContext* parent) : VMContext(parent) {}
    ~VMLayerCollection() override;
    IOruObject* clone() const override { return nullptr; }

    bool init();
    bool getInfo(IOruServerOutputStream* out, CFormatter* formatter, bool withEnvelope,
                 bool withFields, bool relativeScale, int dpi, bool withToc, COruUString& tocType);
    int getCount() const { return int(layers.size()); }
    VMLayer* getLayer(long index);
    VMLayer* findById(long id);
    VMLayer* findById(const COruUString& id);
    bool modifyFrom_Layers(COruObjectList* requestLayers);
    bool modifyFrom_LayerList(IVxlProperties* properties, bool query, bool reportUnknown);
    bool modifyFrom_LayerList(IVxlLayerList* list, bool query, bool reportUnknown);
    bool clearSelectionAndDefinition(ILayerDescriptions* descriptions);
    ILayerDescriptions* getLayerDescriptions(IMapDescription* description);
    VMLayerCollection* cloneCollection();

    std::vector<VMLayer*> layers;
    COruUStringArray acetateLayerNames;
};
