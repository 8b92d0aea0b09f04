#pragma once

// The legend library's legend renderer: reads a request's LEGEND element and
// draws the legend of the request's layers into the display's legend buffer
// (a title, then per layer its name and one row per legend entry: the
// symbol's legend mark in a swatch and the entry's label), then writes it
// through the display.

#include "COruUString.h"
#include "GColor.h"
#include "ILegendRenderer.h"
#include "OruObjectImpl.h"

class GIGraphic;
class ILabeledSymbolCollectionCollection;

class CLegendRenderer : public TOruObject<ILegendRenderer>, public COruAllocated {
  public:
    explicit CLegendRenderer(IInterfaceFactory* factory);
    ~CLegendRenderer() override;
    CLegendRenderer(const CLegendRenderer&) = delete;
    CLegendRenderer& operator=(const CLegendRenderer&) = delete;

    int parse(IDisplay* display, IVxlLegend* legend) override;
    int draw(IProperties* properties, IOruObject* layers) override;
    void setSettings(ILegendRenderer* other) override;
    int hasLegend() override { return m_display ? 1 : 0; }

    // The look, as read from LEGEND (defaults otherwise).
    struct Settings {
        COruUString title{"Legend"};
        COruUString font;
        int width = 170;
        int height = 300;
        bool autoExtend = true;
        GColor background{255, 255, 255, 255};
        bool hasTransColor = false;
        GColor transColor{255, 255, 255, 255};
        int cellSpacing = 2;
        bool reverseOrder = false;
        int swatchWidth = 18;
        int swatchHeight = 12;
        int titleFontSize = 16;
        int layerFontSize = 11;
        int valueFontSize = 10;
        GColor titleColor{255, 0, 0, 0};
        GColor layerColor{255, 0, 0, 0};
        GColor valueColor{255, 0, 0, 0};
        int titleStyle = 1;
        int layerStyle = 1;
        int valueStyle = 0;
        bool antialiasing = true;
    };
    const Settings& settings() const { return m_settings; }

  private:
    struct Row;
    IInterfaceFactory* m_factory;
    IDisplay* m_display = nullptr;
    Settings m_settings;
};

extern "C" __attribute__((visibility("default"))) ILegendRenderer*
createLegendRenderer(IInterfaceFactory* factory);
