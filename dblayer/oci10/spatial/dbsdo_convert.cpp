// Shapefile buffers to SDO_GEOMETRY records (dbsdo_convert.h).

#include "dbsdo_convert.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dbsdo_convert_int.h"
#include "dbspatialtype_arc.h"

using namespace sdoconv;

namespace {

// The presence of Z, measures and IDs in a buffer's type word.
struct Presence {
    bool z = false, m = false, ids = false, curves = false;
};

// Each property comes from a flag bit or from an older type code that implies it, so 0x80000033
// (51 with the top bit) has Z by flag and 15 has Z and M by code. The codes are compared with the
// whole word and so match only when no flag is set. IDs and curves have no code of their own, just
// a bit.
Presence presenceOf(uint32_t tw) {
    Presence p;
    p.z = (tw & 0x80000000u) != 0 || tw == 9 || tw == 11 || tw == 18 || tw == 20 || tw == 10 ||
          tw == 13 || tw == 15 || tw == 19;
    p.m = (tw & 0x40000000u) != 0 || tw == 11 || tw == 21 || tw == 18 || tw == 28 || tw == 13 ||
          tw == 15 || tw == 23 || tw == 25;
    p.ids = (tw & 0x10000000u) != 0;
    p.curves = (tw & 0x20000000u) != 0;
    return p;
}

bool isPolygonType(uint32_t tw) {
    return (tw & 0xff) == 51 || tw == 5 || tw == 15 || tw == 19 || tw == 25;
}
bool isPolylineType(uint32_t tw) {
    return (tw & 0xff) == 50 || tw == 3 || tw == 10 || tw == 13 || tw == 23;
}

// How a vertex's ordinates are laid out: 2, 3 or 4 values, and which one
// the third is in three dimensions.
struct Layout {
    // dims must equal 2 plus one for z and one for m: putVertex pushes by the two flags while
    // gtype is built from dims, and a reader steps through the ordinates by gtype / 1000.
    int dims = 2;
    bool z = false, m = false; // the record carries them
};

// The dimensions of an export: four when the shape has Z and measures or
// both are wanted, three when anything is had or wanted (the shape's
// measure before its Z, a wanted measure only when Z is not wanted too).
Layout exportLayout(const Presence& shape, int wantZ, int wantM) {
    Layout l;
    // A shape with Z alone and a wanted measure stays at three dimensions with Z, and the wanted
    // measure is dropped. A shape with neither, where both are wanted, gets four, its missing
    // values written as 0.
    if ((shape.z && shape.m) || (wantZ && wantM)) {
        l.dims = 4;
        l.z = l.m = true;
    } else if (shape.z || shape.m || wantZ || wantM) {
        l.dims = 3;
        l.m = shape.m || (!shape.z && wantM);
        l.z = !l.m;
    }
    return l;
}

// Sets the flags only; the dimension count reaches the record through gtype, which the caller sets
// from the same Layout.
void setLayout(sdoGEOMETRY* g, const Layout& l) {
    g->hasZ = l.z ? 1 : 0;
    g->hasM = l.m ? 1 : 0;
}

// Z goes before the measure, and exactly l.dims values are pushed per vertex.
void putVertex(std::vector<double>& ords, const Layout& l, double x, double y, double z, double m) {
    ords.push_back(x);
    ords.push_back(y);
    if (l.z)
        ords.push_back(z);
    if (l.m)
        ords.push_back(m);
}

// Copies the array sizes into the counts. It has to run after the last push and before anything
// that goes by cElements or cOrdinates, as ExportToOptRec does.
void finish(sdoGEOMETRY* g) {
    g->cElements = static_cast<int32_t>(g->elements.size());
    g->element_capacity = g->cElements;
    g->cOrdinates = static_cast<int32_t>(g->ordinates.size());
    g->ordinate_capacity = g->cOrdinates;
}

// Three dimensions and kind 7 give 3007.
uint32_t withDims(int dims, uint32_t kind) {
    return static_cast<uint32_t>(dims) * 1000u + kind;
}

} // namespace

