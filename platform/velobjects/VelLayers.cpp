// Layers of an open document and their data: feature layers with fields,
// feature class, definition, renderer and transparency; raster layers
// read through GDAL; filters run as queries of the data source, cursors,
// rows and record sets; the geometry relations and buffers by GEOS.

#include <cpl_conv.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "COruCoordSys.h"
#include "COruSpatialQueryImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "CVxlLayer.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPoint.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"
#include "VelMapServer.h"

namespace vel {

namespace {

// ---------------------------------------------------------------- GEOS

void geosNotice(const char*, ...) {}

// Owns one GEOS context for its lifetime. Geometries made with the handle must be destroyed while
// it still exists, so a holder of both has to free its geometries before this member goes.
struct Geos {
    GEOSContextHandle_t h;
    Geos() : h(initGEOS_r(geosNotice, geosNotice)) {}
    ~Geos() { finishGEOS_r(h); }
};

// Builds a polygon from one ring given as a flat list x0, y0, x1, y1 and so on. The caller owns
// the result and destroys it with the same context; null means the ring has too few points or GEOS
// refused it.
GEOSGeometry* ringPolygon(GEOSContextHandle_t h, const std::vector<double>& xy) {
    size_t n = xy.size() / 2;
    if (n < 3)
        return nullptr;
    bool closed = xy[0] == xy[2 * (n - 1)] && xy[1] == xy[2 * (n - 1) + 1];
    // GEOS wants the first point repeated at the end, so an open ring needs one more place. The
    // four corners of an envelope give n = 4, not closed, m = 5; a closed triangle gives n = 4, m
    // = 4. The list A, B, A is closed with n = 3, so m = 3 and it is turned away below.
    size_t m = closed ? n : n + 1;
    if (m < 4)
        return nullptr;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(m), 2);
    for (size_t i = 0; i < n; ++i) {
        GEOSCoordSeq_setX_r(h, seq, unsigned(i), xy[2 * i]);
        GEOSCoordSeq_setY_r(h, seq, unsigned(i), xy[2 * i + 1]);
    }
    // Index n is the extra place reserved above; the first point goes there to close the ring.
    if (!closed) {
        GEOSCoordSeq_setX_r(h, seq, unsigned(n), xy[0]);
        GEOSCoordSeq_setY_r(h, seq, unsigned(n), xy[1]);
    }
    // The ring takes over the coordinate sequence, and the polygon below takes over the ring, so
    // neither is destroyed here by itself.
    GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h, seq);
    if (!ring)
        return nullptr;
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, ring, nullptr, 0);
    // A ring that crosses itself, such as a figure of eight, would make later overlay calls fail.
    // The repair returns a new geometry, possibly a multipolygon or a collection, so callers can't
    // count on a plain polygon, and the unrepaired one still has to be destroyed.
    GEOSGeometry* valid = poly ? GEOSMakeValid_r(h, poly) : nullptr;
    if (poly)
        GEOSGeom_destroy_r(h, poly);
    return valid;
}

// The shape as a GEOS geometry (rings by the even-odd rule); null when empty.
GEOSGeometry* toGeos(GEOSContextHandle_t h, const Shape& s) {
    switch (s.kind) {
    // An envelope carries its limits in xmin to ymax and not in parts, so its corners are written
    // out as an open ring that ringPolygon closes.
    case ovinGeometryEnvelope: {
        if (s.empty)
            return nullptr;
        std::vector<double> r = {s.xmin, s.ymin, s.xmax, s.ymin, s.xmax, s.ymax, s.xmin, s.ymax};
        return ringPolygon(h, r);
    }
    case ovinGeometryPoint:
    // Single points and multipoints share one path: even one point becomes a multipoint with one
    // member.
    case ovinGeometryMultipoint: {
        std::vector<GEOSGeometry*> pts;
        for (const auto& p : s.parts)
            for (size_t i = 0; i + 1 < p.size(); i += 2)
                pts.push_back(GEOSGeom_createPointFromXY_r(h, p[i], p[i + 1]));
        if (pts.empty())
            return nullptr;
        // The collection takes over its member geometries, so destroying the collection frees them
        // too. The same holds for the lines below and for the collection in bufferShapes.
        return GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, pts.data(), unsigned(pts.size()));
    }
    case ovinGeometryPolyline: {
        std::vector<GEOSGeometry*> lines;
        for (const auto& p : s.parts) {
            size_t n = p.size() / 2;
            // A line needs two points; a shorter part is passed over and the rest of the shape
            // still counts.
            if (n < 2)
                continue;
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(n), 2);
            for (size_t i = 0; i < n; ++i) {
                GEOSCoordSeq_setX_r(h, seq, unsigned(i), p[2 * i]);
                GEOSCoordSeq_setY_r(h, seq, unsigned(i), p[2 * i + 1]);
            }
            if (GEOSGeometry* l = GEOSGeom_createLineString_r(h, seq))
                lines.push_back(l);
        }
        if (lines.empty())
            return nullptr;
        return GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                           unsigned(lines.size()));
    }
    case ovinGeometryPolygon: {
        GEOSGeometry* acc = nullptr;
        for (const auto& p : s.parts) {
            GEOSGeometry* r = ringPolygon(h, p);
            if (!r)
                continue;
            if (!acc) {
                acc = r;
                continue;
            }
            // The symmetric difference keeps what lies in exactly one operand, which gives the
            // even-odd rule whatever the order or direction of the rings. A 10 by 10 square
            // followed by a 2 by 2 ring inside it leaves 100 - 4 = 96; a third ring inside that
            // hole would be added again as an island.
            GEOSGeometry* x = GEOSSymDifference_r(h, acc, r);
            GEOSGeom_destroy_r(h, acc);
            GEOSGeom_destroy_r(h, r);
            // The result is a new geometry, so both operands were destroyed first and the
            // accumulator now owns the new one.
            acc = x;
            if (!acc)
                return nullptr;
        }
        return acc;
    }
    default:
        return nullptr;
    }
}

// Writes the polygons found in a geometry into out.parts as flat closed rings, going down into
// multipolygons and collections. Points and lines met on the way are left out. Outer rings and
// holes aren't told apart, which works because toGeos reads the parts back by the even-odd rule.
void appendRings(GEOSContextHandle_t h, const GEOSGeometry* g, Shape& out) {
    int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_POLYGON) {
        auto add = [&](const GEOSGeometry* ring) {
            const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(h, seq, &n);
            std::vector<double> xy(size_t(n) * 2);
            for (unsigned i = 0; i < n; ++i) {
                GEOSCoordSeq_getX_r(h, seq, i, &xy[2 * i]);
                GEOSCoordSeq_getY_r(h, seq, i, &xy[2 * i + 1]);
            }
            // An empty polygon yields a ring with no points; four is the least a closed ring can
            // have, so anything shorter adds no part.
            if (n >= 4)
                out.parts.push_back(std::move(xy));
        };
        add(GEOSGetExteriorRing_r(h, g));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); ++i)
            add(GEOSGetInteriorRingN_r(h, g, i));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            appendRings(h, GEOSGetGeometryN_r(h, g, i), out);
    }
}

} // namespace

