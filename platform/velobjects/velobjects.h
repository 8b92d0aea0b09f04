#pragma once

// The COM map engine of the map-document service: a map server that opens
// a map document (docs/map-documents.md), its maps (data frames) and
// layers, map and layer descriptions, feature queries with cursors and
// record sets, geometry and spatial references, symbols and renderers,
// image export and the page layout.
//
// Every object is made through the COM layer (platform/wincom): the map
// server with CoCreateInstance(CLSID_VurEvered, ..., IID_IVurEvered), every
// other object with AfCreateInstance, OleRun and QueryInterface. The
// classes register themselves when the library is loaded.
//
// Inside, the document is read by the request parser, the data by the
// system's data sources (through the host's controller, which enforces the
// host's data roots), coordinates by the coordinate-system library and the
// pictures by the image service, which draws each exported map from the
// document's own map configuration.
//
// Threads: every object is made, used and released on one thread, which
// has initialised COM. IPqzServerStatus::Stop may be called from any
// thread; the export that runs then answers E_ABORT.

#include "wincom.h"

class IOruServerController;

// Gives the engine the host's controller for the calling thread: the
// engine opens the document's workspaces through it (null: no data can be
// opened). The controller is not owned; it must outlive the thread's maps.
void VelObjectsSetController(IOruServerController* controller);

// Engine codes.
enum ovinGeometryType : long {
    ovinGeometryNull = 0,
    ovinGeometryPoint = 1,
    ovinGeometryMultipoint = 2,
    ovinGeometryPolyline = 3,
    ovinGeometryPolygon = 4,
    ovinGeometryEnvelope = 5,
    ovinGeometryPath = 6, // a part of a polyline
    ovinGeometryMultiPatch = 9,
    ovinGeometryRing = 11, // a part of a polygon
    ovinGeometryBag = 17,
};
enum ovinFieldType : long {
    ovinFieldTypeSmallInteger = 0,
    ovinFieldTypeInteger = 1,
    ovinFieldTypeSingle = 2,
    ovinFieldTypeDouble = 3,
    ovinFieldTypeString = 4,
    ovinFieldTypeDate = 5,
    ovinFieldTypeOID = 6,
    ovinFieldTypeGeometry = 7,
    ovinFieldTypeBlob = 8,
};
// Units: 1 inches, 2 points, 3 feet, 4 yards, 5 miles, 6 nautical miles,
// 7 millimeters, 8 centimeters, 9 meters, 10 kilometers, 11 decimal
// degrees, 12 decimeters; 0 unknown.

class IEnvelope;
class ISpatialReference;
class ISymbol;
class IColor;
class IFeatureRenderer;
class IQueryFilter;
class ILayerDescriptions;
class IMapArea;
class ICursor;
class IGeometry;

// ---------------------------------------------------------------- small objects

class IPropertySet : public IUnknown {
  public:
    virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
};
class IArray : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Element(long index, IUnknown** element) = 0;
    virtual HRESULT Add(IUnknown* element) = 0;
    virtual HRESULT RemoveAll() = 0;
};
class ILongArray : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Element(long index, long* value) = 0;
    virtual HRESULT Add(long value) = 0;
};
// Feature ids.
class IFIDSet : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_ID(long index, long* id) = 0;
    virtual HRESULT Add(long id) = 0;
};
class IClone : public IUnknown {
  public:
    virtual HRESULT Clone(IClone** copy) = 0;
};

class IColor : public IUnknown {
  public:
    virtual HRESULT get_Red(long* red) = 0;
    virtual HRESULT get_Green(long* green) = 0;
    virtual HRESULT get_Blue(long* blue) = 0;
    virtual HRESULT get_Transparency(uint8_t* transparency) = 0;
    virtual HRESULT put_Transparency(uint8_t transparency) = 0;
};
class IRgbColor : public IColor {
  public:
    virtual HRESULT put_Red(long red) = 0;
    virtual HRESULT put_Green(long green) = 0;
    virtual HRESULT put_Blue(long blue) = 0;
};

// ---------------------------------------------------------------- spatial references

class ISpatialReference : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
};
// The reference's text (its projection-engine definition).
class IOVINSpatialReference : public IUnknown {
  public:
    virtual HRESULT get_ExportLength(long* length) = 0;
    virtual HRESULT Export(BSTR* text) = 0;
};
class ISpatialReferenceInfo : public IUnknown {
  public:
    // The numeric code, 0 when the reference has none.
    virtual HRESULT get_FactoryCode(long* code) = 0;
};
class ISpatialReferenceFactory2 : public IUnknown {
  public:
    virtual HRESULT CreateSpatialReference(long code, ISpatialReference** reference) = 0;
    virtual HRESULT CreateSpatialReferenceFromText(BSTR text, ISpatialReference** reference) = 0;
};

// ---------------------------------------------------------------- geometry