// Returns null when the record itself cannot be allocated. Growing its arrays can still throw
// bad_alloc, which is why the exporters fill them inside a try block.
sdoGEOMETRY_Ptr sdoGEOMETRY_Construct() {
    return sdoGEOMETRY_Ptr(new (std::nothrow) sdoGEOMETRY());
}

sdoTRIPLET sdoTRIPLET_Construct(int32_t offset, int32_t etype, int32_t interpretation) {
    sdoTRIPLET t;
    t.offset = offset;
    t.etype = etype;
    t.interpretation = interpretation;
    return t;
}

void sdoGEOMETRY_Clear(sdoGEOMETRY* geometry) {
    if (geometry)
        *geometry = sdoGEOMETRY();
}

// Looks at the wanted dimensions only, not at the buffer's content. The kind digit stays 0 and the
// arrays stay empty, so the zero counts of a new record already hold.
sdoGEOMETRY_Ptr ExportToNil(const uint8_t* buffer, int32_t length, int wantZ, int wantM) {
    if (!buffer || length < 4)
        return nullptr;
    sdoGEOMETRY_Ptr g = sdoGEOMETRY_Construct();
    if (!g)
        return nullptr;
    g->gtype = (wantZ && wantM) ? 4000 : (wantZ || wantM) ? 3000 : 2000;
    return g;
}

