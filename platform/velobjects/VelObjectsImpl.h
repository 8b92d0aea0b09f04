#pragma once

// The engine's own classes, shared by its sources (not a public header).

#include <string>
#include <vector>

#include "CComBSTR.h"
#include "CComPtr.h"
#include "WincomObject.h"
#include "velobjects.h"

class COruCoordSys;

namespace vel {

// UTF-8 text of a BSTR, and back.
std::string utf8(BSTR text);
BSTR bstr(const std::string& text);
// Text for an XML attribute value: the request protocol's one escaping.
std::string xmlEscape(const std::string& text);

// Sets the thread's error object to the description and answers `hr`.
HRESULT fail(HRESULT hr, const char* description);

inline HRESULT putBstr(BSTR* out, const std::string& text) {
    if (!out)
        return E_POINTER;
    *out = bstr(text);
    return S_OK;
}

template <class T> HRESULT putRef(T** out, T* value) {
    if (!out)
        return E_POINTER;
    *out = value;
    if (value)
        value->AddRef();
    return S_OK;
}

template <class T> HRESULT queryOut(IUnknown* object, REFIID iid, T** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object)
        return E_FAIL;
    return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// A spatial reference over the coordinate-system library; `undefined` marks
// a map without one (it exports as a GUID text).
class SpatialReference : public ISpatialReference,
                         public IOVINSpatialReference,
                         public ISpatialReferenceInfo,
                         public WincomObject {
  public:
    SpatialReference() = default;
    ~SpatialReference() override;
    // By code or by text; false when the library does not know it.
    bool setCode(long code);
    bool setText(const std::string& text);
    WINCOM_UNKNOWN(ISpatialReference)
    void* findInterface(REFIID iid) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_ExportLength(long* length) override;
    HRESULT Export(BSTR* text) override;
    HRESULT get_FactoryCode(long* code) override;

    COruCoordSys* coordSys() const { return m_coordSys; }
    const std::string& text() const { return m_text; }
    // The engine's units code of the system (0 unknown).
    long units() const;

  private:
    COruCoordSys* m_coordSys = nullptr;
    std::string m_text;
    long m_code = 0;
};
// The reference behind an interface of this engine, or null.
SpatialReference* asReference(ISpatialReference* reference);

// The shape of every geometry kind: parts of points (one part of one
// point for a point; the four corners for an envelope are not parts).
struct Shape {
    long kind = ovinGeometryNull;
    std::vector<std::vector<double>> parts;        // x, y pairs
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0; // envelope
    bool empty = true;
    void bounds(double& x0, double& y0, double& x1, double& y1) const;
};

// Makes an engine geometry of the shape (points, envelopes, polylines,
// polygons, multipoints) with the reference (may be null).
IGeometry* makeGeometry(const Shape& shape, ISpatialReference* reference);
// The shape of an engine geometry of this engine; false for others.
bool shapeOf(IGeometry* geometry, Shape& shape);
// Projects x, y pairs from one reference into another; false when either
// is missing or the projection fails (the pairs then stay).
bool projectPairs(ISpatialReference* from, ISpatialReference* to, std::vector<double>& xy);

// Symbols and renderers hold their request-protocol element as text.
ISymbol* makeSymbol(const std::string& element);
IFeatureRenderer* makeRenderer(const std::string& element);
std::string definitionOf(ISymbol* symbol);
std::string definitionOf(IFeatureRenderer* renderer);

// Filters.
struct FilterParts {
    std::string where;
    std::string subFields;
    bool spatial = false;
    // 1: the areas intersect; 2: the envelopes do.
    long relation = 1;
    long searchOrder = 0;
    Shape geometry;
    // The members of a bag geometry (flattened), each in the reference.
    std::vector<Shape> members;
    CComPtr<ISpatialReference> geometryReference;
    CComPtr<ISpatialReference> outputReference;
};
bool filterParts(IQueryFilter* filter, FilterParts& parts);
// The filter that selected a set of feature ids of this engine (kept with
// the set, so that a drawing can show the same features).
void attachFilter(IFIDSet* ids, const FilterParts& parts);
bool filterOfIds(IFIDSet* ids, FilterParts& parts);

void registerClasses();
// The symbols of every kind, their templates, ramps, callouts and pictures.
void registerSymbolClasses();
// The elements, their collections and the map surrounds.
void registerGraphicClasses();

// The buffer of the shapes together (GEOS); false when GEOS fails.
bool bufferShapes(const std::vector<Shape>& shapes, double distance, Shape& out);

} // namespace vel
