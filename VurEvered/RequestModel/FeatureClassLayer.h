#pragma once

// A layer over a feature class of a workspace (LAYER type "featureclass"),
// bound through the service model, drawn through its renderer (or the
// request's layer definition's).

#include <memory>

#include "BaseMapLayer.h"
#include "RendererParser.h"

class CVxlBuffer;
class CVxlLayer;
class IOruCoordSys;
class IOruCursor;
class IOruFeatureClass;
class IOruGeometry;
class IOruPolygon;
class IOruSymbolRenderer;

class FeatureClassLayer : public BaseMapLayer {
  public:
    FeatureClassLayer();
    ~FeatureClassLayer() override;

    void setCSeparator(UChar c) { m_cSeparator = c; }
    void setTSeparator(UChar c) { m_tSeparator = c; }
    // With a reference added, or null.
    CVxlLayer* getVxlLayer();
    IOruFeatureClass* getFeatureClass();
    IOruSymbolRenderer* getSymbolRenderer();

    // The buffer around the geometries of the cursor's rows (a new polygon),
    // or null when no row had one. At most `limit` - 1 rows are read when
    // `limit` is above 0.
    IOruPolygon* buildBuffer(Properties* properties, int featureType, IOruCursor* cursor, int limit,
                             CVxlBuffer* buffer);
    // Draws the buffer polygon with the renderer's symbols for it.
    void drawBuffer(Display& display, Properties* properties, IOruPolygon* polygon,
                    IOruSymbolRenderer* renderer);
    // Draws, with this layer's renderer, the features of the layer `target`
    // (an id) that lie in the buffer polygon.
    void searchWithBuffer(Properties* properties, CVxlBuffer* buffer, IOruPolygon* polygon,
                          IOruSymbolRenderer* renderer, LayerCollection& layers,
                          const COruUString& target);

    int getType() override { return 1; }
    void getName(COruUString& out) override;
    void getId(COruUString& out) override;
    IOruObject* getRenderer() override;
    void initLabelThemes(Display& display, Properties* properties,
                         LayerDefProperties* definition) override;
    void resetDrawnCount() override;
    int getDrawnCount() override;

  protected:
    bool answers(long id) const override { return id == ORU_IID_FEATURECLASSLAYER; }
    int subparse(Display& display, COruObjectDictionary* imageWorkspaces,
                 ResourceDispenser& resources, Properties* properties, LayerCollection& layers,
                 IVxlLayer* element) override;
    int subDraw(Display& display, Properties* properties, LayerCollection& layers,
                LayerDefProperties* definition, int& status) override;

  private:
    // The definition's renderer when it has one, else the layer's own.
    IOruSymbolRenderer* rendererFor(LayerDefProperties* definition);
    // The map's area carried from `from` into `to` (the data's system), a
    // geometry of the caller's own, or null when nothing of it is left.
    IOruGeometry* carriedArea(IOruGeometry* area, IOruCoordSys& from, IOruCoordSys& to);

    // The last areas carried into the data's system (the host draws the
    // same extents again and again).
    struct CarriedAreas;
    std::unique_ptr<CarriedAreas> m_carriedAreas;

    RendererParser m_rendererParser;
    Properties* m_properties = nullptr;
    IOruFeatureClass* m_featureClass = nullptr;
    IOruSymbolRenderer* m_renderer = nullptr;
    CVxlLayer* m_layer = nullptr;
    UChar m_cSeparator = 0, m_tSeparator = 0;
};