sdoGEOMETRY_Ptr ExportToSDOPoint(const uint8_t* buffer, int32_t length, int wantZ, int wantM) {
    const BufferView b{buffer, length};
    uint32_t tw = 0;
    if (!b.u32(0, &tw))
        return nullptr;
    const Presence p = presenceOf(tw);
    double x = 0, y = 0, z = 0, m = 0;
    int32_t id = 0;
    // The values are packed, and an absent one takes no room: with Z, measure and ID present, x is
    // at 4, y at 12, z at 20, m at 28 and the ID at 36; without Z the measure moves up to 20.
    size_t at = 4;
    if (!b.f64(at, &x) || !b.f64(at + 8, &y))
        return nullptr;
    at += 16;
    if (p.z && !b.f64(at, &z))
        return nullptr;
    at += p.z ? 8 : 0;
    if (p.m && !b.f64(at, &m))
        return nullptr;
    at += p.m ? 8 : 0;
    if (p.ids && !b.i32(at, &id))
        return nullptr;
    try {
        sdoGEOMETRY_Ptr g = sdoGEOMETRY_Construct();
        if (!g)
            return nullptr;
        const Layout l = exportLayout(p, wantZ, wantM);
        g->gtype = withDims(l.dims, 1);
        setLayout(g.get(), l);
        g->hasIDs = p.ids ? 1 : 0;
        // The point goes into the record twice, here in the scalar fields and below as a
        // one-vertex element. Its ID is kept in point_id alone; the ids array stays empty.
        g->point_x = x;
        g->point_y = y;
        g->point_z = z;
        g->point_m = m;
        g->point_id = id;
        g->elements.push_back(sdoTRIPLET_Construct(1, SDO_ETYPE_POINT, 1));
        putVertex(g->ordinates, l, x, y, z, m);
        finish(g.get());
        return g;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

sdoGEOMETRY_Ptr ExportToSDOMultipoint(const uint8_t* buffer, int32_t length, int, int) {
    const BufferView b{buffer, length};
    uint32_t tw = 0;
    int32_t n = 0;
    // A negative count is refused here because the size_t casts below would turn it into a huge
    // one.
    if (!b.u32(0, &tw) || !b.i32(36, &n) || n < 0)
        return nullptr;
    const Presence p = presenceOf(tw);
    // Sections follow each other, absent ones with length 0. Z and measures each open with 16
    // bytes of range before their values. Two points with everything present: Z section at 72,
    // measures at 104, IDs at 136, end at 144.
    const size_t pts = 40;
    const size_t zsec = pts + 16 * size_t(n);
    const size_t msec = zsec + (p.z ? 16 + 8 * size_t(n) : 0);
    const size_t idsec = msec + (p.m ? 16 + 8 * size_t(n) : 0);
    const size_t end = idsec + (p.ids ? 4 * size_t(n) : 0);
    // This one test covers every section, so the reads in the loops below do not check their
    // results.
    if (end > size_t(length))
        return nullptr;
    try {
        sdoGEOMETRY_Ptr g = sdoGEOMETRY_Construct();
        if (!g)
            return nullptr;
        // The shape's own dimensions, whatever the layer wants.
        Layout l;
        l.z = p.z;
        l.m = p.m;
        l.dims = 2 + (p.z ? 1 : 0) + (p.m ? 1 : 0);
        g->gtype = withDims(l.dims, 5);
        setLayout(g.get(), l);
        g->hasIDs = p.ids ? 1 : 0;
        // A single element holds the whole cluster, its interpretation being the number of points.
        g->elements.push_back(sdoTRIPLET_Construct(1, SDO_ETYPE_POINT, n));
        g->ordinates.reserve(size_t(n) * size_t(l.dims));
        for (int32_t i = 0; i < n; ++i) {
            double x = 0, y = 0, z = 0, m = 0;
            b.f64(pts + 16 * size_t(i), &x);
            b.f64(pts + 16 * size_t(i) + 8, &y);
            if (p.z)
                b.f64(zsec + 16 + 8 * size_t(i), &z);
            if (p.m)
                b.f64(msec + 16 + 8 * size_t(i), &m);
            putVertex(g->ordinates, l, x, y, z, m);
        }
        if (p.ids) {
            g->ids.resize(size_t(n));
            for (int32_t i = 0; i < n; ++i)
                b.i32(idsec + 4 * size_t(i), &g->ids[size_t(i)]);
        }
        finish(g.get());
        return g;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes each part as one simple element, or as a compound header followed by straight and arc
// sub-elements when arcs remain in it. Rings are classed as exterior or interior by the sign of
// their area in the buffer's vertex order; only when all parts are written is that order reversed
// for the database.
sdoGEOMETRY_Ptr ExportToSDOPoly(double tolerance, const uint8_t* buffer, int32_t length, int wantZ,
                                int wantM) {
    MultipartView v;
    if (!v.read(buffer, length))
        return nullptr;
    const Presence p = presenceOf(v.type_word);
    const bool polygon = isPolygonType(v.type_word);
    try {
        std::vector<ovinXY> xy(size_t(v.num_points));
        for (int32_t i = 0; i < v.num_points; ++i)
            xy[size_t(i)] = v.point(i);
        // Arcs within tolerance of their chords leave as straight segments.
        std::vector<uint8_t> curves;
        int32_t curveCount = 0;
        // Stripping works on a copy since the buffer is const. The block starts with a 4-byte
        // count, read back afterwards because stripping may lower it. If the call returns 0 the
        // count stays 0 and all parts leave as straight lines.
        if (p.curves && v.curve_bytes > 0) {
            curves.assign(buffer + v.curve_at, buffer + v.curve_at + v.curve_bytes);
            if (StripDegenerateArcs(tolerance, xy.data(), v.num_points, curves.data(),
                                    static_cast<int32_t>(curves.size())))
                std::memcpy(&curveCount, curves.data(), 4);
        }
        const uint8_t* records = curveCount > 0 ? curves.data() + 4 : nullptr;
        // A record starts with the index of the vertex where its segment begins. memcpy is used
        // because the bytes need not be aligned for an int32_t. Call it only for c below
        // curveCount, as records is null when there are no curves.
        const auto curveStart = [&](int32_t c) {
            int32_t start = 0;
            std::memcpy(&start, records + size_t(c) * OVIN_CURVE_RECORD_BYTES, 4);
            return start;
        };
        sdoGEOMETRY_Ptr g = sdoGEOMETRY_Construct();
        if (!g)
            return nullptr;
        const Layout l = exportLayout(p, wantZ, wantM);
        // The kind follows the number of parts, and holes count as parts: one ring gives 3, an
        // outer ring with a hole gives 7.
        const uint32_t kind = polygon ? (v.num_parts == 1 ? 3 : 7) : (v.num_parts == 1 ? 2 : 6);
        g->gtype = withDims(l.dims, kind);
        setLayout(g.get(), l);
        if (p.ids) {
            g->hasIDs = 1;
            g->ids.resize(size_t(v.num_points));
            for (int32_t i = 0; i < v.num_points; ++i)
                g->ids[size_t(i)] = v.id(i);
        }
        const auto vertex = [&](int32_t i) {
            putVertex(g->ordinates, l, xy[size_t(i)].x, xy[size_t(i)].y, p.z ? v.z(i) : 0.0,
                      p.m ? v.m(i) : 0.0);
        };
        // Offsets are 1-based, so this must be taken before the element's own ordinates are
        // pushed. After five vertices in three dimensions, 15 ordinates are in place and the next
        // element starts at 16.
        const auto offsetNow = [&] { return static_cast<int32_t>(g->ordinates.size()) + 1; };
        // A lower bound when arcs are present, as each adds one or three interior vertices.
        g->ordinates.reserve(size_t(v.num_points) * size_t(l.dims));
        // It runs on through all parts and never goes back, which relies on the records being in
        // ascending order of start vertex.
        int32_t nextCurve = 0; // index into the curve list
        for (int32_t part = 0; part < v.num_parts; ++part) {
            // The part covers vertices first up to, but not including, last.
            const int32_t first = v.part(part);
            const int32_t last = part + 1 < v.num_parts ? v.part(part + 1) : v.num_points;
            // A curve whose segment lies in no part bends nothing.
            while (nextCurve < curveCount && curveStart(nextCurve) < first)
                ++nextCurve;
            // The next curve start within the part, else none (the point
            // count).
            const auto curveAt = [&]() -> int32_t {
                // A segment needs both its ends in the part: with last = 5, a curve starting at 3
                // counts and one starting at 4 does not. The sum is 64-bit so that a start near
                // the int32_t limit cannot overflow. The point count serves as "none" because it
                // is above every vertex index, so the loop below sees a straight run to the end.
                return nextCurve < curveCount && int64_t(curveStart(nextCurve)) + 1 < last
                           ? curveStart(nextCurve)
                           : v.num_points;
            };
            if (curveAt() == v.num_points) {
                int32_t etype = SDO_ETYPE_LINESTRING;
                if (polygon)
                    etype = LinearRingArea(last - first, xy.data() + first) > 0
                                ? SDO_ETYPE_POLYGON_EXTERIOR
                                : SDO_ETYPE_POLYGON_INTERIOR;
                g->elements.push_back(sdoTRIPLET_Construct(offsetNow(), etype, 1));
                for (int32_t i = first; i < last; ++i)
                    vertex(i);
                continue;
            }
            int32_t etype = SDO_ETYPE_COMPOUND_LINESTRING;
            // The arcs have to enter the area: a circle made of two half arcs has a chord polygon
            // of zero area, which would tell nothing about its direction.
            if (polygon)
                etype =
                    GeneralRingArea(last - first, xy.data() + first, first, nextCurve, curveCount,
                                    records + size_t(nextCurve) * OVIN_CURVE_RECORD_BYTES) > 0
                        ? SDO_ETYPE_COMPOUND_POLYGON_EXTERIOR
                        : SDO_ETYPE_COMPOUND_POLYGON_INTERIOR;
            // Kept as an index, since later pushes may move the array. The interpretation is 0
            // until the sub-elements are counted at the end of the part.
            const size_t header = g->elements.size();
            g->elements.push_back(sdoTRIPLET_Construct(offsetNow(), etype, 0));
            int32_t cur = first;
            // Sub-elements do not repeat the shared vertex; each ends where the next one starts.
            // Five 2D vertices with an arc from 2 to 3 give a line at offset 1 (vertices 0, 1), an
            // arc at 5 (vertex 2 and its midpoint) and a line at 9 (vertices 3, 4), so the
            // header's interpretation becomes 3.
            while (cur < last - 1) {
                const int32_t c = curveAt();
                if (cur < c) {
                    // A straight run up to the next arc, or to the part's end.
                    g->elements.push_back(
                        sdoTRIPLET_Construct(offsetNow(), SDO_ETYPE_LINESTRING, 1));
                    const int32_t to = c < last ? c : last;
                    for (int32_t i = cur; i < to; ++i)
                        vertex(i);
                    cur = to;
                    continue;
                }
                // Arcs in a row share one sub-element.
                g->elements.push_back(sdoTRIPLET_Construct(offsetNow(), SDO_ETYPE_LINESTRING, 2));
                while (true) {
                    const int32_t to = cur + 1;
                    double fz = p.z ? v.z(cur) : 0.0, tz = p.z ? v.z(to) : 0.0;
                    double fm = p.m ? v.m(cur) : 0.0, tm = p.m ? v.m(to) : 0.0;
                    // Skips the start index; the body begins with the segment type.
                    const uint8_t* body = records + size_t(nextCurve) * OVIN_CURVE_RECORD_BYTES + 4;
                    const ovinArc arc =
                        ovinArc_Construct(0, xy[size_t(cur)].x, xy[size_t(cur)].y, xy[size_t(to)].x,
                                          xy[size_t(to)].y, &fz, &tz, &fm, &tm, &body);
                    ++nextCurve;
                    vertex(cur);
                    // Interior vertices take the mean of the ends' Z and M.
                    const double mz = (fz + tz) / 2, mm = (fm + tm) / 2;
                    // A closed arc starts and ends at the same point, so one midpoint would not
                    // fix its circle. Points at a quarter, half and three quarters turn it into
                    // two arcs that meet at the half.
                    if (ovinArc_IsClosed(&arc)) {
                        for (double f : {0.25, 0.5, 0.75}) {
                            const ovinXY q = ovinArc_GetPointAlong(&arc, f);
                            putVertex(g->ordinates, l, q.x, q.y, mz, mm);
                        }
                    } else {
                        putVertex(g->ordinates, l, arc.mid.x, arc.mid.y, mz, mm);
                    }
                    cur = to;
                    // The outer loop stops at the part's last vertex, so an arc that ends there
                    // has to write it here.
                    if (cur == last - 1) {
                        vertex(cur);
                        break;
                    }
                    // The sub-element goes on only if another arc starts at the very vertex where
                    // this one ended.
                    if (curveAt() != cur)
                        break;
                }
            }
            g->elements[header].interpretation =
                static_cast<int32_t>(g->elements.size() - header - 1);
        }
        finish(g.get());
        // Exterior and interior etypes are already set from the old order, so this turns the
        // vertices without changing the classes. It needs the counts that finish() has just set.
        if (polygon && sdoGEOMETRY_ReverseOrientation(g.get()) != 0)
            return nullptr;
        return g;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Takes vertices 0 and 2 of the ring as the lower and upper corners without testing the shape, so
// the caller must pass a rectangle that starts at its lower corner. The polygon is cleared only on
// success; on a null return it is left as it was.
sdoGEOMETRY_Ptr ExportToOptRec(sdoGEOMETRY* polygon, int* status) {
    if (!polygon)
        return nullptr;
    const int dims = static_cast<int>(polygon->gtype / 1000);
    // Three vertices' worth of ordinates is the least that makes vertex 2 readable.
    if (dims < 2 || dims > 4 || polygon->cOrdinates < 3 * dims ||
        size_t(polygon->cOrdinates) > polygon->ordinates.size())
        return nullptr;
    sdoGEOMETRY_Ptr r = sdoGEOMETRY_Construct();
    if (!r)
        return nullptr;
    try {
        r->gtype = polygon->gtype;
        r->srid = polygon->srid;
        r->hasM = polygon->hasM;
        r->hasZ = polygon->hasZ;
        r->hasIDs = polygon->hasIDs;
        r->point_x = polygon->point_x;
        r->point_y = polygon->point_y;
        r->point_z = polygon->point_z;
        r->point_m = polygon->point_m;
        r->point_id = polygon->point_id;
        // For a polygon element, interpretation 3 means a rectangle given by two opposite corners.
        r->elements.push_back(sdoTRIPLET_Construct(1, SDO_ETYPE_POLYGON_EXTERIOR, 3));
        double x1 = polygon->ordinates[0], y1 = polygon->ordinates[1];
        double x2 = polygon->ordinates[size_t(2 * dims)],
               y2 = polygon->ordinates[size_t(2 * dims + 1)];
        // A window that only touches a limit from beyond counts as outside: x from 180 to 190 with
        // y from 0 to 10 sets the status to -369. The record is built and returned all the same,
        // so callers have to look at the status.
        const bool outsideX = (x1 >= 180 && x2 > 180) || (x1 < -180 && x2 <= -180);
        const bool outsideY = (y1 < -90 && y2 < -90) || (y1 >= 90 && y2 > 90);
        const bool outside =
            (outsideX && y1 >= -90 && y2 <= 90) || (x1 >= -180 && x2 <= 180 && outsideY);
        if (status)
            *status = outside ? SDO_OUTSIDE_GEODETIC : 0;
        // Clamps to the limits, -200 becoming -180. The comparisons are negated so that a NaN,
        // which fails every comparison, is replaced by the limit too.
        if (!(x1 > -180))
            x1 = -180;
        if (!(y1 > -90))
            y1 = -90;
        if (!(x2 < 180))
            x2 = 180;
        if (!(y2 < 90))
            y2 = 90;
        // The pointer tells which value ends a corner. Further dimensions are filled with 0 there,
        // so in three dimensions the result is x1, y1, 0, x2, y2, 0.
        for (const double* c : {&x1, &y1, &x2, &y2}) {
            r->ordinates.push_back(*c);
            if (c == &y1 || c == &y2)
                for (int k = 2; k < dims; ++k)
                    r->ordinates.push_back(0.0);
        }
        finish(r.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    sdoGEOMETRY_Clear(polygon);
    return r;
}

sdoGEOMETRY_Ptr ExportToSDOGeometry(double tolerance, const uint8_t* buffer, int32_t length,
                                    int wantZ, int wantM, int optimizeRectangle, int* status) {
    const BufferView b{buffer, length};
    uint32_t tw = 0;
    if (!b.u32(0, &tw))
        return nullptr;
    // Only the low byte picks the path, so flag bits do not matter here; each exporter reads them
    // again from the buffer.
    switch (tw & 0xff) {
    case 0:
        return ExportToNil(buffer, length, wantZ, wantM);
    case 1:
    case 9:
    case 11:
    case 21:
    case 52:
        return ExportToSDOPoint(buffer, length, wantZ, wantM);
    case 3:
    case 10:
    case 13:
    case 23:
    case 50:
        return ExportToSDOPoly(tolerance, buffer, length, wantZ, wantM);
    case 5:
    case 15:
    case 19:
    case 25:
    case 51: {
        sdoGEOMETRY_Ptr g = ExportToSDOPoly(tolerance, buffer, length, wantZ, wantM);
        // status is not written unless this branch is taken, so a caller that reads it should set
        // it beforehand.
        if (g && optimizeRectangle)
            return ExportToOptRec(g.get(), status);
        return g;
    }
    case 8:
    case 18:
    case 20:
    case 28:
    case 53:
        return ExportToSDOMultipoint(buffer, length, wantZ, wantM);
    default:
        return nullptr;
    }
}

int CanExportToSDOGeometry(const uint8_t* buffer, int32_t length, int* notExportable) {
    int dummy = 0;
    int* out = notExportable ? notExportable : &dummy;
    *out = 0;
    const BufferView b{buffer, length};
    int32_t tw = 0;
    // Read as signed for the comparison with -999999; the bit tests below use the unsigned copy.
    if (!b.i32(0, &tw) || tw == -999999) {
        *out = 1;
        return 0;
    }
    const uint32_t word = static_cast<uint32_t>(tw);
    // Without curves there are no segments to examine, and the answer is given from the type word
    // alone.
    if ((!isPolygonType(word) && !isPolylineType(word)) || (word & 0x20000000u) == 0)
        return 1;
    MultipartView v;
    if (!v.read(buffer, length)) {
        *out = 1;
        return 0;
    }
    for (int32_t i = 0; i < v.curve_count; ++i) {
        int32_t segment = 0;
        // Past the 4-byte count and the record's own 4-byte start index lies the segment type. One
        // segment that is not of type 1 refuses the whole shape.
        b.i32(v.curve_at + 4 + size_t(i) * OVIN_CURVE_RECORD_BYTES + 4, &segment);
        if (segment != 1) {
            *out = 1;
            return 0;
        }
    }
    return 1;
}