class IGeometry : public IUnknown {
  public:
    virtual HRESULT get_GeometryType(long* type) = 0;
    virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;
    virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
    // Projects the geometry into the reference (in place). Without a
    // source or a target reference the coordinates stay and the geometry
    // takes the target.
    virtual HRESULT Project(ISpatialReference* target) = 0;
};
class IEnvelope : public IGeometry {
  public:
    virtual HRESULT get_XMin(double* v) = 0;
    virtual HRESULT get_YMin(double* v) = 0;
    virtual HRESULT get_XMax(double* v) = 0;
    virtual HRESULT get_YMax(double* v) = 0;
    virtual HRESULT get_Width(double* v) = 0;
    virtual HRESULT get_Height(double* v) = 0;
    virtual HRESULT PutCoords(double xmin, double ymin, double xmax, double ymax) = 0;
    virtual HRESULT QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) = 0;
};
class IPoint : public IGeometry {
  public:
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT PutCoords(double x, double y) = 0;
};
// The points of a multipoint, polyline, polygon, path or ring, as parts
// (a multipoint's points, the paths or the rings) and as one sequence of
// all the parts' points in order.
class IPointCollection : public IUnknown {
  public:
    virtual HRESULT get_PointCount(long* count) = 0;
    // A new point (a copy) of the sequence's point at the index.
    virtual HRESULT get_Point(long index, IPoint** point) = 0;
    virtual HRESULT get_PartCount(long* count) = 0;
    virtual HRESULT get_PartPointCount(long part, long* count) = 0;
    // Copies the part's points as x, y pairs into `xy` (2 x count).
    virtual HRESULT QueryPartPoints(long part, long count, double* xy) = 0;
    virtual HRESULT AddPart(long count, const double* xy) = 0;
};
// The members of a bag of geometries, or the parts of a polyline (paths)
// or a polygon (rings), each part a new geometry of its own.
class IGeometryCollection : public IUnknown {
  public:
    virtual HRESULT get_GeometryCount(long* count) = 0;
    virtual HRESULT get_Geometry(long index, IGeometry** geometry) = 0;
    virtual HRESULT AddGeometry(IGeometry* geometry) = 0;
};
// A bag of geometries (CLSID_GeometryBag); its members through
// IGeometryCollection.
using IGeometryBag = IGeometry;
class ITopologicalOperator : public IUnknown {
  public:
    virtual HRESULT Simplify() = 0;
    virtual HRESULT Buffer(double distance, IGeometry** result) = 0;
};
class IRelationalOperator : public IUnknown {
  public:
    virtual HRESULT Contains(IGeometry* other, VARIANT_BOOL* answer) = 0;
    virtual HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* answer) = 0;
};

// ---------------------------------------------------------------- symbols and renderers

// A symbol, held as its request-protocol symbol element (SIMPLEPOLYGONSYMBOL,
// SIMPLELINESYMBOL, SIMPLEMARKERSYMBOL, TEXTSYMBOL ...).
class ISymbol : public IUnknown {
  public:
    virtual HRESULT get_Definition(BSTR* element) = 0;
    virtual HRESULT put_Definition(BSTR element) = 0;
};
class ISimpleFillSymbol : public ISymbol {
  public:
    virtual HRESULT putref_Color(IColor* color) = 0;
    virtual HRESULT get_Color(IColor** color) = 0;
};
// The symbols of each kind. Every kind answers ISymbol, whose definition is
// the request-protocol symbol element that draws as the symbol does (the
// engine draws through the image service); a definition put on a symbol
// replaces the one its properties give.
class IMarkerSymbol : public IUnknown {
  public:
    virtual HRESULT putref_Color(IColor* color) = 0;
    virtual HRESULT get_Color(IColor** color) = 0;
    virtual HRESULT put_Size(double size) = 0;
    virtual HRESULT put_Angle(double angle) = 0;
    virtual HRESULT put_XOffset(double offset) = 0;
    virtual HRESULT put_YOffset(double offset) = 0;
};
// Styles: 0 circle, 1 square, 2 cross.
class ISimpleMarkerSymbol : public IUnknown {
  public:
    virtual HRESULT put_Style(long style) = 0;
    virtual HRESULT put_Outline(VARIANT_BOOL outline) = 0;
    virtual HRESULT putref_OutlineColor(IColor* color) = 0;
};
// A glyph of a font; without a font of its own the engine's marker font,
// whose glyph 35 is a triangle and 94 a star.
class ICharacterMarkerSymbol : public IUnknown {
  public:
    virtual HRESULT put_CharacterIndex(long index) = 0;
    virtual HRESULT get_CharacterIndex(long* index) = 0;
    virtual HRESULT putref_Font(IFontDisp* font) = 0;
};
class IPictureMarkerSymbol : public IUnknown {
  public:
    virtual HRESULT putref_Picture(IPictureDisp* picture) = 0;
};
class ITemplate;
class ILineSymbol : public IUnknown {
  public:
    virtual HRESULT putref_Color(IColor* color) = 0;
    virtual HRESULT get_Color(IColor** color) = 0;
    virtual HRESULT put_Width(double width) = 0;
    virtual HRESULT get_Width(double* width) = 0;
};
// Caps: 0 butt, 1 round, 2 square. Joins: 0 miter, 1 round, 2 bevel.
class ICartographicLineSymbol : public IUnknown {
  public:
    virtual HRESULT put_Cap(long cap) = 0;
    virtual HRESULT put_Join(long join) = 0;
};
class ILineProperties : public IUnknown {
  public:
    virtual HRESULT putref_Template(ITemplate* pattern) = 0;
};
// A dash pattern: marks and gaps in units of the interval.
class ITemplate : public IUnknown {
  public:
    virtual HRESULT ClearPatternElements() = 0;
    virtual HRESULT AddPatternElement(double mark, double gap) = 0;
    virtual HRESULT put_Interval(double interval) = 0;
};
class IHashLineSymbol : public IUnknown {
  public:
    virtual HRESULT get_HashSymbol(ILineSymbol** symbol) = 0;
    virtual HRESULT putref_HashSymbol(ILineSymbol* symbol) = 0;
};
class IMultiLayerLineSymbol : public IUnknown {
  public:
    virtual HRESULT AddLayer(ILineSymbol* layer) = 0;
};
class IFillSymbol : public IUnknown {
  public:
    virtual HRESULT putref_Color(IColor* color) = 0;
    virtual HRESULT get_Color(IColor** color) = 0;
    // Null: no outline.
    virtual HRESULT putref_Outline(ILineSymbol* outline) = 0;
};
class ILineFillSymbol : public IUnknown {
  public:
    virtual HRESULT put_Angle(double angle) = 0;
    virtual HRESULT put_Separation(double separation) = 0;
};
class IMultiLayerFillSymbol : public IUnknown {
  public:
    virtual HRESULT AddLayer(IFillSymbol* layer) = 0;
};
class ILayerColorLock : public IUnknown {
  public:
    virtual HRESULT put_LayerColorLock(VARIANT_BOOL lock) = 0;
};
class IPictureFillSymbol : public IUnknown {
  public:
    virtual HRESULT putref_Picture(IPictureDisp* picture) = 0;
};
class IColorRamp : public IUnknown {};
class IAlgorithmicColorRamp : public IColorRamp {
  public:
    virtual HRESULT put_Algorithm(long algorithm) = 0;
    virtual HRESULT putref_FromColor(IColor* color) = 0;
    virtual HRESULT putref_ToColor(IColor* color) = 0;
};
class IGradientFillSymbol : public IUnknown {
  public:
    virtual HRESULT put_Style(long style) = 0;
    virtual HRESULT put_GradientAngle(double angle) = 0;
    virtual HRESULT putref_ColorRamp(IColorRamp* ramp) = 0;
    virtual HRESULT put_IntervalCount(long count) = 0;
};
// Alignments: horizontal 1 centre, 2 left, 0 the default; vertical 0 bottom,
// 1 centre, 3 the default. A face of "Arial" is the default font.
class ITextSymbol : public IUnknown {
  public:
    virtual HRESULT putref_Font(IFontDisp* font) = 0;
    virtual HRESULT putref_Color(IColor* color) = 0;
    virtual HRESULT get_Color(IColor** color) = 0;
    virtual HRESULT put_Size(double size) = 0;
    virtual HRESULT put_Angle(double angle) = 0;
    virtual HRESULT put_HorizontalAlignment(long alignment) = 0;
    virtual HRESULT put_VerticalAlignment(long alignment) = 0;
};
class ITextBackground : public IUnknown {};
class IFormattedTextSymbol : public IUnknown {
  public:
    virtual HRESULT putref_FillSymbol(IFillSymbol* fill) = 0;
    virtual HRESULT putref_ShadowColor(IColor* color) = 0;
    virtual HRESULT put_ShadowXOffset(double offset) = 0;
    virtual HRESULT put_ShadowYOffset(double offset) = 0;
    virtual HRESULT putref_Background(ITextBackground* background) = 0;
};
// The box behind a text (its symbol's colour is the blockout colour).
class IBalloonCallout : public IUnknown {
  public:
    virtual HRESULT put_LeaderTolerance(double tolerance) = 0;
    virtual HRESULT putref_AnchorPoint(IPoint* point) = 0;
    virtual HRESULT put_Style(long style) = 0;
    virtual HRESULT putref_Symbol(IFillSymbol* symbol) = 0;
};
class ITextMargins : public IUnknown {
  public:
    virtual HRESULT PutMargins(double left, double top, double right, double bottom) = 0;
};
// Loads a picture file (PNG, JPEG or GIF) as an OLE picture.
class IRasterPicture : public IUnknown {
  public:
    virtual HRESULT LoadPicture(BSTR path, IPictureDisp** picture) = 0;
};

