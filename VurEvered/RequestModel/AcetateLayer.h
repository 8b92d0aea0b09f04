#pragma once

// A layer of annotation the request itself describes: points, lines,
// polygons, texts, north arrows and scale bars, each a graphic object drawn
// through the display's renderer object.

#include <unicode/numfmt.h>

#include "BaseMapLayer.h"

class COruObjectList;
class GraphicObjectCollection;

class AcetateLayer : public BaseMapLayer {
  public:
    AcetateLayer();
    ~AcetateLayer() override;

    int getType() override { return 3; }
    IOruObject* getRenderer() override { return nullptr; }
    // A copy of the format is kept (the request that made the layer may
    // end before the layer: a service's layers outlive it).
    void setNumberFormat(const icu::NumberFormat* format);
    // With a reference added.
    GraphicObjectCollection* getGObjCollection();
    // Appends the protocol text of every object of the layer element.
    void getAcetateInfo(COruUString& out, icu::NumberFormat* format);

  protected:
    bool answers(long id) const override { return id == ORU_IID_ACETATELAYER; }
    int subparse(Display& display, COruObjectDictionary* imageWorkspaces,
                 ResourceDispenser& resources, Properties* properties, LayerCollection& layers,
                 IVxlLayer* element) override;
    int subDraw(Display& display, Properties* properties, LayerCollection& layers,
                LayerDefProperties* definition, int& status) override;

  private:
    GraphicObjectCollection* m_objects;
    icu::NumberFormat* m_format = nullptr;
    COruObjectList* m_elements = nullptr;
};