// The buffer of a geometry (or of a bag's members together), by GEOS.
bool bufferShapes(const std::vector<Shape>& shapes, double distance, Shape& out) {
    // The context is local, so every geometry made here must be destroyed before the return; the
    // result leaves as plain coordinates in out.
    Geos geos;
    std::vector<GEOSGeometry*> parts;
    // Empty shapes give null from toGeos and simply don't take part.
    for (const Shape& s : shapes)
        if (GEOSGeometry* g = toGeos(geos.h, s))
            parts.push_back(g);
    out = Shape();
    out.kind = ovinGeometryPolygon;
    if (parts.empty())
        return true; // the buffer of nothing is empty
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    unsigned(parts.size()));
    if (!all)
        return false;
    // The distance is in the units of the shapes' coordinates. The 8 is the number of segments per
    // quarter circle, so the buffer of a lone point is a polygon of 4 * 8 = 32 sides.
    GEOSGeometry* buffered = GEOSBuffer_r(geos.h, all, distance, 8);
    GEOSGeom_destroy_r(geos.h, all);
    if (!buffered)
        return false;
    // Overlapping outlines would cancel each other where they overlap once they are read by the
    // even-odd rule, so they are dissolved into one area before the rings are taken.
    GEOSGeometry* merged = GEOSUnaryUnion_r(geos.h, buffered);
    GEOSGeom_destroy_r(geos.h, buffered);
    if (!merged)
        return false;
    appendRings(geos.h, merged, out);
    // A negative distance can shrink polygons to nothing; that is a successful, empty result and
    // not a failure.
    out.empty = out.parts.empty();
    GEOSGeom_destroy_r(geos.h, merged);
    return true;
}

namespace {

// The shape of a system geometry.
bool shapeOfOru(IOruFeatureGeometry* g, Shape& s) {
    // The output is reset first, so a false return never leaves coordinates of an earlier shape in
    // it.
    s = Shape();
    if (!g)
        return false;
    // Collects the points of one part as a flat x, y list. A missing collection gives an empty
    // list, and a point whose coordinates can't be read is left out.
    auto addPoints = [&](IOruPointCollection* pc) {
        std::vector<double> xy;
        if (!pc)
            return xy;
        for (long i = 0; i < pc->getCount(); ++i) {
            double x, y;
            if (pc->getXY(i, &x, &y))
                xy.insert(xy.end(), {x, y});
        }
        return xy;
    };
    // The geometry is asked for each interface in turn and the first that answers decides the
    // kind. A geometry that answers to none of the four is reported as false.
    if (TOruRef<IOruPolygon> poly = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON)) {
        s.kind = ovinGeometryPolygon;
        TOruRef<IOruRingCollection> rings(poly->getRings());
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            TOruRef<IOruPointCollection> pc(ring ? ring->getPoints() : nullptr);
            // A ring that can't be read still adds an empty part, so the parts keep the numbering
            // of the source rings; ringPolygon later passes over such a part.
            s.parts.push_back(addPoints(pc.get()));
        }
    } else if (TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE)) {
        s.kind = ovinGeometryPolyline;
        TOruRef<IOruPathCollection> paths(line->getPaths());
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            TOruRef<IOruPath> path(paths->getPath(i));
            TOruRef<IOruPointCollection> pc(path ? path->getPoints() : nullptr);
            s.parts.push_back(addPoints(pc.get()));
        }
    } else if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT)) {
        TOruRef<IOruPointCollection> pc(mp->getPoints());
        std::vector<double> xy = addPoints(pc.get());
        // A multipoint with one point, that is two numbers, is treated as a single point, so a
        // caller sees the point kind for it.
        s.kind = xy.size() == 2 ? ovinGeometryPoint : ovinGeometryMultipoint;
        s.parts.push_back(xy);
    } else if (TOruRef<IOruPoint> pt = oruQuery<IOruPoint>(g, ORU_IID_POINT)) {
        s.kind = ovinGeometryPoint;
        s.parts.push_back({pt->getX(), pt->getY()});
    } else {
        return false;
    }
    s.empty = s.parts.empty() || s.parts[0].empty();
    return true;
}

// ---------------------------------------------------------------- rows and cursors

class Row : public IFeature, public IRowSubtypes, public WincomObject {
  public:
    WINCOM_UNKNOWN(IFeature)
    void* findInterface(REFIID iid) override {
        // What a row answers to depends on its content: it is a feature only while it carries a
        // shape, and has subtypes only when its layer names a subtype field.
        if (iid == IID_IRow)
            return static_cast<IRow*>(this);
        if (iid == IID_IFeature && hasShape)
            return static_cast<IFeature*>(this);
        if (iid == IID_IRowSubtypes && layer && !layer->subtypeField.empty())
            return static_cast<IRowSubtypes*>(this);
        return nullptr;
    }
    HRESULT get_Table(ITable** out) override { return putRef(out, table.get()); }
    // The value of the subtype field, when the row carries it.
    HRESULT get_SubtypeCode(long* code) override {
        if (!code)
            return E_POINTER;
        *code = 0;
        // The subtype field is found by name among the fields that were fetched, so a query whose
        // subfields leave it out ends in S_FALSE with code 0.
        for (size_t i = 0; layer && i < fields.size(); ++i) {
            CComBSTR name;
            fields[i]->get_Name(&name);
            if (!sameText(utf8(name), layer->subtypeField))
                continue;
            // These are the two numeric forms toVariant produces. A null or a text value gives no
            // code and ends in S_FALSE.
            if (values[i].vt == VT_I4)
                *code = values[i].lVal;
            else if (values[i].vt == VT_R8)
                *code = int32_t(values[i].dblVal);
            else
                return S_FALSE;
            return S_OK;
        }
        return S_FALSE;
    }
    // Stays -1 when the query brought no row id as a VT_I4 value, so callers should test for id >=
    // 0, as selectIds does.
    HRESULT get_OID(long* id) override {
        if (!id)
            return E_POINTER;
        *id = oid;
        return S_OK;
    }
    HRESULT get_FieldCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(fields.size());
        return S_OK;
    }
    HRESULT get_Field(long index, IField** field) override {
        if (!field)
            return E_POINTER;
        *field = nullptr;
        if (index < 0 || size_t(index) >= fields.size())
            return E_INVALIDARG;
        return putRef(field, fields[size_t(index)].get());
    }
    HRESULT get_Value(long index, VARIANT* value) override {
        if (!value)
            return E_POINTER;
        if (index < 0 || size_t(index) >= values.size())
            return E_INVALIDARG;
        // The caller gets a copy with its own string or object reference. VariantCopy clears the
        // destination before it writes, so the caller must pass an initialised VARIANT.
        return VariantCopy(value, &values[size_t(index)]);
    }
    HRESULT get_Shape(IGeometry** shapeOut) override {
        if (!shapeOut)
            return E_POINTER;
        *shapeOut = hasShape ? makeGeometry(shape, reference) : nullptr;
        return S_OK;
    }
    // The values own their strings and geometries, and the vector wouldn't free these by itself.
    ~Row() override {
        for (VARIANT& v : values)
            VariantClear(&v);
    }

    long oid = -1;
    // Runs parallel to values: entry i of one describes entry i of the other, so anything that
    // adds to one must add to the other.
    std::vector<CComPtr<IField>> fields;
    std::vector<VARIANT> values;
    bool hasShape = false;
    Shape shape;
    CComPtr<ISpatialReference> reference;
    // Holds the layer object that ran the search, which in turn holds the document; that keeps the
    // bare layer pointer below usable. Both stay null for rows of a query run without
    // LayerObject::Search.
    CComPtr<ITable> table;
    const DocLayer* layer = nullptr;
};

// Converts a system value to a VARIANT the caller then owns. The target is initialised without
// being cleared, so it must not hold a string or object already. A missing value object leaves
// VT_EMPTY, while a value that is present but empty becomes VT_NULL.
void toVariant(const COruVariant* v, VARIANT& out) {
    VariantInit(&out);
    if (!v)
        return;
    switch (v->type()) {
    case ORU_VT_EMPTY:
        out.vt = VT_NULL;
        break;
    case ORU_VT_SHORT:
    case ORU_VT_LONG:
    case ORU_VT_BOOLEAN:
        out.vt = VT_I4;
        out.lVal = int32_t(long(*v));
        break;
    // A 64-bit integer doesn't fit VT_I4 and goes out as a double, which is exact for whole
    // numbers up to 2^53 = 9007199254740992.
    case ORU_VT_LONGLONG:
    case ORU_VT_FLOAT:
    case ORU_VT_DOUBLE:
        out.vt = VT_R8;
        out.dblVal = double(*v);
        break;
    default: {
        // Every type not named above goes out as its text, in whatever form the string conversion
        // gives it.
        COruUString text = *v;
        out.vt = VT_BSTR;
        out.bstrVal = bstr(text.toUTF8());
    }
    }
}