// A feature renderer, held as its request-protocol renderer element.
class IFeatureRenderer : public IUnknown {
  public:
    virtual HRESULT get_Definition(BSTR* element) = 0;
};
class ISimpleRenderer : public IFeatureRenderer {
  public:
    virtual HRESULT putref_Symbol(ISymbol* symbol) = 0;
    virtual HRESULT get_Symbol(ISymbol** symbol) = 0;
};

// ---------------------------------------------------------------- filters, rows and cursors

class IQueryFilter : public IUnknown {
  public:
    virtual HRESULT get_WhereClause(BSTR* where) = 0;
    virtual HRESULT put_WhereClause(BSTR where) = 0;
    virtual HRESULT get_SubFields(BSTR* fields) = 0;
    virtual HRESULT put_SubFields(BSTR fields) = 0;
    virtual HRESULT putref_OutputSpatialReference(BSTR field, ISpatialReference* reference) = 0;
    virtual HRESULT get_OutputSpatialReference(BSTR field, ISpatialReference** reference) = 0;
};
// Relation 1: the geometries' areas intersect; 2: their envelopes do.
// The search order (0 spatial first, 1 attributes first) changes how the
// rows are found, not which.
class ISpatialFilter : public IQueryFilter {
  public:
    virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
    virtual HRESULT put_SpatialRel(long relation) = 0;
    virtual HRESULT get_SpatialRel(long* relation) = 0;
    virtual HRESULT put_GeometryField(BSTR field) = 0;
    virtual HRESULT get_GeometryField(BSTR* field) = 0;
    virtual HRESULT put_SearchOrder(long order) = 0;
    virtual HRESULT get_SearchOrder(long* order) = 0;
};

class IField : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Type(long* type) = 0;
    virtual HRESULT get_Length(long* length) = 0;
    virtual HRESULT get_Precision(long* precision) = 0;
    virtual HRESULT get_Scale(long* scale) = 0;
};
class IFieldInfo : public IUnknown {
  public:
    virtual HRESULT get_Alias(BSTR* alias) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
};
class ILayerFields : public IUnknown {
  public:
    virtual HRESULT get_FieldCount(long* count) = 0;
    virtual HRESULT get_Field(long index, IField** field) = 0;
    virtual HRESULT get_FieldInfo(long index, IFieldInfo** info) = 0;
    // The index of a field by name (letter case ignored); S_FALSE and -1
    // when the layer has none of that name.
    virtual HRESULT FindField(BSTR name, long* index) = 0;
};
// A field's own domain (S_FALSE and null when it has none).
class IField2 : public IUnknown {
  public:
    virtual HRESULT get_Domain(IUnknown** domain) = 0;
};
// The coded values of a domain: each a value of the field's type (as the
// rows carry it) and its name.
class ICodedValueDomain : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_CodeCount(long* count) = 0;
    virtual HRESULT get_Value(long index, VARIANT* value) = 0;
    virtual HRESULT get_CodeName(long index, BSTR* name) = 0;
};
class ITable;
// The subtypes of a table: the subtype field (its index in the layer's
// field list), the codes with their names in code order, and the domain of
// a field for a subtype (the field's own domain when the subtype gives it
// none; S_FALSE and null when there is none).
class ISubtypes : public IUnknown {
  public:
    virtual HRESULT get_HasSubtype(VARIANT_BOOL* has) = 0;
    virtual HRESULT get_SubtypeFieldName(BSTR* name) = 0;
    virtual HRESULT get_SubtypeFieldIndex(long* index) = 0;
    virtual HRESULT get_SubtypeCount(long* count) = 0;
    virtual HRESULT get_Subtype(long index, long* code, BSTR* name) = 0;
    virtual HRESULT get_Domain(long subtypeCode, BSTR fieldName, IUnknown** domain) = 0;
};
// A row's subtype: the value of its subtype field as a whole number
// (S_FALSE and 0 when the row has no subtype or its value is null).
class IRowSubtypes : public IUnknown {
  public:
    virtual HRESULT get_SubtypeCode(long* code) = 0;
};

