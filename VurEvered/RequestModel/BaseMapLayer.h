#pragma once

// What every layer of an image request shares: name, id, visibility, scale
// limits, the template of parsing and drawing, and the attributes of its
// LAYERINFO element.

#include "COruUString.h"
#include "IMapLayer.h"
#include "OruObjectImpl.h"

class IProperties;
class ScaleHandler;

class BaseMapLayer : public TOruRefCounted<IMapLayer>, public COruAllocated {
  public:
    BaseMapLayer();
    ~BaseMapLayer() override;
    BaseMapLayer(const BaseMapLayer&) = delete;
    BaseMapLayer& operator=(const BaseMapLayer&) = delete;

    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    void getName(COruUString& out) override { out = m_name; }
    void getId(COruUString& out) override { out = m_id; }
    int getVisible() const { return m_visible; }
    int isInScale(IProperties* properties) const;
    int parse(Display& display, COruObjectDictionary* imageWorkspaces, ResourceDispenser& resources,
              Properties* properties, LayerCollection& layers, IVxlLayer* element) override;
    int Draw(Display& display, Properties* properties, LayerCollection& layers,
             LayerDefProperties* definition, int& status) override;
    void printBasicLayerInfo(icu::NumberFormat* format, COruUString& out,
                             bool relativeScale) override;
    ScaleHandler* getScaleHandler() const { return m_scales; }
    // The scale limits as map units per pixel, and as relative scale
    // denominators, as the layer's scale handler keeps them.
    double getMinScaleEPP() const;
    double getMaxScaleEPP() const;
    double getMinScaleRF() const;
    double getMaxScaleRF() const;

  protected:
    virtual bool answers(long id) const = 0;
    virtual int subparse(Display& display, COruObjectDictionary* imageWorkspaces,
                         ResourceDispenser& resources, Properties* properties,
                         LayerCollection& layers, IVxlLayer* element) = 0;
    virtual int subDraw(Display& display, Properties* properties, LayerCollection& layers,
                        LayerDefProperties* definition, int& status) = 0;

    COruUString m_name;
    COruUString m_id;
    int m_visible = 1;
    ScaleHandler* m_scales = nullptr;

  private:
};