// Walks the rows of the data source and does the part of the filtering the source doesn't:
// runQuery fills in the source cursor, filter geometry and envelopes, and next() builds a Row for
// each source row and drops those that fail. Rows are fetched one at a time, on demand.
class Cursor : public ICursor, public IFeatureCursor, public WincomObject {
  public:
    WINCOM_UNKNOWN(ICursor)
    void* findInterface(REFIID iid) override {
        if (iid == IID_ICursor)
            return static_cast<ICursor*>(this);
        if (iid == IID_IFeatureCursor)
            return static_cast<IFeatureCursor*>(this);
        return nullptr;
    }
    ~Cursor() override {
        // The filter geometry belongs to this cursor's own GEOS context. The body of the
        // destructor runs before the members are destroyed, so the geometry goes while the context
        // is still there.
        if (filterGeometry)
            GEOSGeom_destroy_r(geos.h, filterGeometry);
        if (cursor)
            cursor->release();
    }
    HRESULT NextRow(IRow** row) override {
        if (!row)
            return E_POINTER;
        *row = nullptr;
        // The reference a new Row starts with passes to the caller. S_FALSE marks the end; since
        // that counts as success, loops have to compare with S_OK.
        Row* r = next();
        if (!r)
            return S_FALSE;
        *row = static_cast<IRow*>(r);
        return S_OK;
    }
    HRESULT NextFeature(IFeature** feature) override {
        if (!feature)
            return E_POINTER;
        *feature = nullptr;
        // Hands the row out as a feature without asking findInterface, so a row without a shape is
        // returned as well, and its get_Shape answers with null.
        Row* r = next();
        if (!r)
            return S_FALSE;
        *feature = static_cast<IFeature*>(r);
        return S_OK;
    }

    Row* next() {
        // A limit of zero or less means no limit. Rows dropped by the filter don't count: with a
        // limit of 2, the call after the second kept row returns null without reading the source
        // again. A null source cursor, as runQuery leaves for an empty filter, ends at once.
        while (cursor && (maxRecords <= 0 || served < maxRecords)) {
            TOruRef<IOruRow> row(cursor->next());
            if (!row)
                return nullptr;
            auto* r = new Row;
            r->reference = reference;
            r->table = table;
            r->layer = layer;
            bool keep = true;
            for (int i = 0; i < row->getFieldCount(); ++i) {
                TOruRef<IOruField> f(row->getField(i));
                if (!f)
                    continue;
                if (f->getType() == IOruField::TYPE_SHAPE)
                    continue; // the shape comes with the feature below
                VARIANT v;
                TOruRef<COruVariant> value(row->getValue(i));
                toVariant(value.get(), v);
                // The id is remembered on the row and also stays in the list as an ordinary field
                // below.
                if (f->getType() == IOruField::TYPE_ROWID && v.vt == VT_I4)
                    r->oid = v.lVal;
                r->fields.emplace_back();
                // Attach takes over the reference the new field comes with, so it isn't counted
                // twice. The field and its value are added together to keep the two lists
                // parallel.
                r->fields.back().Attach(makeField(f.get(), layer));
                r->values.push_back(v);
            }
            // Rows from a source that yields plain rows skip this block: they are not tested by
            // geometry and get no shape field.
            if (auto* feature = dynamic_cast<IOruFeature*>(row.get())) {
                TOruRef<IOruFeatureGeometry> g(feature->getGeometry());
                if (g && shapeOfOru(g.get(), r->shape)) {
                    r->hasShape = true;
                    if (filterGeometry) {
                        GEOSGeometry* mine = toGeos(geos.h, r->shape);
                        // GEOSIntersects_r answers 1 for yes, 0 for no and 2 for an error.
                        // Comparing with 1 makes an error count as no match, where a plain truth
                        // test would keep the row.
                        keep = mine && GEOSIntersects_r(geos.h, mine, filterGeometry) == 1;
                        if (mine)
                            GEOSGeom_destroy_r(geos.h, mine);
                    }
                    double x0, y0, x1, y1;
                    r->shape.bounds(x0, y0, x1, y1);
                    // The row must meet every envelope, since the definition and the filter may
                    // each have added one. Touching counts: a feature from x = 0 to 10 meets an
                    // envelope from 10 to 20, as 0 <= 20 and 10 <= 10.
                    for (const auto& e : envelopes)
                        keep = keep && x0 <= e[2] && e[0] <= x1 && y0 <= e[3] && e[1] <= y1;
                } else if (filterGeometry || !envelopes.empty()) {
                    // Without a readable geometry a spatial condition can't be met, so the row is
                    // dropped; with no spatial condition it is kept.
                    keep = false;
                }
                // The shape may have been fetched for the tests alone. It is removed only after
                // them, and the row then no longer answers as a feature.
                if (!wantShape) {
                    r->hasShape = false;
                    r->shape = Shape();
                }
                // A row fetched with its shape carries the shape field last,
                // as in the layer's field list: the geometry, or null for a
                // row without one.
                if (wantShape) {
                    VARIANT v;
                    VariantInit(&v);
                    v.vt = VT_NULL;
                    if (r->hasShape) {
                        v.vt = VT_UNKNOWN;
                        // The value owns this geometry, and the destructor of Row releases it
                        // through VariantClear.
                        v.punkVal = makeGeometry(r->shape, reference);
                    }
                    r->fields.emplace_back();
                    r->fields.back().Attach(makeShapeField());
                    r->values.push_back(v);
                }
            }
            if (!keep) {
                // Gives up the one reference to the rejected row, which frees it together with the
                // values already stored.
                r->Release();
                continue;
            }
            ++served;
            return r;
        }
        return nullptr;
    }

    Geos geos;
    CComPtr<ITable> table;
    const DocLayer* layer = nullptr;
    // An owned reference, released by the destructor. Null means the query selects nothing.
    IOruCursor* cursor = nullptr;
    // Owned, and made in the context of geos above. Null means there is no geometry test, not that
    // nothing matches.
    GEOSGeometry* filterGeometry = nullptr;
    // Envelopes of filters whose relation is envelope intersection.
    std::vector<std::array<double, 4>> envelopes;
    CComPtr<ISpatialReference> reference;
    // What the caller asked for; the shape can still be fetched from the source when a filter
    // needs it.
    bool wantShape = true;
    long maxRecords = 0;
    // Counts the rows handed out, not the rows read from the source.
    long served = 0;
};