class IRow : public IUnknown {
  public:
    // The table the row was read from (null for rows of no table).
    virtual HRESULT get_Table(ITable** table) = 0;
    virtual HRESULT get_OID(long* id) = 0;
    virtual HRESULT get_FieldCount(long* count) = 0;
    virtual HRESULT get_Field(long index, IField** field) = 0;
    virtual HRESULT get_Value(long index, VARIANT* value) = 0;
};
class IFeature : public IRow {
  public:
    // The row's shape (a copy), null for a row fetched without it.
    virtual HRESULT get_Shape(IGeometry** shape) = 0;
};
// NextRow answers S_OK with a row, S_FALSE after the last row.
class ICursor : public IUnknown {
  public:
    virtual HRESULT NextRow(IRow** row) = 0;
};
class IFeatureCursor : public IUnknown {
  public:
    virtual HRESULT NextFeature(IFeature** feature) = 0;
};
class ITable : public IUnknown {
  public:
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
class IRecordSet : public IUnknown {
  public:
    virtual HRESULT get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
class IRecordSetInit : public IUnknown {
  public:
    virtual HRESULT SetSourceTable(ITable* table, IQueryFilter* filter) = 0;
    virtual HRESULT put_MaxRecordCount(long count) = 0;
};

// ---------------------------------------------------------------- layers

class ILayer : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Valid(VARIANT_BOOL* valid) = 0;
    // The layer's own visibility and its scale limits (denominators, 0 when
    // absent): drawn from the lower limit (zoomed in) up to the upper one
    // (zoomed out).
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT get_ScaleLimits(double* lower, double* upper) = 0;
};
// A group of layers: its count and its layers by index.
class ICompositeLayer : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Layer(long index, ILayer** layer) = 0;
};
class ISelectionSet : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
};
class IFeatureClass : public IUnknown {
  public:
    virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
    virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
    virtual HRESULT get_ShapeType(long* type) = 0;
    // The features the filter selects (type 1: by id, option 1: normal).
    virtual HRESULT Select(IQueryFilter* filter, long type, long option, IUnknown* workspace,
                           ISelectionSet** selection) = 0;
};
class IFeatureLayer : public ILayer {
  public:
    virtual HRESULT get_FeatureClass(IFeatureClass** featureClass) = 0;
};
class IFeatureLayer2 : public IUnknown {
  public:
    virtual HRESULT get_ShapeType(long* type) = 0;
};
class IGeoFeatureLayer : public IUnknown {
  public:
    virtual HRESULT get_Renderer(IFeatureRenderer** renderer) = 0;
    virtual HRESULT putref_Renderer(IFeatureRenderer* renderer) = 0;
};
// Transparency in percent (0 opaque, 100 invisible).
class ILayerEffects : public IUnknown {
  public:
    virtual HRESULT get_SupportsTransparency(VARIANT_BOOL* supports) = 0;
    virtual HRESULT get_Transparency(short* transparency) = 0;
    virtual HRESULT put_Transparency(short transparency) = 0;
};
// The layer's definition: only the features of the selection are drawn
// and queried (null: every feature).
class IFeatureLayerDefinitionAdmin : public IUnknown {
  public:
    virtual HRESULT putref_DefinitionSelection(ISelectionSet* selection) = 0;
};
// A raster layer: the value of every band at a point of the raster's own
// coordinates (the point is projected into them first).
class IRasterLayer : public ILayer {
  public:
    virtual HRESULT get_BandCount(long* count) = 0;
    virtual HRESULT get_BandName(long band, BSTR* name) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    // Width and height in pixels and the extent.
    virtual HRESULT QueryGrid(long* width, long* height, IEnvelope** extent) = 0;
    // The value of the pixel at (column, row) of a band (rows from the top).
    virtual HRESULT ReadPixel(long band, double column, double row, VARIANT* value) = 0;
};

// One raster of a catalog.
class IRaster : public IUnknown {
  public:
    virtual HRESULT get_Path(BSTR* path) = 0;
};
// A raster layer made by the caller (CLSID_RasterLayer) over a raster.
class IRasterLayerInit : public IUnknown {
  public:
    virtual HRESULT CreateFromRaster(IRaster* raster) = 0;
};
// A raster catalog layer: its items in the catalog's order, each with its
// name (the path the catalog stores), its footprint in the catalog's
// coordinates and its raster.
class IRasterCatalogLayer : public ILayer {
  public:
    virtual HRESULT get_ItemCount(long* count) = 0;
    virtual HRESULT get_ItemName(long index, BSTR* name) = 0;
    virtual HRESULT get_ItemFootprint(long index, IGeometry** footprint) = 0;
    virtual HRESULT get_ItemRaster(long index, IRaster** raster) = 0;
};

// ---------------------------------------------------------------- maps and descriptions

