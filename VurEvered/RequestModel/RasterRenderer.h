#pragma once

// The colour map of an image layer: a request may replace its entries
// (RASTER_RENDERER with RASTER_EXACT, RASTER_RANGE and RASTER_OTHER), the
// legend shows one coloured area per entry, and the service information
// writes the map back. It draws nothing itself: the raster dataset applies
// the colour map when it makes its RGB blocks.

#include <unicode/numfmt.h>

#include "BaseRenderer.h"

class COruObjectList;
class IOruRasterColorMap;
class IVxlRenderer;

class RasterRenderer : public BaseRenderer {
  public:
    // Holds a reference on the colour map (may be null).
    RasterRenderer(Display& display, IOruRasterColorMap* colorMap);
    ~RasterRenderer() override;
    RasterRenderer& operator=(const RasterRenderer& other);
    // Shares the colour map.
    IOruObject* clone() const override;

    // Reads a RASTER_RENDERER element into the colour map; 0 for another
    // element.
    int parse(IVxlRenderer* element);
    // The entries of a list of RASTER_EXACT / RASTER_RANGE elements; 0
    // without a colour map or when it may not change.
    int parseExact(COruObjectList* list);
    int parseRange(COruObjectList* list);
    // The RASTER_RENDERER text of the colour map; empty without entries.
    COruUString getRendererXML(icu::NumberFormat* format) const;
    // With a reference added, or null.
    IOruRasterColorMap* getColorMap() const;

    void getSymbolCollection(IProperties* properties,
                             ILabeledSymbolCollectionCollection* out) const override;
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override {}
    void initLabelThemes(Properties*) override {}
    void Draw(Properties*, IOruCursor*, int) override {}
    void getSymbol(Properties*, COruObjectList*, IOruMapLabel**, IOruFeature*) override {}

    // The alpha of a transparency attribute: unset or above 1 opaque (255),
    // below 0 clear, else the truncation of value * 255.
    static unsigned char alphaOf(bool isSet, double value);
    // The text of an alpha: floor(((alpha + 0.5) / 255) * 1000 + 0.5) / 1000.
    static double transparencyOf(unsigned char alpha);

  protected:
    bool answers(long id) const override { return id == ORU_IID_RASTERRENDERER; }

  private:
    RasterRenderer(const RasterRenderer& other);
    IOruRasterColorMap* m_colorMap = nullptr;
};
