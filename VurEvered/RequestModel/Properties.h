#pragma once

#include <vector>

#include "COruUString.h"
#include "IProperties.h"
#include "OruObjectImpl.h"

class CVxlProperties;
class Display;
class Extent;
class ILegendRenderer;
class IInterfaceFactory;
class IOruComponentStatus;
class IOruCoordSys;
class IVxlProperties;
class IVxlLayerList;
class IVxlLayerDef;
class IOruGeometry;
class LayerCollection;

typedef ILegendRenderer* (*LegendFactoryFn)(IInterfaceFactory* factory);

// The map properties of one image request or one service: image and print
// size, resolution, extent, coordinate systems, colours, legend, output
// settings, separate layer images, image generalization, feature limit and
// the host's status for interruption.
class Properties : public TOruObject<IProperties, ORU_IID_PROPERTIES>, public COruAllocated {
  public:
    struct SeparateLayer {
        COruUString id;
        int width = 0;
        int height = 0;
    };

    Properties();
    ~Properties() override;
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;
    // A new object with every setting copied; extents, polygons, coordinate
    // systems, legend, layer definitions, the service-model properties and
    // the status are shared (references added).
    IOruObject* clone() const override;

    // Reads a parsed PROPERTIES element; 0 with the error text set when the
    // image size is not valid. `fromService`: the element belongs to a
    // service definition, whose OUTPUT may set directories and base URLs;
    // a request's OUTPUT sets file names and URLs only (its files stay in
    // the service's directory).
    int parse(Display& display, IVxlProperties* element, int reaspect, bool fromService = false);
    // Reads the layer definitions of the element's LAYERLIST.
    int parseLayerDefs(Display& display, IVxlProperties* element, LayerCollection* layers,
                       int strict);
    const COruUString& getErrorText() const { return m_error; }

    // IProperties.
    LayerDefPropertiesCollection* getLayersDef() override;
    double getPixelSize() override;
    int getMapUnits() override { return m_mapUnits; }
    int getScreenWidth() override { return m_screenWidth; }
    int getScreenHeight() override { return m_screenHeight; }
    double getAccuracy() override;
    int hasBackground() override { return m_hasBackground; }
    GColor getBackgroundColor() override { return m_background; }
    int hasTransparentColor() override { return m_hasTransparency; }
    GColor getTransparentColor() override { return m_transColor; }
    double getDPI() override { return m_dpi; }
    double getExWidth() override;
    int getPrintWidth() override { return m_printWidth; }
    int getPrintHeight() override { return m_printHeight; }

