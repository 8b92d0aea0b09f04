#pragma once

// The map server and the classes its sources share (not a public header).

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "VelDocument.h"
#include "VelObjectsImpl.h"

class IOruField;
class IOruServerComponent;
class IOruServerController;

namespace vel {

IOruServerController* threadController();

class LayerDescriptionImpl : public ILayerDescription, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILayerDescription)
    void* findInterface(REFIID iid) override;
    HRESULT get_ID(long* id) override;
    HRESULT get_Visible(VARIANT_BOOL* visible) override;
    HRESULT put_Visible(VARIANT_BOOL visible) override;
    HRESULT putref_SelectionFeatures(IFIDSet* features) override;
    HRESULT put_ShowSelectionSymbol(VARIANT_BOOL show) override;
    HRESULT putref_SelectionSymbol(ISymbol* symbol) override;
    HRESULT put_SelectionBufferDistance(double distance) override;
    HRESULT put_DrawSelectionBuffer(VARIANT_BOOL draw) override;

    long id = 0;
    bool visible = true;
    CComPtr<IFIDSet> selection;
    bool showSelectionSymbol = false;
    CComPtr<ISymbol> selectionSymbol;
    double bufferDistance = 0;
    bool drawBuffer = false;
};

class MapDescriptionImpl : public IMapDescription2,
                           public IMapDescriptorAdmin,
                           public WincomObject {
  public:
    WINCOM_UNKNOWN(IMapDescription2)
    void* findInterface(REFIID iid) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT putref_SpatialReference(ISpatialReference* reference) override;
    HRESULT get_LayerDescriptions(ILayerDescriptions** descriptions) override;
    HRESULT putref_LayerDescriptions(ILayerDescriptions* descriptions) override;
    HRESULT get_MapArea(IMapArea** area) override;
    HRESULT putref_MapArea(IMapArea* area) override;
    HRESULT get_TransparentColor(IColor** color) override;
    HRESULT putref_TransparentColor(IColor* color) override;
    HRESULT putref_BackgroundSymbol(ISymbol* symbol) override;
    HRESULT putref_CustomGraphics(IGraphicElements* graphics) override;
    HRESULT AddElement(IElement* element) override;
    HRESULT ClearElements() override;
    HRESULT AddSurround(IMapSurround* surround, long x, long y, long anchor) override;
    HRESULT ClearSurrounds() override;

    std::shared_ptr<Document> doc;
    DocFrame* frame = nullptr;
    CComPtr<ISpatialReference> reference;
    CComPtr<ILayerDescriptions> layers;
    CComPtr<IMapArea> area;
    CComPtr<IColor> transparent;
    CComPtr<ISymbol> background;
    std::vector<CComPtr<IElement>> elements;
    CComPtr<IGraphicElements> customGraphics;
    struct PlacedSurround {
        CComPtr<IMapSurround> surround;
        long x, y, anchor;
    };
    std::vector<PlacedSurround> surrounds;
};

IMapDescription* newMapDescription(const std::shared_ptr<Document>& doc, DocFrame* frame);

// Graphics (VelGraphics.cpp): the display of a frame's map, the acetate
// objects of an element (map units or image pixels) and of a surround at a
// pixel (y from the top of an image of `height`).
IScreenDisplay* newScreenDisplay(const std::shared_ptr<Document>& doc, DocFrame* frame);
std::string elementObjects(IUnknown* element, bool mapUnits);
std::string surroundObject(IMapSurround* surround, long x, long yFromTop, long height,
                           long mapUnits, double dpi, double unitsPerPixel);
// A new legend of a map with that many layer items (one reference), and the
// LEGEND attributes that draw it as it is set.
IUnknown* newLegendSurround(long items);
std::string legendAttributes(ILegend* legend);
MapDescriptionImpl* asDescription(IMapDescription* description);
LayerDescriptionImpl* asLayerDescription(ILayerDescription* description);

// Layers and data (VelLayers.cpp).
ILayer* newLayerObject(const std::shared_ptr<Document>& doc, DocFrame* frame, DocLayer* layer,
                       long maxRecords);
void registerDataClasses();
long engineFieldType(int32_t type);
// A field of a layer's data with its own domain (none without a layer).
IField* makeField(IOruField* field, const DocLayer* layer = nullptr);
// The shape field of a feature layer's rows and field list ("#SHAPE#").
IField* makeShapeField();
// The domain of a layer's field: the subtype's when a code is given and the
// subtype gives the field one, else the field's own; null when none.
IUnknown* domainOf(const DocLayer* layer, const std::string& field, long fieldType,
                   const long* subtypeCode);
