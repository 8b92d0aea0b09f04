#pragma once

// Converters between request objects and engine objects: queries into
// engine filters (with buffers and target layers), symbols and renderers,
// system geometries into engine geometries and back, engine rows into
// system features; and the subfields filter of feature output.

#include <set>
#include <string>

#include "VMContext.h"

class COruObjectList;
class IOruFeature;
class IOruFeatureGeometry;
class IOruGeometry;
class IVxlQuery;
class IVxlRenderer;
class IVxlSymbol;
class VMLayer;

class VMSubfieldsFilter {
  public:
    void init(const COruUString& subfields);
    void initShapeField(bool shape) { m_shape = shape; }
    void reset() {
        m_names.clear();
        m_all = false;
        m_shape = false;
    }
    // Whether the field of that name is asked for: every field with "#ALL#",
    // else the name upper-cased as a whole among the names.
    bool isRequested(const CComBSTR& name) const;
    // Whether the request named the field itself (not through "#ALL#").
    bool names(const std::string& upperName) const { return m_names.count(upperName) > 0; }
    bool isShapeFieldRequested() const { return m_shape; }

  private:
    std::set<std::string> m_names;
    bool m_all = false;
    bool m_shape = false;
};

class IVxlBuffer;

// One request BUFFER over a layer: its distance in the map's units, its
// project flag and its target layer with the filters of the query inside.
class VMBufferConvertor : public VMContext {
  public:
    explicit VMBufferConvertor(VMLayer* layer);
    ~VMBufferConvertor() override;
    bool convertBuffer(IVxlBuffer* buffer);
    bool hasTargetLayer() const { return m_hasTarget; }
    IArray* getFilters();
    double getDistance() const { return m_distance; }
    long getTargetLayerID() const { return m_targetId; }
    bool getProject() const { return m_project; }

  private:
    bool m_project = true;
    VMLayer* m_layer;
    CComPtr<IArray> m_filters;
    double m_distance = 0;
    long m_targetId = 0;
    bool m_hasTarget = false;
};

// Over one layer (holds a reference to it).
class VMQueryConvertor : public VMContext {
  public:
    explicit VMQueryConvertor(VMLayer* layer);
    ~VMQueryConvertor() override;
    // The engine filters of the query, or null (the reason in the error).
    IArray* convertQuery(IVxlQuery* query, bool geometryNeeded);
    static IQueryFilter* createQueryFilter(BSTR where, BSTR subfields);
    static IQueryFilter* createSpatialFilter(BSTR where, BSTR subfields, long relation,
                                             long searchOrder, BSTR geometryField,
                                             IGeometry* geometry);

    COruUString subfields;
    bool hasGeometryField = false;
    bool hasBuffer = false;
    bool bufferProject = true;
    double bufferDistance = 0;
    bool hasTarget = false;
    long targetId = -1;
    CComPtr<IArray> targetFilters;

  private:
    VMLayer* m_layer;
};

// One filter of a layer's filters: the where clauses joined with AND, the
// subfields merged, the geometries in one bag (false when they cannot be
// combined: other geometry types, relations, search orders or fields).
bool oruS_CombineFilters(IArray* filters, IQueryFilter** combined);
bool oruS_CanCombineFilters(IArray* filters, bool& hasGeometry);
void oruS_CombineWhereClauses(CComBSTR& accumulated, CComBSTR clause);
void oruS_CombineSubFields(CComBSTR& accumulated, CComBSTR list);
void oruS_AddGeometryToBag(IGeometryBag* bag, IGeometry* geometry);
void oruS_AttemptQueryStringRepair(ILayer* layer, IQueryFilter* filter);

class CVxlAttrImpl;
class IVxlSimpleMarkerSymbol;
class IVxlTrueTypeMarkerSymbol;
class IVxlRasterMarkerSymbol;
class IVxlSimpleLineSymbol;
class IVxlHashLineSymbol;
class IVxlSimplePolygonSymbol;
class IVxlRasterFillSymbol;
class IVxlGradientFillSymbol;
class IVxlAcetateTextMarkerSymbol;