    void setLegendFactory(LegendFactoryFn factory) { m_legendFactory = factory; }
    void setComponentStatus(IOruComponentStatus* status);
    // 1 when the host abandoned the request.
    int getInterruptFlag();
    // With a reference added, or null.
    CVxlProperties* getVxlProperties();
    void setCSeparator(UChar c) { m_cSeparator = c; }
    void setTSeparator(UChar c) { m_tSeparator = c; }
    UChar getCSeparator() const { return m_cSeparator; }
    UChar getTSeparator() const { return m_tSeparator; }
    void setMapUnits(int units) { m_mapUnits = units; }
    int getServiceUnits() const { return m_serviceUnits; }
    void setServiceUnits(int units) { m_serviceUnits = units; }
    double getImageGeneralization() const { return m_imageGeneralization; }
    void setImageGeneralization(double value) { m_imageGeneralization = value; }
    void setDPI(double dpi) { m_dpi = dpi; }
    int isPrintSizesSet() const { return m_printSizesSet; }
    int isPrintSizesChanged() const { return m_printSizesChanged; }
    int isMapForPrinting() const { return m_mapForPrinting; }
    void setPrintSizes(int width, int height);
    void setAllSizes(int width, int height);
    void setBackgroundColor(const GColor& color);
    int hasTransparency() const { return m_hasTransparency; }
    GColor getTransColor() const { return m_transColor; }
    void setTransColor(const GColor& color);
    // With a reference added, or null.
    Extent* getExtent();
    Extent* getProjectedExtent();
    // 1 when a feature or a filter coordinate system is set.
    int hasCoordSys() const { return m_featureCoordSys || m_filterCoordSys ? 1 : 0; }
    // Keeps the extent (reference added; null is ignored) and recomputes.
    void setExtent(Extent* extent);
    // With a reference added, or null.
    IOruCoordSys* getFeatureCoordSys();
    IOruCoordSys* getFilterCoordSys();
    // Keep the system (reference added); null is ignored.
    void setFeatureCoordSys(IOruCoordSys* coordSys);
    void setFilterCoordSys(IOruCoordSys* coordSys);
    double getFilterDensify() const { return m_filterDensify; }
    void setFilterDensify(double value) { m_filterDensify = value; }
    // Recomputes the envelope polygon, the projected polygon and the
    // projected extent.
    void reCalc();
    // A closed rectangle of one ring (a new polygon) of the extent.
    static IOruGeometry* calcEnvelopePolygon(const Extent* extent);
    // With a reference added, or null.
    IOruGeometry* getEnvelopePolygon();
    IOruGeometry* getProjectedPolygon();
    IOruGeometry* getProjectedEnvelopePolygon();
    // New polygons of a copy of the extent (or of the projected extent)
    // grown by `grow`.
    IOruGeometry* getEnvelopePolygon(double grow);
    IOruGeometry* getProjectedEnvelopePolygon(double grow);
    // The map extent carried from the feature system into `target` (a new
    // extent, not aspect-adjusted), or null.
    Extent* getProjectedExtent(IOruCoordSys* target);
    // With a reference added, or null.
    ILegendRenderer* getLegend();
    void setLegend(ILegendRenderer* legend);
    int getDrawMap() const { return m_drawMap; }
    int getSeparateLayerCount() const { return static_cast<int>(m_separate.size()); }
    const SeparateLayer* getSeparateLayer(int index) const;
    int getImageFeatureLimit() const { return m_imageFeatureLimit; }
    void setImageFeatureLimit(int limit) { m_imageFeatureLimit = limit; }
    // 0 file, 1 stream.
    int getOutputMethod() const { return m_outputMethod; }
    void setOutputMethod(int method) { m_outputMethod = method; }
    int getShowLayers() const { return m_showLayers; }
    void setShowLayers(int show) { m_showLayers = show; }
    double getLayerImageWidth() const { return m_layerImageWidth; }
    double getLayerImageHeight() const { return m_layerImageHeight; }
    void setLayerImageSize(double width, double height) {
        m_layerImageWidth = width;
        m_layerImageHeight = height;
    }

  private:
    int parseImageSize(IVxlProperties* element);
    int parseLayerList(Display& display, IVxlLayerList* list, LayerCollection* layers, int strict);
    int parseLayerDefProperties(Display& display, IVxlLayerDef* def, LayerCollection* layers);
    void parseOutput(Display& display, IVxlProperties* element, bool fromService);

    IOruComponentStatus* m_status = nullptr;
    double m_dpi = 96.0;
    int m_printSizesSet = 0;
    int m_printSizesChanged = 0;
    int m_mapForPrinting = 0;
    int m_adjustAccuracy = 0;
    CVxlProperties* m_vxlProperties = nullptr;
    Extent* m_extent = nullptr;
    Extent* m_projectedExtent = nullptr;
    IOruGeometry* m_envelopePolygon = nullptr;
    IOruGeometry* m_projectedPolygon = nullptr;
    IOruGeometry* m_projectedEnvelopePolygon = nullptr;
    LayerDefPropertiesCollection* m_layerDefs = nullptr;
    int m_reaspect = 1;
    IOruCoordSys* m_featureCoordSys = nullptr;
    IOruCoordSys* m_filterCoordSys = nullptr;
    double m_filterDensify = 0.0;
    ILegendRenderer* m_legend = nullptr;
    int m_hasTransparency = 0;
    GColor m_transColor;
    int m_hasBackground = 0;
    GColor m_background{255, 255, 255};
    std::vector<SeparateLayer> m_separate;
    int m_drawMap = 1;
    double m_imageGeneralization = 64.0;
    int m_mapUnits = 0;
    int m_serviceUnits = 0;
    int m_screenWidth = 400, m_screenHeight = 300;
    int m_printWidth = 400, m_printHeight = 300;
    int m_imageFeatureLimit = -1;
    LegendFactoryFn m_legendFactory = nullptr;
    UChar m_cSeparator = 0, m_tSeparator = 0;
    int m_outputMethod = 0;
    COruUString m_error;
    int m_showLayers = 0;
    double m_layerImageWidth = 0.0, m_layerImageHeight = 0.0;
};