bool sameText(const std::string& a, const std::string& b);
void layerFieldList(DocLayer& layer, std::vector<CComPtr<IField>>& out);
long layerShapeType(DocLayer& layer);
bool layerExtent(DocLayer& layer, double extent[4]);
// The where clause of a filter for the layer's data (the request's field
// names as they stand); the spatial part separately.
bool selectionFilter(ISelectionSet* selection, FilterParts& parts);
// The ids of the features a filter selects in a layer.
HRESULT selectIds(DocFrame* frame, DocLayer* layer, IQueryFilter* filter, IFIDSet** ids);
// The buffer of the features of a set of ids (their selecting filter).
bool bufferOfSelection(DocFrame* frame, DocLayer* layer, IFIDSet* ids, double distance, Shape& out);
bool centerAndScale(IMapArea* area, double& x, double& y, double& scale,
                    CComPtr<ISpatialReference>& reference);

class MapServer : public IVurEvered,
                  public IVurEveredInit,
                  public IVurEveredInit2,
                  public IObjectConstruct,
                  public IObjectActivate,
                  public IPqzServerStatus,
                  public IVurEveredObjects,
                  public IVurEveredLayout,
                  public WincomObject {
  public:
    MapServer();
    ~MapServer() override;
    WINCOM_UNKNOWN(IVurEvered)
    void* findInterface(REFIID iid) override;

    HRESULT get_DefaultMapName(BSTR* name) override;
    HRESULT get_MapCount(long* count) override;
    HRESULT get_MapName(long index, BSTR* name) override;
    HRESULT GetServerInfo(BSTR mapName, IVurEveredInfo** info) override;
    HRESULT QueryFeatureIDs(BSTR mapName, long layerId, IQueryFilter* filter,
                            IFIDSet** ids) override;
    HRESULT ExportMapImage(IMapDescription* description, IImageDescription* image,
                           IImageResult** result) override;
    HRESULT GetLegendInfo(BSTR mapName, ILongArray* layerIds, IUnknown* patch, IImageType* type,
                          ILegendInfos** infos) override;

    HRESULT Open(BSTR path) override;
    HRESULT put_MaxRecordCount(long count) override;
    HRESULT put_PhysicalOutputDirectory(BSTR path) override;
    HRESULT Shutdown() override;
    HRESULT put_MaxImageHeight(long height) override;
    HRESULT put_MaxImageWidth(long width) override;
    HRESULT Construct(IPropertySet* properties) override;
    HRESULT Activate() override;
    HRESULT Stop() override;
    HRESULT get_Map(BSTR mapName, IMap** map) override;
    HRESULT get_Layer(BSTR mapName, long layerId, ILayer** layer) override;
    HRESULT get_Page(IPage** page) override;
    HRESULT ExportLayout(IPage* page, IImageDescription* image, IImageResult** result) override;
    HRESULT ExportLegend(ILegend* legend, IMapDescription* description, long width, long height,
                         IColor* background, IImageDescription* image,
                         IImageResult** result) override;

    // For tests: the server cannot serve until it is opened again.
    void markBroken() { m_broken = true; }

  private:
    DocFrame* frame(BSTR name);
    // The image service that draws the maps (made on first use).
    bool startImages(std::string& error);
    void shutdownImages();
    // Sends one request to the image service; its answer in `answer`.
    bool askImages(const std::string& service, const std::string& request, std::string& answer);
    // Draws the map of the description; with `legend` also its legend
    // (`legendSize` its width and height, 0 0: as large as needed) into
    // `legendFile`.
    HRESULT drawMap(DocFrame* frame, MapDescriptionImpl* description, long width, long height,
                    double dpi, long format, const std::string& extra, std::string& file,
                    double drawn[4], bool legend = false, const long* legendSize = nullptr,
                    std::string* legendFile = nullptr, const std::string& legendColor = "",
                    const std::string& legendSettings = "");

    IOruServerController* m_controller;
    std::shared_ptr<Document> m_doc;
    bool m_broken = false;
    std::string m_path;       // the open document
    long long m_modified = 0; // its modification time when opened (ns)
    long m_maxRecords = 10000000;
    long m_checkInterval = 300;
    long m_maxWidth = 0, m_maxHeight = 0;
    std::string m_outputDirectory;
    std::string m_legendLibrary;
    std::atomic<int> m_stop{0};
    IOruServerComponent* m_images = nullptr;
    class ImageStatus* m_imageStatus = nullptr;
    std::vector<std::string> m_addedServices; // "<frame>|<directory>" per frame index
    CComPtr<IPage> m_page;
};

} // namespace vel