// Runs a filter on a feature layer: the where clause and subfields by the
// data source (which projects into the output reference), the geometry by
// GEOS on the projected features.
HRESULT runQuery(DocFrame* frame, DocLayer* layer, IQueryFilter* filter, long maxRecords,
                 ICursor** out) {
    *out = nullptr;
    // Layers without feature data, such as images, have nothing to query.
    if (!layer->layer)
        return E_INVALIDARG;
    FilterParts parts;
    // A null filter is allowed and leaves the parts empty, which selects every row the definition
    // lets through. A filter that can't be read is an error, so it never turns into an
    // unrestricted query by accident.
    if (filter && !filterParts(filter, parts))
        return E_INVALIDARG;
    // The definition narrows every query.
    FilterParts definition;
    bool hasDefinition = layer->definition && selectionFilter(layer->definition, definition);
    std::string where = parts.where;
    // The brackets keep each clause whole, because AND binds tighter than OR. A definition A = 1
    // OR B = 2 with the filter C = 3 becomes (A = 1 OR B = 2) AND (C = 3); without them the row A
    // = 1, C = 5 would pass.
    if (hasDefinition && !definition.where.empty())
        where = where.empty() ? definition.where : "(" + definition.where + ") AND (" + where + ")";
    std::string subFields = parts.subFields;
    if (subFields.empty() || subFields == "*")
        subFields = "#ALL#";
    // Two questions are kept apart: whether the caller sees the shape, and whether it must be
    // fetched. Subfields NAME with a spatial filter give wantShape false and needShape true; the
    // source is asked for NAME, #SHAPE# and #ID#, and the cursor drops the shape after testing it.
    bool wantShape = subFields == "#ALL#" || subFields.find("#SHAPE#") != std::string::npos;
    bool needShape = wantShape || parts.spatial || (hasDefinition && definition.spatial);
    if (needShape && subFields != "#ALL#" && subFields.find("#SHAPE#") == std::string::npos)
        subFields += ",#SHAPE#";
    // The id is requested even if the caller left it out, so that the rows can answer get_OID.
    if (subFields != "#ALL#" && subFields.find("#ID#") == std::string::npos)
        subFields += ",#ID#";

    TOruRef<IOruFeatureClass> fc(layer->layer->getOruFeatureClass());
    if (!fc)
        return fail(E_FAIL, "The layer's data cannot be read.");
    // The data sources read field lists separated by blanks.
    std::replace(subFields.begin(), subFields.end(), ',', ' ');
    COruUString usub, uwhere;
    usub.setUTF8String(subFields.c_str(), int(subFields.size()));
    uwhere.setUTF8String(where.c_str(), int(where.size()));
    TOruRef<COruSpatialQueryImpl> query(new COruSpatialQueryImpl(usub, uwhere, COruUString()));
    // The filter's own output reference comes before the frame's. Results and filter geometries
    // are both brought into this system, since the tests in Cursor::next compare plain
    // coordinates.
    ISpatialReference* output =
        parts.outputReference ? parts.outputReference.get() : frame->reference.get();
    if (SpatialReference* r = asReference(output); r && r->coordSys())
        query->setFeatureCoordSys(r->coordSys());
    // Made before the filters are read, because their geometries have to be created in this
    // cursor's GEOS context. From here on a failing path must release it.
    auto* cursor = new Cursor;
    cursor->reference = output;
    cursor->wantShape = wantShape;
    cursor->maxRecords = maxRecords;
    // Adds one filter's spatial condition to the cursor. Relation 2 is stored as an envelope and
    // any other relation as a geometry tested for intersection. True means the condition was added
    // or there was none; false means it can't select anything, which the caller turns into an
    // empty result.
    auto addFilter = [&](FilterParts& p) {
        if (!p.spatial)
            return true;
        // A geometry that names no reference is taken to be in the output system already, so it
        // isn't projected.
        ISpatialReference* from = p.geometryReference ? p.geometryReference.get() : output;
        auto projected = [&](Shape g, Shape& out) {
            out = g;
            if (from == output || !output)
                return true;
            CComPtr<IGeometry> geometry;
            // Project changes the geometry in place, so it works on one made for this purpose, and
            // the coordinates are read back from it afterwards. The stored filter parts stay as
            // they were.
            geometry.Attach(makeGeometry(g, from));
            if (!geometry || FAILED(geometry->Project(output)))
                return false;
            return shapeOf(geometry, out);
        };
        Shape g;
        if (p.geometry.kind == ovinGeometryBag) {
            // A bag: the union of its members (their envelope for the
            // envelope relation).
            GEOSGeometry* all = nullptr;
            double e[4] = {0, 0, 0, 0};
            bool any = false;
            for (const Shape& member : p.members) {
                Shape m;
                if (!projected(member, m))
                    return false;
                double x0, y0, x1, y1;
                m.bounds(x0, y0, x1, y1);
                // A member without parts has no extent, and its bounds would distort the common
                // envelope. Envelopes are let through, as they hold their limits outside parts.
                if (m.kind != ovinGeometryEnvelope && m.parts.empty())
                    continue;
                // The first member sets the envelope and later ones widen it. Members (0, 0, 2, 2)
                // and (5, 1, 9, 3) give (0, 0, 9, 3), which also covers the gap from x = 2 to 5,
                // so a feature lying in that gap is kept.
                e[0] = any ? std::min(e[0], x0) : x0, e[1] = any ? std::min(e[1], y0) : y0;
                e[2] = any ? std::max(e[2], x1) : x1, e[3] = any ? std::max(e[3], y1) : y1;
                any = true;
                // For the envelope relation the limits are enough, which saves the costly unions.
                if (p.relation == 2)
                    continue;
                GEOSGeometry* one = toGeos(cursor->geos.h, m);
                if (!one)
                    continue;
                if (!all) {
                    all = one;
                } else {
                    // The union is a new geometry and leaves its operands alone, so both are
                    // destroyed here.
                    GEOSGeometry* both = GEOSUnion_r(cursor->geos.h, all, one);
                    GEOSGeom_destroy_r(cursor->geos.h, all);
                    GEOSGeom_destroy_r(cursor->geos.h, one);
                    all = both;
                }
            }
            // A bag with no usable member selects nothing, rather than leaving the query without a
            // condition.
            if (!any)
                return false;
            if (p.relation == 2) {
                cursor->envelopes.push_back({e[0], e[1], e[2], e[3]});
                return true;
            }
            if (!all)
                return false;
            // A geometry is already there when the definition added one. Features are then tested
            // against the area the two share; if they don't overlap, that area is an empty
            // geometry, which intersects nothing.
            if (cursor->filterGeometry) {
                GEOSGeometry* both =
                    GEOSIntersection_r(cursor->geos.h, cursor->filterGeometry, all);
                GEOSGeom_destroy_r(cursor->geos.h, cursor->filterGeometry);
                GEOSGeom_destroy_r(cursor->geos.h, all);
                cursor->filterGeometry = both;
            } else {
                cursor->filterGeometry = all;
            }
            return cursor->filterGeometry != nullptr;
        }
        if (!projected(p.geometry, g))
            return false;
        if (p.relation == 2) {
            // The bounds of a geometry without parts say nothing, so the filter counts as empty
            // and selects no rows.
            if (g.kind != ovinGeometryEnvelope && g.parts.empty())
                return false;
            std::array<double, 4> e;
            g.bounds(e[0], e[1], e[2], e[3]);
            cursor->envelopes.push_back(e);
            return true;
        }
        GEOSGeometry* mine = toGeos(cursor->geos.h, g);
        if (!mine)
            return false;
        // Same as for a bag: the two geometries are replaced by their common area, and the cursor
        // owns just the result.
        if (cursor->filterGeometry) {
            GEOSGeometry* both = GEOSIntersection_r(cursor->geos.h, cursor->filterGeometry, mine);
            GEOSGeom_destroy_r(cursor->geos.h, cursor->filterGeometry);
            GEOSGeom_destroy_r(cursor->geos.h, mine);
            cursor->filterGeometry = both;
        } else {
            cursor->filterGeometry = mine;
        }
        return cursor->filterGeometry != nullptr;
    };
    // The definition goes in first and the filter second, so a filter geometry narrows the
    // definition's. If either can't match, the query still succeeds, with a cursor that ends at
    // its first call; the data source isn't asked at all.
    if ((hasDefinition && !addFilter(definition)) || !addFilter(parts)) {
        // A filter geometry that is empty selects nothing.
        cursor->cursor = nullptr;
        *out = cursor;
        return S_OK;
    }
    // The cursor keeps the reference it gets here and releases it in its destructor, so the
    // failing paths below need only release the cursor itself.
    cursor->cursor = fc->search(query.get());
    if (!cursor->cursor) {
        cursor->Release();
        return fail(E_FAIL, "The layer's data source refused the query.");
    }
    // A source can hand back a cursor for a query it couldn't run. The message has to be read
    // before the release, which also gives up the source cursor that holds it.
    if (!cursor->cursor->isValid()) {
        COruUString message;
        cursor->cursor->getError(message);
        cursor->Release();
        std::string text = "The query cannot run: " + message.toUTF8();
        return fail(E_FAIL, text.c_str());
    }
    *out = cursor;
    return S_OK;
}

