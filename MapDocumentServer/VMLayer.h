#pragma once

// One layer of a data frame: what does not change between requests (id,
// name, kind, visibility, extent, scale limits, fields and the fragments of
// its LAYERINFO), and the state that one request's changes build up on a
// request copy (filters, highlight symbol, buffer).

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class IOruServerOutputStream;
class IVxlLayer;
class IVxlLayerDef;
class IVxlQuery;
class IVxlRenderer;
class ScaleHandler;
class VMLayerCollection;
class VMSubfieldsFilter;

class VMLayer : public TOruObject<IOruObject>, public VMContext {
  public:
    explicit VMLayer(VMLayerCollection* collection);
    ~VMLayer() override;
    IOruObject* clone() const override { return nullptr; }

    bool init(ILayerDescription* description);
    ILayer* getVOLayer();
    bool getInfo(COruUString& out, CFormatter* formatter, bool envelope, bool fields,
                 bool relativeScale, int dpi, bool toc, COruUString& tocImageType);
    bool printFieldInfo(IField* field, IFieldInfo* fieldInfo, COruUString& out);
    bool printTOC(COruUString& out, COruUString& imageType);
    void copyFrom(VMLayer* other);
    VMLayer* findSibling(long id);

    // Changes from requests.
    bool isTheLayer(IVxlLayerDef* def);
    bool isTheLayer(IVxlLayer* layer);
    bool modifyFrom_DefQuery(IVxlLayerDef* def, bool visibilityOnly);
    // The other reading of a LAYERDEF (no request road uses it): an absent
    // visible attribute keeps the visibility, the query's filters are added
    // to the request copy's, the renderer is not looked at.
    bool modifyFrom_LayerDef(IVxlLayerDef* def, bool visibilityOnly);
    bool modifyFrom_Layer(IVxlLayer* layer);
    bool modifyLayer(short visible, IVxlRenderer* renderer, IVxlQuery* query, bool toDefinition);
    static bool setLayerDefFilter(VMLayer* layer, IQueryFilter* filter);
    static bool setLayerDefRenderer(VMLayer* layer, IVxlRenderer* renderer, ISymbol*& symbol);
    static short modifyLayerTransparency(ILayer* layer, short transparency);

    // Queries and buffers.
    bool queryFeatures(ILayer* layerObject, IVxlQuery* query, ICursor*& cursor, IGeometry*& buffer,
                       VMSubfieldsFilter& subfields, bool geometryNeeded);
    bool buildBuffer(ICursor* cursor, double distance, IGeometry*& buffer);
    IQueryFilter* buildBuffer_SFilter(ICursor* cursor, ISpatialReference* reference,
                                      double distance, VMLayer* target);
    HRESULT oru_QueryFeatureData(BSTR mapName, long layerId, IQueryFilter* filter,
                                 IRecordSet** recordSet);

    // Raster identify.
    bool getRasterInfo(IPoint* point, IOruServerOutputStream* output, CFormatter* formatter);
    bool identifyRaster(IPoint* point, IRasterLayer* layer, COruUString& out);
    bool identifyRasterCatalog(IPoint* point, IRasterCatalogLayer* layer, COruUString& out);
    bool getRasterData(IPoint* point, IRasterLayer* layer, COruUString& out);
    // A catalog item's name without its folders ("/" first, else "\\"; a
    // separator that is the first character is kept).
    static COruUString rasterItemName(const COruUString& path);

    int infoLength = 0;
    long layerId = 0;
    COruUString idText;
    CComBSTR name;
    CComPtr<IArray> filters;
    CComPtr<ISymbol> highlightSymbol;
    CComPtr<IQueryFilter> combinedFilter;
    CComPtr<IFeatureRenderer> documentRenderer;
    short documentTransparency = 255;
    bool hasBuffer = false;
    double bufferDistance = 0;
    CComBSTR shapeFieldName;
    CComBSTR oidFieldName;
    CComBSTR fieldNames;
    short visible = 0;
    CComPtr<IEnvelope> extent;
    VMLayerCollection* collection;
    int isFeatureLayer = 0;

  private:
    void textError(const char* key, const COruUString* a = nullptr, const COruUString* b = nullptr,
                   const COruUString* c = nullptr);
    COruUString layerInfoHead;
    COruUString fclassHead;
    COruUString fieldsText;
    ScaleHandler* scaleHandler;
};