// The engine symbol of one request symbol, of the kind that draws it; the
// request's transparency goes to the caller (1.0 opaque).
class VMSymbolConvertor : public VMContext {
  public:
    explicit VMSymbolConvertor(VMContext* context) : VMContext(context) {}
    ISymbol* convertSymbol(IVxlSymbol* symbol, double& transparency);
    ISymbol* convertSimpleMarkerSymbol(IVxlSimpleMarkerSymbol* symbol, double& transparency);
    ISymbol* convertTrueTypeMarkerSymbol(IVxlTrueTypeMarkerSymbol* symbol, double& transparency);
    ISymbol* convertRasterMarkerSymbol(IVxlRasterMarkerSymbol* symbol, double& transparency);
    ISymbol* convertSimpleLineSymbol(IVxlSimpleLineSymbol* symbol, double& transparency);
    ISymbol* convertHashLineSymbol(IVxlHashLineSymbol* symbol, double& transparency);
    ISymbol* convertSimplePolygonSymbol(IVxlSimplePolygonSymbol* symbol, double& transparency);
    ISymbol* convertRasterFillSymbol(IVxlRasterFillSymbol* symbol, double& transparency);
    ISymbol* convertGradientFillSymbol(IVxlGradientFillSymbol* symbol, double& transparency);
    ISymbol* convertTextSymbol(IVxlAcetateTextMarkerSymbol* symbol, double& transparency);
    ILineSymbol* createLineSymbol(CVxlAttrImpl* color, CVxlAttrImpl* transparency,
                                  CVxlAttrImpl* width, CVxlAttrImpl* type, CVxlAttrImpl* captype,
                                  CVxlAttrImpl* jointype);
    IFontDisp* createFontDisp(CVxlAttrImpl* font, CVxlAttrImpl* style, CVxlAttrImpl* size,
                              int defaultSize, bool scale);
    IPictureDisp* loadPictureFromFile(const COruUString& path);
    // The picture of a symbol's image attribute (none: "msgNOFILEURLFOUND").
    IPictureDisp* pictureOfImage(CVxlAttrImpl* image);
    IPictureDisp* loadPictureFromURL(const COruUString& url);
    IFillSymbol* createFillFromStyle(const COruUString& style, double interval);
    IFillSymbol* createGrayFill(long resourceId);
    void setTextBlockoutColor(IColor* color, ITextSymbol* text);
    double doScale(double value) { return value; }
};
IFeatureRenderer* convertVxlRenderer(IVxlRenderer* renderer, VMContext* context, double& opacity,
                                     ISymbol*& symbol);

// Pixels of a request's image (from the lower left, y up) and the map
// coordinates of a COM map, through the display transformation of the map's
// active view; and positions given from an edge or the centre of the image.
typedef int VMGraphicObjectAlignment;
class VMTransform {
  public:
    virtual ~VMTransform() = default;
    void init(IMap* map, int width, int height, int mode);
    // Mode 1: pixel to map; any other: map to pixel.
    void convert(double& x, double& y, int mode);
    void convert(double& x, double& y) { convert(x, y, m_mode); }
    void align(double& x, double& y, VMGraphicObjectAlignment alignment) const;
    void convertAndAlign(double& x, double& y, VMGraphicObjectAlignment alignment) {
        align(x, y, alignment);
        convert(x, y);
    }
    static long convertORUAlignmentToVelMap(VMGraphicObjectAlignment alignment);

  private:
    int m_mode = 0;
    CComPtr<IDisplayTransformation> m_transformation;
    double m_width = 0, m_height = 0;
};

// System geometries as COM geometries, with a spatial reference and,
// when asked, every vertex converted or aligned by a transformation.
class VMGeometryConvertor {
  public:
    virtual ~VMGeometryConvertor() = default;
    void setTransformation(VMTransform* transformation) { m_transformation = transformation; }
    void setGeometrySpRef(ISpatialReference* reference) { m_reference = reference; }
    void reset() {
        m_transformation = nullptr;
        m_reference.Release();
    }
    IGeometry* convertGeometry(IOruGeometry* geometry, bool transform);
    IGeometry* alignGeometry(IOruGeometry* geometry, VMGraphicObjectAlignment alignment);

  private:
    // 0: as they are; 1: converted; 2: aligned.
    IGeometry* make(IOruGeometry* geometry, int how, VMGraphicObjectAlignment alignment);
    VMTransform* m_transformation = nullptr;
    CComPtr<ISpatialReference> m_reference;
};