class ILayerDescription : public IUnknown {
  public:
    virtual HRESULT get_ID(long* id) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
    virtual HRESULT putref_SelectionFeatures(IFIDSet* features) = 0;
    virtual HRESULT put_ShowSelectionSymbol(VARIANT_BOOL show) = 0;
    virtual HRESULT putref_SelectionSymbol(ISymbol* symbol) = 0;
    virtual HRESULT put_SelectionBufferDistance(double distance) = 0;
    virtual HRESULT put_DrawSelectionBuffer(VARIANT_BOOL draw) = 0;
};
class ILayerDescriptions : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Element(long index, ILayerDescription** description) = 0;
};
class IMapArea : public IUnknown {};
class IMapExtent : public IMapArea {
  public:
    virtual HRESULT putref_Extent(IEnvelope* extent) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
};
class ICenterAndScale : public IMapArea {
  public:
    virtual HRESULT putref_Center(IPoint* center) = 0;
    virtual HRESULT put_MapScale(double scale) = 0;
};
// An element drawn with a map: its request-protocol acetate OBJECT.
class IElement : public IUnknown {
  public:
    virtual HRESULT put_Definition(BSTR object) = 0;
    virtual HRESULT get_Definition(BSTR* object) = 0;
};
// Elements of each kind: a geometry (map coordinates for the map
// description's custom graphics, image pixels from the lower left for its
// own elements) and the symbol that draws it.
class IElementGeometry : public IUnknown {
  public:
    virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
};
class IMarkerElement : public IUnknown {
  public:
    virtual HRESULT putref_Symbol(IMarkerSymbol* symbol) = 0;
};
class ILineElement : public IUnknown {
  public:
    virtual HRESULT putref_Symbol(ILineSymbol* symbol) = 0;
};
class IFillShapeElement : public IUnknown {
  public:
    virtual HRESULT putref_Symbol(IFillSymbol* symbol) = 0;
};
class ITextElement : public IUnknown {
  public:
    virtual HRESULT put_Text(BSTR text) = 0;
    virtual HRESULT putref_Symbol(ITextSymbol* symbol) = 0;
};
// Anchors number a 3 x 3 grid row by row from the top left (6: bottom left).
class IElementProperties3 : public IUnknown {
  public:
    virtual HRESULT put_AnchorPoint(long anchor) = 0;
};
class IGraphicElement : public IUnknown {};
class IGraphicElements : public IUnknown {
  public:
    virtual HRESULT Add(IGraphicElement* element) = 0;
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Element(long index, IGraphicElement** element) = 0;
};
// Map surrounds: the alternating scale bar, the marker north arrow and the
// legend.
class IMapSurround : public IUnknown {};
// A legend: its title, its format (the title's text symbol and the default
// swatch size in points), one item per layer of its map (the layer name's
// text symbol and the class labels' text symbol). The engine draws it with
// the title's text, face and size, the swatch size and the first item's two
// sizes (the items of one legend are drawn alike).
class ILegendClassFormat : public IUnknown {
  public:
    virtual HRESULT get_LabelSymbol(ITextSymbol** symbol) = 0;
    virtual HRESULT putref_LabelSymbol(ITextSymbol* symbol) = 0;
};
class ILegendItem : public IUnknown {
  public:
    virtual HRESULT get_LayerNameSymbol(ITextSymbol** symbol) = 0;
    virtual HRESULT putref_LayerNameSymbol(ITextSymbol* symbol) = 0;
    virtual HRESULT get_LegendClassFormat(ILegendClassFormat** format) = 0;
    virtual HRESULT putref_LegendClassFormat(ILegendClassFormat* format) = 0;
};
class ILegendFormat : public IUnknown {
  public:
    virtual HRESULT get_TitleSymbol(ITextSymbol** symbol) = 0;
    virtual HRESULT putref_TitleSymbol(ITextSymbol* symbol) = 0;
    virtual HRESULT put_DefaultPatchWidth(double width) = 0;
    virtual HRESULT put_DefaultPatchHeight(double height) = 0;
};
class ILegend : public IUnknown {
  public:
    virtual HRESULT put_Title(BSTR title) = 0;
    virtual HRESULT get_Format(ILegendFormat** format) = 0;
    virtual HRESULT putref_Format(ILegendFormat* format) = 0;
    virtual HRESULT get_ItemCount(long* count) = 0;
    virtual HRESULT get_Item(long index, ILegendItem** item) = 0;
};
class IScaleBar : public IUnknown {
  public:
    virtual HRESULT putref_BarColor(IColor* color) = 0;
    virtual HRESULT put_BarHeight(double height) = 0;
    virtual HRESULT put_Divisions(long divisions) = 0;
    virtual HRESULT put_Subdivisions(long subdivisions) = 0;
    virtual HRESULT put_LabelGap(double gap) = 0;
    virtual HRESULT put_UnitLabelGap(double gap) = 0;
    virtual HRESULT put_LabelPosition(long position) = 0;
    virtual HRESULT get_LabelSymbol(ITextSymbol** symbol) = 0;
    virtual HRESULT putref_LabelSymbol(ITextSymbol* symbol) = 0;
    virtual HRESULT putref_UnitLabelSymbol(ITextSymbol* symbol) = 0;
    virtual HRESULT put_LabelFrequency(long frequency) = 0;
    virtual HRESULT put_DivisionsBeforeZero(long divisions) = 0;
    virtual HRESULT put_ResizeHint(long hint) = 0;
    virtual HRESULT put_Units(long units) = 0;
    virtual HRESULT put_Division(double division) = 0;
};
class INorthArrow : public IUnknown {
  public:
    virtual HRESULT put_Angle(double angle) = 0;
    virtual HRESULT put_Size(double points) = 0;
};
class IMarkerNorthArrow : public IUnknown {
  public:
    virtual HRESULT get_MarkerSymbol(IMarkerSymbol** symbol) = 0;
    virtual HRESULT putref_MarkerSymbol(IMarkerSymbol* symbol) = 0;
};

class IMapDescription : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
    virtual HRESULT get_LayerDescriptions(ILayerDescriptions** descriptions) = 0;
    virtual HRESULT putref_LayerDescriptions(ILayerDescriptions* descriptions) = 0;
    virtual HRESULT get_MapArea(IMapArea** area) = 0;
    virtual HRESULT putref_MapArea(IMapArea* area) = 0;
    virtual HRESULT get_TransparentColor(IColor** color) = 0;
    virtual HRESULT putref_TransparentColor(IColor* color) = 0;
};
class IMapDescription2 : public IMapDescription {
  public:
    virtual HRESULT putref_BackgroundSymbol(ISymbol* symbol) = 0;
    // Elements in map coordinates.
    virtual HRESULT putref_CustomGraphics(IGraphicElements* graphics) = 0;
};
// Elements in image pixels and surrounds at a pixel (x from the left, y
// from the top) with their anchor, for the next export.
class IMapDescriptorAdmin : public IUnknown {
  public:
    virtual HRESULT AddElement(IElement* element) = 0;
    virtual HRESULT ClearElements() = 0;
    virtual HRESULT AddSurround(IMapSurround* surround, long x, long y, long anchor) = 0;
    virtual HRESULT ClearSurrounds() = 0;
};