// ---------------------------------------------------------------- selections and record sets

class SelectionSet : public ISelectionSet, public WincomObject {
  public:
    WINCOM_UNKNOWN(ISelectionSet)
    void* findInterface(REFIID iid) override {
        return iid == IID_ISelectionSet ? static_cast<ISelectionSet*>(this) : nullptr;
    }
    HRESULT get_Count(long* count) override {
        if (!count)
            return E_POINTER;
        *count = this->count;
        return S_OK;
    }
    // The filter as it was read at the time of Select. selectionFilter copies it out again when
    // the set serves as a layer's definition.
    FilterParts parts;
    long count = 0;
};

// Keeps a table and a filter and runs nothing until get_Cursor, so each call there starts a new
// query over the data as it is then. SetSourceTable has to come first; without a table get_Cursor
// answers E_UNEXPECTED.
class RecordSet : public IRecordSet, public IRecordSetInit, public WincomObject {
  public:
    WINCOM_UNKNOWN(IRecordSet)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IRecordSet)
            return static_cast<IRecordSet*>(this);
        if (iid == IID_IRecordSetInit)
            return static_cast<IRecordSetInit*>(this);
        return nullptr;
    }
    HRESULT SetSourceTable(ITable* table, IQueryFilter* filter) override {
        if (!table)
            return E_INVALIDARG;
        m_table = table;
        m_filter = filter;
        return S_OK;
    }
    HRESULT put_MaxRecordCount(long count) override {
        m_max = count;
        return S_OK;
    }
    HRESULT get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) override;

  private:
    CComPtr<ITable> m_table;
    CComPtr<IQueryFilter> m_filter;
    long m_max = 0;
};

// ---------------------------------------------------------------- layers

// A raster file read by GDAL: its bands, system, grid and pixels.
class RasterReader {
  public:
    ~RasterReader() {
        if (m_raster)
            GDALClose(m_raster);
    }
    // Returns the reader to its unopened state. The failure mark and the reference belong to the
    // former file, so both are cleared; otherwise a new path would fail without a try or report
    // the wrong system.
    void setPath(const std::string& path) {
        if (m_raster)
            GDALClose(m_raster);
        m_raster = nullptr;
        m_failed = false;
        m_reference.Release();
        m_path = path;
    }
    // Opens the file on first use; the methods below each call it, so no separate opening step is
    // needed. A failure is remembered, and a missing file isn't tried again at every call until
    // setPath is used.
    bool open() {
        if (m_raster)
            return true;
        if (m_path.empty() || m_failed)
            return false;
        GDALAllRegister();
        m_raster = GDALOpen(m_path.c_str(), GA_ReadOnly);
        if (!m_raster) {
            m_failed = true;
            return false;
        }
        // A raster without a system still opens; its reference then stays null.
        const char* wkt = GDALGetProjectionRef(m_raster);
        if (wkt && *wkt) {
            // The data set's own system, in the form the library reads.
            OGRSpatialReferenceH srs = OSRNewSpatialReference(wkt);
            char* text = nullptr;
            if (srs) {
                // The conversion changes srs in place, so it has to come before the export to
                // text.
                OSRMorphToESRI(srs);
                OSRExportToWkt(srs, &text);
            }
            auto* ref = new SpatialReference;
            // The new object starts with one reference, which either passes to m_reference or is
            // given up at once when the text can't be read.
            if (text && ref->setText(text))
                m_reference.Attach(ref);
            else
                ref->Release();
            // The text was allocated by GDAL and must go back through its own free function, which
            // accepts null.
            CPLFree(text);
            if (srs)
                OSRDestroySpatialReference(srs);
        }
        return true;
    }
    HRESULT bandCount(long* count) {
        if (!count)
            return E_POINTER;
        if (!open())
            return E_FAIL;
        *count = GDALGetRasterCount(m_raster);
        return S_OK;
    }
    HRESULT bandName(long band, BSTR* name) {
        if (!open())
            return E_FAIL;
        // Bands count from 0 here and from 1 in GDAL, hence the + 1 in the calls. Band 0 without a
        // description is named Band_1.
        if (band < 0 || band >= GDALGetRasterCount(m_raster))
            return E_INVALIDARG;
        const char* d = GDALGetDescription(GDALGetRasterBand(m_raster, int(band) + 1));
        std::string n = d && *d ? d : "Band_" + std::to_string(band + 1);
        return putBstr(name, n);
    }
    HRESULT reference(ISpatialReference** reference) {
        if (!reference)
            return E_POINTER;
        *reference = nullptr;
        if (!open())
            return E_FAIL;
        return putRef(reference, m_reference.get());
    }
    HRESULT grid(long* width, long* height, IEnvelope** extent) {
        if (!width || !height || !extent)
            return E_POINTER;
        *extent = nullptr;
        if (!open())
            return E_FAIL;
        double t[6];
        // A raster without a geotransform has no extent to report, so the call fails even though
        // the file is open.
        if (GDALGetGeoTransform(m_raster, t) != CE_None)
            return E_FAIL;
        *width = GDALGetRasterXSize(m_raster);
        *height = GDALGetRasterYSize(m_raster);
        Shape s;
        s.kind = ovinGeometryEnvelope;
        // t[0] and t[3] are the outer corner of the first pixel, t[1] and t[5] the pixel's width
        // and height. The height is mostly negative, as rows run downwards: t[3] = 500, t[5] = -10
        // and 20 rows give y1 = 300, and min and max then sort this into ymin 300 and ymax 500.
        double x1 = t[0] + t[1] * double(*width), y1 = t[3] + t[5] * double(*height);
        s.xmin = std::min(t[0], x1);
        s.xmax = std::max(t[0], x1);
        s.ymin = std::min(t[3], y1);
        s.ymax = std::max(t[3], y1);
        s.empty = false;
        IGeometry* g = makeGeometry(s, m_reference);
        // The caller gets its own reference to the envelope interface; the one the geometry was
        // made with is given up on the next line.
        g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(extent));
        g->Release();
        return S_OK;
    }
    HRESULT pixel(long band, double column, double row, VARIANT* value) {
        if (!value)
            return E_POINTER;
        if (!open())
            return E_FAIL;
        if (band < 0 || band >= GDALGetRasterCount(m_raster))
            return E_INVALIDARG;
        long w = GDALGetRasterXSize(m_raster), h = GDALGetRasterYSize(m_raster);
        // Column and row are fractional positions in the grid, counted from 0. Column 2.9 lies in
        // pixel 2; in a raster 100 wide 99.9 is the last pixel and 100 is outside.
        long c = long(std::floor(column)), r = long(std::floor(row));
        // The negated form is also true for NaN, which a plain column < 0 would let through.
        if (!(column >= 0) || !(row >= 0) || c >= w || r >= h)
            return fail(E_INVALIDARG, "The point lies outside the raster.");
        double v = 0;
        // Reads a window of one pixel into one double, whatever the band's type; GDAL converts the
        // value.
        if (GDALRasterIO(GDALGetRasterBand(m_raster, int(band) + 1), GF_Read, int(c), int(r), 1, 1,
                         &v, 1, 1, GDT_Float64, 0, 0) != CE_None)
            return fail(E_FAIL, "The raster cannot be read.");
        // Frees what the caller's VARIANT held, so it must come in initialised. This happens only
        // once the read has succeeded; a failed call leaves the old value in place.
        VariantClear(value);
        GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(m_raster, int(band) + 1));
        // The double was only the carrier. The band's type decides the form of the answer, so
        // bands of whole numbers aren't shown as floating point.
        if (type == GDT_Float32 || type == GDT_Float64) {
            value->vt = VT_R8;
            value->dblVal = v;
        } else {
            value->vt = VT_I4;
            value->lVal = int32_t(v);
        }
        return S_OK;
    }

  private:
    std::string m_path;
    GDALDatasetH m_raster = nullptr;
    bool m_failed = false;
    CComPtr<ISpatialReference> m_reference;
};

