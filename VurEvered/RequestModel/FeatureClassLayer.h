#pragma once

#include "COruUString.h"
#include "IMapLayer.h"
#include "OruObjectImpl.h"

class CVxlLayer;

// A layer over a feature class of a workspace (LAYER type "featureclass"),
// bound through the service model.
class FeatureClassLayer
    : public TOruObject<IMapLayer, ORU_IID_MAPLAYER, ORU_IID_FEATURECLASSLAYER, ORU_IID_INFOLAYER>,
      public COruAllocated {
  public:
    FeatureClassLayer() = default;
    ~FeatureClassLayer() override;

    void setCSeparator(UChar c) { m_cSeparator = c; }
    void setTSeparator(UChar c) { m_tSeparator = c; }
    // The service-model layer with a reference added, or null.
    CVxlLayer* getVxlLayer();

    int getType() override { return 1; }
    void getName(COruUString& out) override;
    void getId(COruUString& out) override;
    IOruObject* getRenderer() override { return nullptr; }
    int parse(Display& display, COruObjectDictionary* imageWorkspaces, ResourceDispenser& resources,
              Properties* properties, LayerCollection& layers, IVxlLayer* element) override;
    int Draw(Display& display, Properties* properties, LayerCollection& layers,
             LayerDefProperties* definition, int& status) override;
    void printBasicLayerInfo(icu::NumberFormat* format, COruUString& out,
                             bool relativeScale) override;

  private:
    CVxlLayer* m_layer = nullptr;
    UChar m_cSeparator = 0, m_tSeparator = 0;
};