class ILayerInfo : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_ID(long* id) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT get_IsFeatureLayer(VARIANT_BOOL* feature) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    // Scale denominators; 0 means no limit.
    virtual HRESULT get_MinScale(double* scale) = 0;
    virtual HRESULT get_MaxScale(double* scale) = 0;
    // S_OK and the parent's id for a sublayer; S_FALSE and -1 otherwise.
    virtual HRESULT get_ParentLayerID(long* id) = 0;
};
class ILayerInfos : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Element(long index, ILayerInfo** info) = 0;
};
class IVurEveredInfo : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_DefaultMapDescription(IMapDescription** description) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT get_MapUnits(long* units) = 0;
    virtual HRESULT get_LayerInfos(ILayerInfos** infos) = 0;
    // S_FALSE and null when the map has no background colour.
    virtual HRESULT get_BackgroundColor(IColor** color) = 0;
};

class IMapSurround;
// A class id as an object: its value a VARIANT (the id's text, VT_BSTR).
class IUID : public IUnknown {
  public:
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_Value(VARIANT* value) = 0;
};
class IMap : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    // A new map surround of the class the id names (the legend, CLSID_Legend,
    // of the map's layers), kept by the map until it is deleted; the style
    // is not used. E_INVALIDARG for another class.
    virtual HRESULT CreateMapSurround(IUID* id, IUnknown* style, IMapSurround** surround) = 0;
    virtual HRESULT DeleteMapSurround(IMapSurround* surround) = 0;
    // The top-level layers, from the top (layer 0).
    virtual HRESULT get_LayerCount(long* count) = 0;
    virtual HRESULT get_Layer(long index, ILayer** layer) = 0;
};
struct tagRECT {
    int32_t left, top, right, bottom;
};
// The relation of a map's device pixels (rows from the top) and its map
// coordinates: the device frame shows the visible bounds.
class IDisplayTransformation : public IUnknown {
  public:
    virtual HRESULT get_DeviceFrame(tagRECT* frame) = 0;
    virtual HRESULT put_DeviceFrame(tagRECT* frame) = 0;
    virtual HRESULT get_VisibleBounds(IEnvelope** bounds) = 0;
    virtual HRESULT put_VisibleBounds(IEnvelope* bounds) = 0;
    virtual HRESULT get_Resolution(double* dpi) = 0;
    virtual HRESULT put_Resolution(double dpi) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
    virtual HRESULT FromMapPoint(IPoint* point, long* x, long* y) = 0;
    virtual HRESULT ToMapPoint(long x, long y, IPoint** point) = 0;
};
class IScreenDisplay : public IUnknown {
  public:
    virtual HRESULT get_DisplayTransformation(IDisplayTransformation** transformation) = 0;
};
// A map's view (IMap's companion): its display and its extent.
class IActiveView : public IUnknown {
  public:
    virtual HRESULT get_ScreenDisplay(IScreenDisplay** display) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT put_Extent(IEnvelope* extent) = 0;
};

// ---------------------------------------------------------------- images

class IImageType : public IUnknown {
  public:
    virtual HRESULT put_Format(long format) = 0;
    virtual HRESULT get_Format(long* format) = 0;
    virtual HRESULT put_ReturnType(long type) = 0;
};
class IImageDisplay : public IUnknown {
  public:
    virtual HRESULT put_Height(long height) = 0;
    virtual HRESULT put_Width(long width) = 0;
    virtual HRESULT put_DeviceResolution(double dpi) = 0;
    virtual HRESULT get_Height(long* height) = 0;
    virtual HRESULT get_Width(long* width) = 0;
    virtual HRESULT get_DeviceResolution(double* dpi) = 0;
};
class IImageDescription : public IUnknown {
  public:
    virtual HRESULT putref_Type(IImageType* type) = 0;
    virtual HRESULT get_Type(IImageType** type) = 0;
    virtual HRESULT putref_Display(IImageDisplay* display) = 0;
    virtual HRESULT get_Display(IImageDisplay** display) = 0;
};
class IImageResult : public IUnknown {
  public:
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    // The file the engine wrote.
    virtual HRESULT get_URL(BSTR* path) = 0;
};

// ---------------------------------------------------------------- legend information

// One class of a layer's renderer: its label, its description and the
// file of its swatch picture (the caller reads and deletes it).
class ILegendClass : public IUnknown {
  public:
    virtual HRESULT get_Label(BSTR* label) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT get_SymbolImage(BSTR* path) = 0;
};
class ILegendGroup : public IUnknown {
  public:
    virtual HRESULT get_Heading(BSTR* heading) = 0;
    virtual HRESULT get_ClassCount(long* count) = 0;
    virtual HRESULT get_Class(long index, ILegendClass** legendClass) = 0;
};
class ILegendInfo : public IUnknown {
  public:
    virtual HRESULT get_LayerID(long* id) = 0;
    virtual HRESULT get_GroupCount(long* count) = 0;
    virtual HRESULT get_Group(long index, ILegendGroup** group) = 0;
};
class ILegendInfos : public IUnknown {
  public:
    virtual HRESULT get_Count(long* count) = 0;
    virtual HRESULT get_Element(long index, ILegendInfo** info) = 0;
};

// ---------------------------------------------------------------- the map server