// The raster layer's operations over a reader `m_reader` of the class.
#define VEL_RASTER_LAYER                                                                           \
    HRESULT get_BandCount(long* count) override {                                                  \
        return m_reader.bandCount(count);                                                          \
    }                                                                                              \
    HRESULT get_BandName(long band, BSTR* name) override {                                         \
        return m_reader.bandName(band, name);                                                      \
    }                                                                                              \
    HRESULT get_SpatialReference(ISpatialReference** reference) override {                         \
        return m_reader.reference(reference);                                                      \
    }                                                                                              \
    HRESULT QueryGrid(long* width, long* height, IEnvelope** extent) override {                    \
        return m_reader.grid(width, height, extent);                                               \
    }                                                                                              \
    HRESULT ReadPixel(long band, double column, double row, VARIANT* value) override {             \
        return m_reader.pixel(band, column, row, value);                                           \
    }

// A catalog item's raster.
class CatalogRaster : public IRaster, public WincomObject {
  public:
    // Holds nothing but the path and opens no file. CreateFromRaster reads the path through
    // get_Path and does the opening.
    explicit CatalogRaster(std::string path) : m_path(std::move(path)) {}
    WINCOM_UNKNOWN(IRaster)
    void* findInterface(REFIID iid) override {
        return iid == IID_IRaster ? static_cast<IRaster*>(this) : nullptr;
    }
    HRESULT get_Path(BSTR* path) override { return putBstr(path, m_path); }

  private:
    std::string m_path;
};

// A layer's visibility and scale limits, answered.
HRESULT putFlag(VARIANT_BOOL* out, bool value) {
    if (!out)
        return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT putLimits(double* lower, double* upper, double lowerValue, double upperValue) {
    if (!lower || !upper)
        return E_POINTER;
    *lower = lowerValue;
    *upper = upperValue;
    return S_OK;
}

// A raster layer the caller makes over a raster (CLSID_RasterLayer).
class RasterLayerObject : public IRasterLayer, public IRasterLayerInit, public WincomObject {
  public:
    WINCOM_UNKNOWN(IRasterLayer)
    void* findInterface(REFIID iid) override {
        // Both requests get the same pointer, since ILayer is reached through IRasterLayer.
        if (iid == IID_ILayer || iid == IID_IRasterLayer)
            return static_cast<IRasterLayer*>(this);
        if (iid == IID_IRasterLayerInit)
            return static_cast<IRasterLayerInit*>(this);
        return nullptr;
    }
    HRESULT CreateFromRaster(IRaster* raster) override {
        CComBSTR path;
        if (!raster || FAILED(raster->get_Path(&path)))
            return E_INVALIDARG;
        m_name = utf8(path);
        // The reader needs the full path, so it is set before the name is cut to its last part:
        // /data/dem.tif is opened, and the layer is called dem.tif.
        m_reader.setPath(m_name);
        if (size_t slash = m_name.find_last_of('/'); slash != std::string::npos)
            m_name = m_name.substr(slash + 1);
        // Opens at once, though the reader would do so later by itself, so that the caller learns
        // of an unreadable raster here.
        return m_reader.open() ? S_OK : fail(E_FAIL, "The raster cannot be opened.");
    }
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_name); }
    // Visible at every scale.
    HRESULT get_Visible(VARIANT_BOOL* visible) override { return putFlag(visible, true); }
    HRESULT get_ScaleLimits(double* lower, double* upper) override {
        return putLimits(lower, upper, 0, 0);
    }
    HRESULT get_Valid(VARIANT_BOOL* valid) override {
        if (!valid)
            return E_POINTER;
        *valid = m_reader.open() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    VEL_RASTER_LAYER

  private:
    std::string m_name;
    RasterReader m_reader;
};

