#pragma once

#include "COruObjectCollectionMixin.h"
#include "COruUString.h"
#include "GenPtrArray.h"
#include "OruObjectImpl.h"

class COruUStringArray;
class CVxlLayer;
class IOruExtractLayer;
class PropertiesES;
class ZipOutput;

enum { ORU_IID_LAYERCOLLECTIONES = 1002 };

// The extract layers of one request or service, in order.
class LayerCollectionES : public COruObjectCollectionMixin,
                          public TOruObject<IOruObject, ORU_IID_LAYERCOLLECTIONES>,
                          public COruAllocated {
  public:
    LayerCollectionES() = default;
    ~LayerCollectionES() override;
    LayerCollectionES(const LayerCollectionES&) = delete;
    LayerCollectionES& operator=(const LayerCollectionES&) = delete;
    // A collection sharing the same layers (references added), without the
    // cached node list.
    IOruObject* clone() const override;

    // Layer `index` with a reference added, null out of range.
    IOruExtractLayer* get(int index) const;
    int getCount() const { return int(getObjectCount()); }
    void add(const IOruExtractLayer& layer);

    // Extracts the layers in order until the host abandons the request; 1,
    // or 0 when a layer could not be written (getErrorText says why).
    int Extract(ZipOutput& output, PropertiesES* properties, COruUStringArray& files);
    const COruUString& getErrorText() const { return m_error; }
    // The first layer whose id, else whose name, equals `key` (exact), with
    // a reference added, or null.
    IOruExtractLayer* Find(const COruUString& key) const;
    // The service model's nodes of the layers as they are at the first call
    // (owned by the collection, no reference for the caller): where a
    // request's layer looks up the layer its dataset comes from.
    GenPtrArray<CVxlLayer*>* getVxlLayerList();
    void deleteVxlLayerList();

  private:
    GenPtrArray<CVxlLayer*>* m_vxlLayers = nullptr;
    COruUString m_error;
};