class IVurEvered : public IUnknown {
  public:
    virtual HRESULT get_DefaultMapName(BSTR* name) = 0;
    virtual HRESULT get_MapCount(long* count) = 0;
    virtual HRESULT get_MapName(long index, BSTR* name) = 0;
    virtual HRESULT GetServerInfo(BSTR mapName, IVurEveredInfo** info) = 0;
    // The ids of the features of a layer that the filter selects.
    virtual HRESULT QueryFeatureIDs(BSTR mapName, long layerId, IQueryFilter* filter,
                                    IFIDSet** ids) = 0;
    // Draws the map of the description into a file of the output directory.
    virtual HRESULT ExportMapImage(IMapDescription* description, IImageDescription* image,
                                   IImageResult** result) = 0;
    // The legend classes of the layers, their swatches drawn in the image
    // type into the output directory (patch: none is known; pass null).
    virtual HRESULT GetLegendInfo(BSTR mapName, ILongArray* layerIds, IUnknown* patch,
                                  IImageType* type, ILegendInfos** infos) = 0;
};
class IVurEveredInit : public IUnknown {
  public:
    virtual HRESULT Open(BSTR path) = 0;
    virtual HRESULT put_MaxRecordCount(long count) = 0;
    virtual HRESULT put_PhysicalOutputDirectory(BSTR path) = 0;
    virtual HRESULT Shutdown() = 0;
};
class IVurEveredInit2 : public IUnknown {
  public:
    virtual HRESULT put_MaxImageHeight(long height) = 0;
    virtual HRESULT put_MaxImageWidth(long width) = 0;
};
// Properties: "ConnectionCheckInterval" (VT_I4) and "LegendLibrary"
// (VT_BSTR: the image service's legend library; beside the engine's own
// folder when not given).
class IObjectConstruct : public IUnknown {
  public:
    virtual HRESULT Construct(IPropertySet* properties) = 0;
};
// Activate answers a failure when the server can no longer serve.
class IObjectActivate : public IUnknown {
  public:
    virtual HRESULT Activate() = 0;
};
class IPqzServerStatus : public IUnknown {
  public:
    virtual HRESULT Stop() = 0;
};
class IVurEveredObjects : public IUnknown {
  public:
    virtual HRESULT get_Map(BSTR mapName, IMap** map) = 0;
    virtual HRESULT get_Layer(BSTR mapName, long layerId, ILayer** layer) = 0;
};

// The page layout: size in page units, frames of the data frames, and
// export of the whole page.
class IPage : public IUnknown {
  public:
    virtual HRESULT get_Units(long* units) = 0;
    virtual HRESULT QuerySize(double* width, double* height) = 0;
    virtual HRESULT get_FrameCount(long* count) = 0;
    virtual HRESULT get_FrameMapDescription(long index, IMapDescription** description) = 0;
    virtual HRESULT putref_FrameMapDescription(long index, IMapDescription* description) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT putref_Extent(IEnvelope* extent) = 0;
};
// ExportLayout draws the page (PNG only): every frame's map in its place
// with a border, the legends, scale bars, north arrows and texts.
// ExportLegend draws the legend of a map description (width and height 0:
// as large as its entries need).
class IVurEveredLayout : public IUnknown {
  public:
    virtual HRESULT get_Page(IPage** page) = 0;
    virtual HRESULT ExportLayout(IPage* page, IImageDescription* image, IImageResult** result) = 0;
    // The legend of a map description; with a legend (may be null: the
    // engine's defaults) drawn as it is set.
    virtual HRESULT ExportLegend(ILegend* legend, IMapDescription* description, long width,
                                 long height, IColor* background, IImageDescription* image,
                                 IImageResult** result) = 0;
};

// ---------------------------------------------------------------- ids