// One object serves feature, raster and catalog layers alike, and is its own table and feature
// class. Definition, renderer and transparency are kept in the DocLayer, not here, so a change
// made through one object is seen by any other over the same DocLayer.
class LayerObject : public IFeatureLayer,
                    public IFeatureLayer2,
                    public ILayerFields,
                    public IGeoFeatureLayer,
                    public ILayerEffects,
                    public IFeatureLayerDefinitionAdmin,
                    public ITable,
                    public IFeatureClass,
                    public IRasterLayer,
                    public IRasterCatalogLayer,
                    public ISubtypes,
                    public WincomObject {
  public:
    LayerObject(std::shared_ptr<Document> doc, DocFrame* frame, DocLayer* layer, long max)
        : m_doc(std::move(doc)), m_frame(frame), m_layer(layer), m_max(max) {
        // A catalog has no single file. Its reader keeps an empty path, so the raster methods fail
        // instead of opening something.
        if (!m_layer->catalog)
            m_reader.setPath(m_layer->rasterPath);
    }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // The many interface bases make a bare cast of this ambiguous, so one of them is named.
        return wincomQuery(iid, object, static_cast<IFeatureLayer*>(this));
    }
    ULONG AddRef() override { return wincomAddRef(); }
    ULONG Release() override { return wincomRelease(); }
    void* findInterface(REFIID iid) override {
        // The interfaces offered follow the layer's kind, so a client can find out what a layer is
        // by asking for them. All the methods exist on the object in any case; this function alone
        // decides which can be reached.
        bool feature = m_layer->layer != nullptr;
        bool raster = m_layer->type == "image" && !m_layer->catalog;
        if (iid == IID_ILayer)
            return static_cast<IFeatureLayer*>(this);
        if (iid == IID_ILayerEffects)
            return static_cast<ILayerEffects*>(this);
        if (raster && iid == IID_IRasterLayer)
            return static_cast<IRasterLayer*>(this);
        if (m_layer->catalog && iid == IID_IRasterCatalogLayer)
            return static_cast<IRasterCatalogLayer*>(this);
        // From here on the interfaces need feature data; image layers and layers without a data
        // source stop here.
        if (!feature)
            return nullptr;
        if (iid == IID_IFeatureLayer)
            return static_cast<IFeatureLayer*>(this);
        if (iid == IID_IFeatureLayer2)
            return static_cast<IFeatureLayer2*>(this);
        if (iid == IID_ILayerFields)
            return static_cast<ILayerFields*>(this);
        if (iid == IID_IGeoFeatureLayer)
            return static_cast<IGeoFeatureLayer*>(this);
        if (iid == IID_IFeatureLayerDefinitionAdmin)
            return static_cast<IFeatureLayerDefinitionAdmin*>(this);
        if (iid == IID_ITable)
            return static_cast<ITable*>(this);
        if (iid == IID_ISubtypes)
            return static_cast<ISubtypes*>(this);
        if (iid == IID_IFeatureClass)
            return static_cast<IFeatureClass*>(this);
        return nullptr;
    }

    // ILayer (both bases share these)
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_layer->name); }
    HRESULT get_Valid(VARIANT_BOOL* valid) override {
        if (!valid)
            return E_POINTER;
        // A feature layer is valid once it has its data source. An image layer is judged by its
        // file, which this call may open for the first time, while a catalog is valid without
        // looking at its items.
        bool ok = m_layer->layer != nullptr || m_layer->type == "acetate";
        if (m_layer->type == "image")
            ok = m_layer->catalog || m_reader.open();
        *valid = ok ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Visible(VARIANT_BOOL* visible) override {
        return putFlag(visible, m_layer->visible);
    }
    // The zoomed-in limit is the lower one.
    HRESULT get_ScaleLimits(double* lower, double* upper) override {
        // A layer shown between 1:50000 and 1:1000 has minScale 50000 and maxScale 1000, so the
        // answer is lower 1000 and upper 50000.
        return putLimits(lower, upper, m_layer->maxScale, m_layer->minScale);
    }
    // IFeatureLayer
    HRESULT get_FeatureClass(IFeatureClass** fc) override {
        return putRef(fc, static_cast<IFeatureClass*>(this));
    }
    // IFeatureLayer2 / IFeatureClass
    HRESULT get_ShapeType(long* type) override {
        if (!type)
            return E_POINTER;
        *type = layerShapeType(*m_layer);
        return S_OK;
    }
    // This name and #ID# below are the tokens runQuery looks for in a filter's subfields, so the
    // spellings must stay the same in both places.
    HRESULT get_ShapeFieldName(BSTR* name) override { return putBstr(name, "#SHAPE#"); }
    HRESULT get_OIDFieldName(BSTR* name) override { return putBstr(name, "#ID#"); }
    // Runs no query; it only stores the filter's parts, which take effect when the set is made the
    // layer's definition. A null filter gives a set without conditions.
    HRESULT Select(IQueryFilter* filter, long, long, IUnknown*,
                   ISelectionSet** selection) override {
        if (!selection)
            return E_POINTER;
        *selection = nullptr;
        auto* s = new SelectionSet;
        if (filter && !filterParts(filter, s->parts)) {
            s->Release();
            return E_INVALIDARG;
        }
        *selection = s;
        return S_OK;
    }
    // ILayerFields
    HRESULT get_FieldCount(long* count) override {
        if (!count)
            return E_POINTER;
        // The list is built on first need, so each method that reads m_fields must call fields()
        // before it.
        fields();
        *count = long(m_fields.size());
        return S_OK;
    }
    HRESULT get_Field(long index, IField** field) override {
        if (!field)
            return E_POINTER;
        *field = nullptr;
        fields();
        if (index < 0 || size_t(index) >= m_fields.size())
            return E_INVALIDARG;
        return putRef(field, m_fields[size_t(index)].get());
    }
    HRESULT FindField(BSTR name, long* index) override {
        if (!index)
            return E_POINTER;
        *index = -1;
        fields();
        std::string wanted = utf8(name);
        for (size_t i = 0; i < m_fields.size(); ++i) {
            CComBSTR n;
            m_fields[i]->get_Name(&n);
            if (sameText(utf8(n), wanted)) {
                *index = long(i);
                return S_OK;
            }
        }
        // Not found is S_FALSE with index -1. S_FALSE passes a SUCCEEDED test, so callers have to
        // compare with S_OK before they use the index.
        return S_FALSE;
    }
    HRESULT get_FieldInfo(long index, IFieldInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        fields();
        if (index < 0 || size_t(index) >= m_fields.size())
            return E_INVALIDARG;
        return m_fields[size_t(index)]->QueryInterface(IID_IFieldInfo,
                                                       reinterpret_cast<void**>(info));
    }
    // IGeoFeatureLayer
    HRESULT get_Renderer(IFeatureRenderer** renderer) override {
        if (!renderer)
            return E_POINTER;
        // The document's renderer is turned into an object on the first request and then kept in
        // the layer, so later callers get the same object along with any changes made to it.
        if (!m_layer->renderer)
            m_layer->renderer.Attach(makeRenderer(m_layer->documentRenderer));
        return putRef(renderer, m_layer->renderer.get());
    }
    HRESULT putref_Renderer(IFeatureRenderer* renderer) override {
        if (!renderer)
            return E_INVALIDARG;
        m_layer->renderer = renderer;
        return S_OK;
    }
    // ILayerEffects
    HRESULT get_SupportsTransparency(VARIANT_BOOL* s) override {
        if (!s)
            return E_POINTER;
        *s = m_layer->layer ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Transparency(short* t) override {
        if (!t)
            return E_POINTER;
        *t = m_layer->transparency;
        return S_OK;
    }
    HRESULT put_Transparency(short t) override {
        // Transparency is a percentage; values outside 0 to 100 are refused and the old one stays.
        if (t < 0 || t > 100)
            return E_INVALIDARG;
        m_layer->transparency = t;
        return S_OK;
    }
    // IFeatureLayerDefinitionAdmin
    HRESULT putref_DefinitionSelection(ISelectionSet* selection) override {
        // Null removes the definition. Queries heed a set made by Select here; for an object of
        // another class selectionFilter returns false and runQuery adds no condition.
        m_layer->definition = selection;
        return S_OK;
    }
    // ITable
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override {
        if (!cursor)
            return E_POINTER;
        HRESULT hr = runQuery(m_frame, m_layer, filter, m_max, cursor);
        // Done before the cursor reaches the caller, so every row it builds carries both values.
        // The table reference keeps this object, and with it the document, alive as long as a
        // cursor or row is in use. After a failed query the pointer is null and the cast gives
        // null.
        if (auto* c = dynamic_cast<Cursor*>(*cursor)) {
            c->table = static_cast<ITable*>(this);
            c->layer = m_layer;
        }
        return hr;
    }
    // ISubtypes
    HRESULT get_HasSubtype(VARIANT_BOOL* has) override {
        if (!has)
            return E_POINTER;
        *has = m_layer->subtypeField.empty() ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_SubtypeFieldName(BSTR* name) override {
        return putBstr(name, m_layer->subtypeField);
    }
    HRESULT get_SubtypeFieldIndex(long* index) override {
        if (!index)
            return E_POINTER;
        *index = -1;
        // A layer without subtypes answers -1 with S_FALSE, just as FindField does for a field it
        // can't find.
        if (m_layer->subtypeField.empty())
            return S_FALSE;
        CComBSTR name(m_layer->subtypeField.c_str());
        return FindField(name, index);
    }
    HRESULT get_SubtypeCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_layer->subtypes.size());
        return S_OK;
    }
    HRESULT get_Subtype(long index, long* code, BSTR* name) override {
        if (!code || index < 0 || size_t(index) >= m_layer->subtypes.size())
            return E_INVALIDARG;
        *code = m_layer->subtypes[size_t(index)].first;
        return putBstr(name, m_layer->subtypes[size_t(index)].second);
    }
    HRESULT get_Domain(long subtypeCode, BSTR fieldName, IUnknown** domain) override {
        if (!domain)
            return E_POINTER;
        long index = -1;
        // The type used when the layer has no field of that name. If FindField succeeds it has
        // also filled m_fields, so the index can be used on it directly.
        long type = ovinFieldTypeString;
        if (FindField(fieldName, &index) == S_OK)
            m_fields[size_t(index)]->get_Type(&type);
        *domain = domainOf(m_layer, utf8(fieldName), type, &subtypeCode);
        return *domain ? S_OK : S_FALSE;
    }
    // IRasterLayer
    VEL_RASTER_LAYER
    // IRasterCatalogLayer
    HRESULT get_ItemCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_layer->items.size());
        return S_OK;
    }
    HRESULT get_ItemName(long index, BSTR* name) override {
        if (index < 0 || size_t(index) >= m_layer->items.size())
            return E_INVALIDARG;
        return putBstr(name, m_layer->items[size_t(index)].name);
    }
    HRESULT get_ItemFootprint(long index, IGeometry** footprint) override {
        if (!footprint)
            return E_POINTER;
        *footprint = nullptr;
        if (index < 0 || size_t(index) >= m_layer->items.size())
            return E_INVALIDARG;
        *footprint = makeGeometry(m_layer->items[size_t(index)].footprint, nullptr);
        return *footprint ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_ItemRaster(long index, IRaster** raster) override {
        if (!raster)
            return E_POINTER;
        *raster = nullptr;
        if (index < 0 || size_t(index) >= m_layer->items.size())
            return E_INVALIDARG;
        *raster = new CatalogRaster(m_layer->items[size_t(index)].path);
        return S_OK;
    }

  private:
    void fields() {
        // An empty list counts as not yet built, so a layer that yields no fields is asked again
        // each time.
        if (m_fields.empty())
            layerFieldList(*m_layer, m_fields);
    }

    // Held so that the document outlives this object; the frame and layer below are bare pointers
    // and aren't kept alive by themselves.
    std::shared_ptr<Document> m_doc;
    DocFrame* m_frame;
    DocLayer* m_layer;
    long m_max;
    std::vector<CComPtr<IField>> m_fields;
    RasterReader m_reader;
};