#define VEL_IID(name, n) inline constexpr IID IID_##name = wincomIID(n);
VEL_IID(IPropertySet, 100)
VEL_IID(IArray, 101)
VEL_IID(ILongArray, 102)
VEL_IID(IFIDSet, 103)
VEL_IID(IClone, 104)
VEL_IID(IColor, 105)
VEL_IID(IRgbColor, 106)
VEL_IID(ISpatialReference, 110)
VEL_IID(IOVINSpatialReference, 111)
VEL_IID(ISpatialReferenceInfo, 112)
VEL_IID(ISpatialReferenceFactory2, 113)
VEL_IID(IGeometry, 120)
VEL_IID(IEnvelope, 121)
VEL_IID(IPoint, 122)
VEL_IID(IPointCollection, 123)
VEL_IID(IGeometryCollection, 124)
VEL_IID(IGeometryBag, 129)
VEL_IID(ITopologicalOperator, 125)
VEL_IID(IRelationalOperator, 126)
VEL_IID(IPolyline, 127)
VEL_IID(IPolygon, 128)
VEL_IID(ISymbol, 130)
VEL_IID(ISimpleFillSymbol, 131)
VEL_IID(IFeatureRenderer, 132)
VEL_IID(ISimpleRenderer, 133)
VEL_IID(IQueryFilter, 140)
VEL_IID(ISpatialFilter, 141)
VEL_IID(IField, 142)
VEL_IID(IFieldInfo, 143)
VEL_IID(ILayerFields, 144)
VEL_IID(IRow, 145)
VEL_IID(IFeature, 146)
VEL_IID(ICursor, 147)
VEL_IID(IFeatureCursor, 148)
VEL_IID(ITable, 149)
VEL_IID(IRecordSet, 150)
VEL_IID(IRecordSetInit, 151)
VEL_IID(ILayer, 160)
VEL_IID(ISelectionSet, 161)
VEL_IID(IFeatureClass, 162)
VEL_IID(IFeatureLayer, 163)
VEL_IID(IFeatureLayer2, 164)
VEL_IID(IGeoFeatureLayer, 165)
VEL_IID(ILayerEffects, 166)
VEL_IID(IFeatureLayerDefinitionAdmin, 167)
VEL_IID(IRasterLayer, 168)
VEL_IID(IRaster, 169)
VEL_IID(IRasterLayerInit, 209)
VEL_IID(IRasterCatalogLayer, 210)
VEL_IID(IField2, 211)
VEL_IID(ICodedValueDomain, 212)
VEL_IID(ISubtypes, 213)
VEL_IID(IRowSubtypes, 214)
VEL_IID(IMarkerSymbol, 220)
VEL_IID(ISimpleMarkerSymbol, 221)
VEL_IID(ICharacterMarkerSymbol, 222)
VEL_IID(IPictureMarkerSymbol, 223)
VEL_IID(ILineSymbol, 224)
VEL_IID(ICartographicLineSymbol, 225)
VEL_IID(ILineProperties, 226)
VEL_IID(ITemplate, 227)
VEL_IID(IHashLineSymbol, 228)
VEL_IID(IMultiLayerLineSymbol, 229)
VEL_IID(IFillSymbol, 230)
VEL_IID(ILineFillSymbol, 231)
VEL_IID(IMultiLayerFillSymbol, 232)
VEL_IID(ILayerColorLock, 233)
VEL_IID(IPictureFillSymbol, 234)
VEL_IID(IColorRamp, 235)
VEL_IID(IAlgorithmicColorRamp, 236)
VEL_IID(IGradientFillSymbol, 237)
VEL_IID(ITextSymbol, 238)
VEL_IID(ITextBackground, 239)
VEL_IID(IFormattedTextSymbol, 240)
VEL_IID(IBalloonCallout, 241)
VEL_IID(ITextMargins, 242)
VEL_IID(IRasterPicture, 243)
VEL_IID(IElementGeometry, 250)
VEL_IID(IMarkerElement, 251)
VEL_IID(ILineElement, 252)
VEL_IID(IFillShapeElement, 253)
VEL_IID(ITextElement, 254)
VEL_IID(IElementProperties3, 255)
VEL_IID(IGraphicElement, 256)
VEL_IID(IGraphicElements, 257)
VEL_IID(IMapSurround, 258)
VEL_IID(IScaleBar, 259)
VEL_IID(INorthArrow, 260)
VEL_IID(IMarkerNorthArrow, 261)
VEL_IID(IDisplayTransformation, 262)
VEL_IID(IScreenDisplay, 263)
VEL_IID(IActiveView, 264)
VEL_IID(ILayerDescription, 170)
VEL_IID(ILayerDescriptions, 171)
VEL_IID(IMapArea, 172)
VEL_IID(IMapExtent, 173)
VEL_IID(ICenterAndScale, 174)
VEL_IID(IElement, 175)
VEL_IID(IMapDescription, 176)
VEL_IID(IMapDescription2, 177)
VEL_IID(IMapDescriptorAdmin, 178)
VEL_IID(ILayerInfo, 179)
VEL_IID(ILayerInfos, 180)
VEL_IID(IVurEveredInfo, 181)
VEL_IID(IMap, 182)
VEL_IID(IImageType, 190)
VEL_IID(IImageDisplay, 191)
VEL_IID(IImageDescription, 192)
VEL_IID(IImageResult, 193)
VEL_IID(ILegendClass, 194)
VEL_IID(ILegendGroup, 195)
VEL_IID(ILegendInfo, 196)
VEL_IID(ILegendInfos, 197)
VEL_IID(IVurEvered, 200)
VEL_IID(IVurEveredInit, 201)
VEL_IID(IVurEveredInit2, 202)
VEL_IID(IObjectConstruct, 203)
VEL_IID(IObjectActivate, 204)
VEL_IID(IPqzServerStatus, 205)
VEL_IID(IVurEveredObjects, 206)
VEL_IID(IPage, 207)
VEL_IID(IVurEveredLayout, 208)
VEL_IID(IUID, 270)
VEL_IID(ICompositeLayer, 275)
VEL_IID(ILegend, 271)
VEL_IID(ILegendFormat, 272)
VEL_IID(ILegendItem, 273)
VEL_IID(ILegendClassFormat, 274)
#undef VEL_IID

#define VEL_CLSID(name, n) inline constexpr CLSID CLSID_##name = wincomCLSID(n);
VEL_CLSID(VurEvered, 1)
VEL_CLSID(PropertySet, 2)
VEL_CLSID(Array, 3)
VEL_CLSID(LongArray, 4)
VEL_CLSID(FIDSet, 5)
VEL_CLSID(RgbColor, 6)
VEL_CLSID(SpatialReferenceEnvironment, 7)
VEL_CLSID(Envelope, 8)
VEL_CLSID(Point, 9)
VEL_CLSID(Polyline, 10)
VEL_CLSID(Polygon, 11)
VEL_CLSID(Multipoint, 12)
VEL_CLSID(GeometryBag, 13)
VEL_CLSID(SimpleFillSymbol, 14)
VEL_CLSID(SimpleLineSymbol, 15)
VEL_CLSID(SimpleMarkerSymbol, 16)
VEL_CLSID(TextSymbol, 17)
VEL_CLSID(SimpleRenderer, 18)
VEL_CLSID(QueryFilter, 19)
VEL_CLSID(SpatialFilter, 20)
VEL_CLSID(RecordSet, 21)
VEL_CLSID(MapExtent, 22)
VEL_CLSID(CenterAndScale, 23)
VEL_CLSID(ImageType, 24)
VEL_CLSID(ImageDisplay, 25)
VEL_CLSID(ImageDescription, 26)
VEL_CLSID(Element, 27)
VEL_CLSID(RasterLayer, 28)
VEL_CLSID(CharacterMarkerSymbol, 29)
VEL_CLSID(PictureMarkerSymbol, 30)
VEL_CLSID(CartographicLineSymbol, 31)
VEL_CLSID(HashLineSymbol, 32)
VEL_CLSID(MultiLayerLineSymbol, 33)
VEL_CLSID(LineFillSymbol, 34)
VEL_CLSID(MultiLayerFillSymbol, 35)
VEL_CLSID(PictureFillSymbol, 36)
VEL_CLSID(GradientFillSymbol, 37)
VEL_CLSID(AlgorithmicColorRamp, 38)
VEL_CLSID(Template, 39)
VEL_CLSID(BalloonCallout, 40)
VEL_CLSID(BasicRasterPicture, 41)
VEL_CLSID(MarkerElement, 42)
VEL_CLSID(LineElement, 43)
VEL_CLSID(PolygonElement, 44)
VEL_CLSID(TextElement, 45)
VEL_CLSID(GraphicElements, 46)
VEL_CLSID(AlternatingScaleBar, 47)
VEL_CLSID(MarkerNorthArrow, 48)
VEL_CLSID(UID, 60)
VEL_CLSID(Legend, 61)
#undef VEL_CLSID