HRESULT RecordSet::get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) {
    if (!cursor)
        return E_POINTER;
    *cursor = nullptr;
    if (!m_table)
        return E_UNEXPECTED;
    // Accepts only tables made here as layer objects; another ITable is refused, even if it could
    // run a search of its own.
    auto* layer = dynamic_cast<LayerObject*>(m_table.get());
    if (!layer)
        return E_INVALIDARG;
    return m_table->Search(m_filter, recycling, cursor);
}

IUnknown* makeRasterLayer() {
    // The cast picks one base as the way to IUnknown, because the class has it from more than one
    // interface.
    return static_cast<IRasterLayer*>(new RasterLayerObject);
}

IUnknown* makeRecordSet() {
    return static_cast<IRecordSet*>(new RecordSet);
}

} // namespace

ILayer* newLayerObject(const std::shared_ptr<Document>& doc, DocFrame* frame, DocLayer* layer,
                       long maxRecords) {
    // ILayer is a base of both IFeatureLayer and IRasterLayer, so the path through IFeatureLayer
    // is spelled out, the same one findInterface uses. The caller receives the object's first
    // reference.
    return static_cast<IFeatureLayer*>(new LayerObject(doc, frame, layer, maxRecords));
}

bool selectionFilter(ISelectionSet* selection, FilterParts& parts) {
    // The cast gives null for a null selection as well as for a foreign object, so both end in
    // false with parts untouched.
    auto* s = dynamic_cast<SelectionSet*>(selection);
    if (!s)
        return false;
    parts = s->parts;
    return true;
}

// Runs the filter within the layer's definition and gathers the ids of the rows. It also stores
// the combined filter with the set, so that the same selection can be run again later, as
// bufferOfSelection does.
HRESULT selectIds(DocFrame* frame, DocLayer* layer, IQueryFilter* filter, IFIDSet** ids) {
    if (!ids)
        return E_POINTER;
    *ids = nullptr;
    CComPtr<IFIDSet> set;
    AfCreateInstance(CLSID_FIDSet, nullptr, CLSCTX_ALL, IID_IFIDSet,
                     reinterpret_cast<void**>(&set));
    if (!set)
        return E_OUTOFMEMORY;
    // Only the ids are read.
    CComPtr<IClone> clone;
    CComPtr<IQueryFilter> own;
    // The filter belongs to the caller, so the change of subfields is made on a clone. If there is
    // no filter, or it can't be cloned, the query below runs with what was passed.
    if (filter && SUCCEEDED(filter->QueryInterface(IID_IClone, reinterpret_cast<void**>(&clone)))) {
        CComPtr<IClone> copy;
        clone->Clone(&copy);
        if (copy)
            copy->QueryInterface(IID_IQueryFilter, reinterpret_cast<void**>(&own));
    }
    if (own) {
        CComBSTR ids("#ID#");
        own->put_SubFields(ids);
    }
    CComPtr<ICursor> cursor;
    // The 0 lifts the record limit: a selection must hold every matching id, not just the first
    // batch.
    HRESULT hr = runQuery(frame, layer, own ? own.get() : filter, 0, &cursor);
    if (FAILED(hr))
        return hr;
    CComPtr<IRow> row;
    while (cursor->NextRow(&row) == S_OK) {
        long id = -1;
        row->get_OID(&id);
        // A row without an id reports -1 and can't be part of an id set.
        if (id >= 0)
            set->Add(id);
        // The pointer must be empty before NextRow writes to it again, or the reference to the
        // former row would be lost.
        row.Release();
    }
    // What the set was selected by: the filter within the layer's definition.
    FilterParts parts;
    if (filter)
        filterParts(filter, parts);
    FilterParts definition;
    if (layer->definition && selectionFilter(layer->definition, definition)) {
        // Joined in the same way as in runQuery, with the brackets that keep an OR inside its own
        // clause.
        if (!definition.where.empty())
            parts.where = parts.where.empty()
                              ? definition.where
                              : "(" + definition.where + ") AND (" + parts.where + ")";
        if (!parts.spatial && definition.spatial) {
            parts.spatial = true;
            parts.geometry = definition.geometry;
            parts.geometryReference = definition.geometryReference;
        }
    }
    attachFilter(set, parts);
    *ids = set.Detach();
    return S_OK;
}

HRESULT MapServer::QueryFeatureIDs(BSTR mapName, long layerId, IQueryFilter* filter,
                                   IFIDSet** ids) {
    DocFrame* f = frame(mapName);
    // The id is the layer's position in the frame, counted from 0, so it is checked against the
    // number of layers before use.
    if (!f || layerId < 0 || size_t(layerId) >= f->layers.size())
        return fail(E_INVALIDARG, "The map has no layer of that id.");
    if (!f->layers[size_t(layerId)].layer)
        return fail(E_INVALIDARG, "The layer is not a feature layer.");
    return selectIds(f, &f->layers[size_t(layerId)], filter, ids);
}

// Buffers the features of an id set by running the filter stored with the set again, not by
// looking up the ids one by one. Their shapes are gathered first and buffered together, so
// overlapping buffers come out as one area. A set with no stored filter gives false.
bool bufferOfSelection(DocFrame* frame, DocLayer* layer, IFIDSet* ids, double distance,
                       Shape& out) {
    FilterParts parts;
    if (!filterOfIds(ids, parts))
        return false;
    CComPtr<ISpatialFilter> filter;
    AfCreateInstance(CLSID_SpatialFilter, nullptr, CLSCTX_ALL, IID_ISpatialFilter,
                     reinterpret_cast<void**>(&filter));
    if (!filter)
        return false;
    // The shape has to be named here: without it the rows wouldn't answer as features, and there
    // would be nothing to buffer.
    CComBSTR where(parts.where.c_str()), fields("#ID#,#SHAPE#");
    filter->put_WhereClause(where);
    filter->put_SubFields(fields);
    if (parts.spatial) {
        CComPtr<IGeometry> g;
        g.Attach(makeGeometry(parts.geometry, parts.geometryReference));
        filter->putref_Geometry(g);
    }
    CComPtr<ICursor> cursor;
    // The definition is already part of the selecting filter.
    CComPtr<ISelectionSet> kept = layer->definition;
    // Left in place, the definition would be applied a second time. The pointer kept above holds
    // it meanwhile, and it is put back before the result is checked, so a failed query can't leave
    // the layer without its definition.
    layer->definition.Release();
    HRESULT hr = runQuery(frame, layer, filter, 0, &cursor);
    layer->definition = kept;
    if (FAILED(hr))
        return false;
    std::vector<Shape> shapes;
    CComPtr<IRow> row;
    while (cursor->NextRow(&row) == S_OK) {
        CComPtr<IFeature> f;
        row->QueryInterface(IID_IFeature, reinterpret_cast<void**>(&f));
        CComPtr<IGeometry> g;
        // Rows without a usable shape are passed over. If none has one, bufferShapes gets an empty
        // list and the result is an empty polygon, not a failure.
        if (f)
            f->get_Shape(&g);
        Shape s;
        if (g && shapeOf(g, s))
            shapes.push_back(s);
        row.Release();
    }
    return bufferShapes(shapes, distance, out);
}

// Makes the two classes available by their class ids; it has to run before a client asks for an
// object of either.
void registerDataClasses() {
    WincomRegisterClass(CLSID_RecordSet, makeRecordSet);
    WincomRegisterClass(CLSID_RasterLayer, makeRasterLayer);
}

} // namespace vel
