// SDO_GEOMETRY records to shapefile buffers, and ring orientation
// (dbsdo_convert.h).

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dbsdo_convert.h"
#include "dbsdo_convert_int.h"

namespace sdoconv {

// Turns an SDO_GEOMETRY record into a shapefile buffer: ImportFromSDOGeometry picks a writer by
// gtype, and that writer checks the record, finds which of z and m its vertices carry, works out
// the byte count, gets a large enough buffer through reserve and fills it front to back. Polygon
// records first pass through sdoGEOMETRY_ReverseOrientation, which changes the record itself.
// elementSpan is the bounds check that importPoly and the reversal share: it turns 1-based offsets
// into index ranges that end where the next element starts. Failures come back as
// SDO_INVALID_SHAPE or SDO_OUT_OF_MEMORY, success as 0.
bool elementSpan(const sdoGEOMETRY& g, int32_t i, int dims, size_t* start, size_t* end) {
    const auto boundary = [&](int32_t offset, size_t* at) {
        // cOrdinates + 1 is allowed: it marks an element that starts where the ordinates end. With
        // 2 dimensions and 10 ordinates, offsets 1, 3 and 11 pass, while 4 (inside a vertex) and
        // 13 fail.
        if (offset < 1 || offset > g.cOrdinates + 1 || (offset - 1) % dims != 0)
            return false;
        *at = size_t(offset - 1);
        return true;
    };
    if (i < 0 || i >= g.cElements || !boundary(g.elements[size_t(i)].offset, start))
        return false;
    // The next entry bounds this one even when it is a sub-element, so a compound header with the
    // same offset as its first sub-element gets an empty span.
    if (i + 1 < g.cElements) {
        if (!boundary(g.elements[size_t(i) + 1].offset, end))
            return false;
    } else {
        *end = size_t(g.cOrdinates);
    }
    return *start <= *end;
}

} // namespace sdoconv

using namespace sdoconv;

namespace {

// For these etypes importPoly reads interpretation as the number of sub-elements that follow, not
// as a kind of line.
bool isCompound(int32_t etype) {
    return etype == SDO_ETYPE_COMPOUND_LINESTRING || etype == SDO_ETYPE_COMPOUND_POLYGON ||
           etype == SDO_ETYPE_COMPOUND_POLYGON_EXTERIOR ||
           etype == SDO_ETYPE_COMPOUND_POLYGON_INTERIOR;
}

// The record's counts fit its arrays and its dimensions are 2 to 4.
bool wholeRecord(const sdoGEOMETRY& g, int* dims) {
    *dims = static_cast<int>(g.gtype / 1000);
    // The dimension range is tested before the modulo, so a gtype below 1000, which gives 0
    // dimensions, never reaches a division by zero.
    return *dims >= 2 && *dims <= 4 && g.cElements >= 0 && g.cOrdinates >= 0 &&
           size_t(g.cElements) <= g.elements.size() && size_t(g.cOrdinates) <= g.ordinates.size() &&
           g.cOrdinates % *dims == 0;
}

// Which values follow x and y in a vertex of the record.
struct Carried {
    // A carried z is read before m, so m sits at index 3 of a vertex that has both and at index 2
    // when it is alone.
    bool z = false, m = false;
};
// Expects dims as checked by wholeRecord; with 2 both flags stay false. For gtype 3302, 3302 / 100
// % 10 is 3, so the third value is m; for 3002 it is 0, so the third value is z unless the record
// flags m without z.
Carried carriedOf(const sdoGEOMETRY& g, int dims) {
    Carried c;
    if (dims == 4)
        c.z = c.m = true;
    else if (dims == 3)
        // The gtype's measure position, else the record's flags.
        (g.gtype / 100 % 10 == 3 || (g.hasM && !g.hasZ) ? c.m : c.z) = true;
    return c;
}

// The caller's buffer, grown (released and allocated anew) when it is too
// small for size bytes.
int reserve(int32_t* capacity, uint8_t** buffer, size_t size) {
    // Larger sizes would not survive the casts to int32_t here and in the callers. The buffer is
    // still untouched at this point.
    if (size > size_t(INT32_MAX))
        return SDO_INVALID_SHAPE;
    // A negative capacity counts as too small and leads to a new allocation.
    if (*buffer && *capacity >= 0 && size <= size_t(*capacity))
        return 0;
    // The old contents are lost and pointers into the old buffer go stale. Since free releases it,
    // a buffer passed in must come from malloc or be null.
    std::free(*buffer);
    *buffer = static_cast<uint8_t*>(std::malloc(size));
    // The caller is left with a null pointer and capacity 0, a consistent pair from which a later
    // call can allocate again.
    if (!*buffer) {
        *capacity = 0;
        return SDO_OUT_OF_MEMORY;
    }
    *capacity = static_cast<int32_t>(size);
    return 0;
}

// Writes at a moving position without any bounds check, so the target must already hold the full
// size. memcpy is used because doubles land on unaligned places, such as the first x at byte 4.
struct Writer {
    uint8_t* at;
    void i32(int32_t v) {
        std::memcpy(at, &v, 4);
        at += 4;
    }
    void u32(uint32_t v) {
        std::memcpy(at, &v, 4);
        at += 4;
    }
    void f64(double v) {
        std::memcpy(at, &v, 8);
        at += 8;
    }
    void section(const std::vector<double>& values) {
        double lo = 0, hi = 0;
        // An empty section gets the range 0 to 0; min_element on an empty vector would return
        // end(), which must not be dereferenced.
        if (!values.empty()) {
            lo = *std::min_element(values.begin(), values.end());
            hi = *std::max_element(values.begin(), values.end());
        }
        f64(lo);
        f64(hi);
        for (double v : values)
            f64(v);
    }
};

// Until the first point is added the box is all zeros, and that is what an empty shape writes.
struct Box {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool any = false;
    void add(double x, double y) {
        // The first point sets all four sides. Without this the initial zeros would take part:
        // points (5,5) and (7,6) would give xmin 0 instead of 5.
        if (!any) {
            xmin = xmax = x;
            ymin = ymax = y;
            any = true;
            return;
        }
        xmin = std::min(xmin, x);
        ymin = std::min(ymin, y);
        xmax = std::max(xmax, x);
        ymax = std::max(ymax, y);
    }
};

// A null shape is just the 4-byte type word 0, so its size is 4, not 0.
int importNil(int32_t* capacity, int32_t* size, int32_t* shapeType, uint8_t** buffer) {
    const int rc = reserve(capacity, buffer, 4);
    if (rc)
        return rc;
    Writer{*buffer}.u32(0);
    *size = 4;
    *shapeType = 0;
    return 0;
}

int importPoint(const sdoGEOMETRY& g, int32_t* capacity, int32_t* size, int32_t* shapeType,
                uint8_t** buffer) {
    int dims = 0;
    if (!wholeRecord(g, &dims))
        return SDO_INVALID_SHAPE;
    double x = g.point_x, y = g.point_y, z = g.point_z, m = g.point_m;
    Carried c;
    // Ordinates win over the point fields when there are some. As their count is a multiple of
    // dims, at least one whole vertex is present here.
    if (g.cOrdinates != 0) {
        c = carriedOf(g, dims);
        x = g.ordinates[0];
        y = g.ordinates[1];
        size_t at = 2;
        if (c.z)
            z = g.ordinates[at++];
        if (c.m)
            m = g.ordinates[at];
    } else {
        // Without ordinates the flags decide. A 3001 record with neither flag still carries z,
        // giving type 9 and 20 + 8 = 28 bytes.
        c.z = g.hasZ || (g.gtype == 3001 && !g.hasM) || dims == 4;
        c.m = g.hasM != 0;
    }
    uint32_t type = 0;
    // With ids the type is a general one, whose high bits tell which extras are present; without
    // ids each mix of z and m has its own number.
    if (g.hasIDs)
        type = 52u | 0x10000000u | (c.z ? 0x80000000u : 0) | (c.m ? 0x40000000u : 0);
    else
        type = c.z && c.m ? 11 : c.z ? 9 : c.m ? 21 : 1;
    // 20 is the type word (4) plus x and y (16). The terms must match the writes below one for
    // one.
    const size_t bytes = 20 + (c.z ? 8 : 0) + (c.m ? 8 : 0) + (g.hasIDs ? 4 : 0);
    const int rc = reserve(capacity, buffer, bytes);
    if (rc)
        return rc;
    Writer w{*buffer};
    w.u32(type);
    w.f64(x);
    w.f64(y);
    if (c.z)
        w.f64(z);
    if (c.m)
        w.f64(m);
    if (g.hasIDs)
        w.i32(g.point_id);
    *size = static_cast<int32_t>(bytes);
    *shapeType = static_cast<int32_t>(type);
    return 0;
}

int importMultipoint(const sdoGEOMETRY& g, int32_t* capacity, int32_t* size, int32_t* shapeType,
                     uint8_t** buffer) {
    int dims = 0;
    if (!wholeRecord(g, &dims))
        return SDO_INVALID_SHAPE;
    const Carried c = carriedOf(g, dims);
    const size_t n = size_t(g.cOrdinates / dims);
    // The id loop below indexes ids by vertex, so a shorter array is refused before anything is
    // written.
    if (g.hasIDs && g.ids.size() < n)
        return SDO_INVALID_SHAPE;
    uint32_t type = 0;
    if (g.hasIDs)
        type = 53u | 0x10000000u | (c.z ? 0x80000000u : 0) | (c.m ? 0x40000000u : 0);
    else
        type = c.z && c.m ? 18 : c.z ? 20 : c.m ? 28 : 8;
    // 40 is type (4), box (32) and count (4). A z or m section has its range (16) before its
    // values: two points with z take 40 + 32 + 32 = 104 bytes.
    const size_t bytes =
        40 + 16 * n + (c.z ? 16 + 8 * n : 0) + (c.m ? 16 + 8 * n : 0) + (g.hasIDs ? 4 * n : 0);
    try {
        std::vector<double> zs, ms;
        Box box;
        // The box and the z and m ranges stand ahead of values they depend on, so a first pass
        // gathers them before any writing. The vectors also grow before reserve, so running out of
        // memory here leaves the caller's buffer alone.
        for (size_t i = 0; i < n; ++i) {
            const double* v = &g.ordinates[i * size_t(dims)];
            box.add(v[0], v[1]);
            size_t at = 2;
            if (c.z)
                zs.push_back(v[at++]);
            if (c.m)
                ms.push_back(v[at]);
        }
        const int rc = reserve(capacity, buffer, bytes);
        if (rc)
            return rc;
        Writer w{*buffer};
        w.u32(type);
        w.f64(box.xmin);
        w.f64(box.ymin);
        w.f64(box.xmax);
        w.f64(box.ymax);
        w.i32(static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            w.f64(g.ordinates[i * size_t(dims)]);
            w.f64(g.ordinates[i * size_t(dims) + 1]);
        }
        if (c.z)
            w.section(zs);
        if (c.m)
            w.section(ms);
        if (g.hasIDs)
            for (size_t i = 0; i < n; ++i)
                w.i32(g.ids[i]);
    } catch (const std::bad_alloc&) {
        return SDO_OUT_OF_MEMORY;
    }
    *size = static_cast<int32_t>(bytes);
    *shapeType = static_cast<int32_t>(type);
    return 0;
}

// The points of a polyline or polygon as the import gathers them.
struct PolyParts {
    // Index of the first vertex of each part, counted in vertices and not in doubles.
    std::vector<int32_t> parts;
    std::vector<double> xy, z, m;
    Box box;
    Carried c;

    // z and m grow only when carried, which keeps each used section as long as the vertex count
    // that sizes the buffer.
    void vertex(double x, double y, double zv, double mv) {
        xy.push_back(x);
        xy.push_back(y);
        box.add(x, y);
        if (c.z)
            z.push_back(zv);
        if (c.m)
            m.push_back(mv);
    }
    int32_t count() const { return static_cast<int32_t>(xy.size() / 2); }

    // Arcs: their curve records (start point index, circular arc, a point
    // on the arc or the centre, bits) and their extents.
    std::vector<uint8_t> curves;
    int32_t curve_count = 0;
    // Call it right after vertex() has added the arc's start: the record points at vertex count()
    // - 1, and the box must already hold a real point before it is widened. The bulge of an arc
    // can reach beyond its vertices, so those alone would give too small a box.
    void arc(const ovinArc& a, int interiorPointArcs) {
        WKSEnvelope4 e{box.xmin, box.ymin, box.xmax, box.ymax, 0, 0, 0, 0};
        ovinArc_UpdateExtent(&a, &e, 0, 0);
        box.xmin = e.xmin;
        box.ymin = e.ymin;
        box.xmax = e.xmax;
        box.ymax = e.ymax;
        // The writes below take 4 + 4 + 8 + 8 + 4 = 28 bytes, which the record must be able to
        // hold.
        uint8_t rec[OVIN_CURVE_RECORD_BYTES];
        Writer w{rec};
        w.i32(count() - 1); // the arc's start vertex, just written
        w.i32(1);
        w.f64(interiorPointArcs ? a.mid.x : a.centre.x);
        w.f64(interiorPointArcs ? a.mid.y : a.centre.y);
        // The interior point bit tells a reader whether the two doubles before it are a point on
        // the arc or its centre, so it has to follow the same switch.
        w.i32((a.flags & (OVIN_ARC_CCW | OVIN_ARC_MINOR)) |
              (interiorPointArcs ? OVIN_ARC_INTERIOR_POINT : 0));
        curves.insert(curves.end(), rec, rec + sizeof rec);
        ++curve_count;
    }
};

void emitLineSequence(const sdoGEOMETRY& g, int dims, size_t start, size_t end, PolyParts* out) {
    // A span from elementSpan holds whole vertices; an empty one writes nothing.
    for (size_t at = start; at + size_t(dims) <= end; at += size_t(dims)) {
        const double* v = &g.ordinates[at];
        size_t k = 2;
        const double zv = out->c.z ? v[k++] : 0.0;
        const double mv = out->c.m ? v[k] : 0.0;
        out->vertex(v[0], v[1], zv, mv);
    }
}

ovinPoint vertexAt(const sdoGEOMETRY& g, size_t at, const Carried& c) {
    const double* v = &g.ordinates[at];
    size_t k = 2;
    ovinPoint p{v[0], v[1], 0, 0};
    if (c.z)
        p.z = v[k++];
    if (c.m)
        p.m = v[k];
    return p;
}

// Arcs three vertices at a time, consecutive ones sharing a vertex; the
// last arc's end is left to the next element when that shares it. false
// when the vertices do not make whole arcs.
bool emitArcSequence(const sdoGEOMETRY& g, int dims, size_t start, size_t end, bool shared,
                     int interiorPointArcs, PolyParts* out) {
    const size_t d = size_t(dims);
    const size_t inside = (end - start) / d;
    // Counts the next element's first vertex as the end of the last arc when it is shared and
    // exists. Four vertices inside plus one shared make 5, that is two arcs: 0-1-2 and 2-3-4.
    const size_t avail = inside + (shared && end + d <= size_t(g.cOrdinates) ? 1 : 0);
    // n arcs joined end to start need 2n + 1 vertices, so the count must be odd and at least 3.
    if (avail < 3 || (avail - 1) % 2 != 0)
        return false;
    size_t i = 0;
    for (; i + 2 < avail; i += 2) {
        const ovinPoint p1 = vertexAt(g, start + i * d, out->c);
        const ovinPoint p2 = vertexAt(g, start + (i + 1) * d, out->c);
        const ovinPoint p3 = vertexAt(g, start + (i + 2) * d, out->c);
        // Only the start goes out as a vertex; the middle point survives through the arc's curve
        // record, and the end is the start of the next arc or is written after the loop.
        out->vertex(p1.x, p1.y, p1.z, p1.m);
        out->arc(ovinArc_ConstructThreePoint(p1, p2, p3), interiorPointArcs);
    }
    // With 5 vertices inside, i stops at 4 and the last one is written here. With 4 inside and one
    // shared, i is also 4 but 4 + 1 is not 4, so the next element writes that vertex and it does
    // not appear twice.
    if (i + 1 == inside) {
        const ovinPoint last = vertexAt(g, start + i * d, out->c);
        out->vertex(last.x, last.y, last.z, last.m);
    }
    return true;
}

// The two corners become five clockwise points.
bool emitRectangleSequence(const sdoGEOMETRY& g, int dims, size_t start, size_t end,
                           PolyParts* out) {
    if (end - start < 2 * size_t(dims))
        return false;
    const double* a = &g.ordinates[start];
    const double* b = a + dims;
    size_t k = 2;
    const double z1 = out->c.z ? a[k] : 0.0, z2 = out->c.z ? b[k] : 0.0;
    if (out->c.z)
        ++k;
    const double m1 = out->c.m ? a[k] : 0.0, m2 = out->c.m ? b[k] : 0.0;
    // Corners (0,0) and (4,3) give (0,0), (0,3), (4,3), (4,0), (0,0). The points with the first
    // corner's x take its z and m, the other two those of the second corner.
    out->vertex(a[0], a[1], z1, m1);
    out->vertex(a[0], b[1], z1, m1);
    out->vertex(b[0], b[1], z2, m2);
    out->vertex(b[0], a[1], z2, m2);
    out->vertex(a[0], a[1], z1, m1);
    return true;
}

int importPoly(const sdoGEOMETRY& g, int interiorPointArcs, int32_t* capacity, int32_t* size,
               int32_t* shapeType, uint8_t** buffer) {
    int dims = 0;
    if (!wholeRecord(g, &dims))
        return SDO_INVALID_SHAPE;
    // The thousands digit is dropped but the measure position stays, so 3303 gives 303; that is
    // why each polygon kind is listed three times.
    const uint32_t kind = g.gtype % 1000;
    const bool polygon =
        kind == 3 || kind == 7 || kind == 303 || kind == 307 || kind == 403 || kind == 407;
    try {
        PolyParts out;
        out.c = carriedOf(g, dims);
        for (int32_t i = 0; i < g.cElements; ++i) {
            const sdoTRIPLET& e = g.elements[size_t(i)];
            size_t start = 0, end = 0;
            if (!elementSpan(g, i, dims, &start, &end))
                return SDO_INVALID_SHAPE;
            // Recorded before the element adds its vertices, so it is the index of the part's
            // first one. A compound element makes a single part, as its sub-elements add none.
            out.parts.push_back(out.count());
            if (e.etype == SDO_ETYPE_LINESTRING || e.etype == SDO_ETYPE_POLYGON ||
                e.etype == SDO_ETYPE_POLYGON_EXTERIOR || e.etype == SDO_ETYPE_POLYGON_INTERIOR) {
                if (e.interpretation == 1)
                    emitLineSequence(g, dims, start, end, &out);
                else if (e.interpretation == 3) {
                    if (!emitRectangleSequence(g, dims, start, end, &out))
                        return SDO_INVALID_SHAPE;
                } else if (e.interpretation == 2 || e.interpretation == 4) {
                    if (!emitArcSequence(g, dims, start, end, false, interiorPointArcs, &out))
                        return SDO_INVALID_SHAPE;
                }
            } else if (isCompound(e.etype)) {
                // The sub-elements share their boundary vertices: each
                // writes its own up to the next one's first.
                const int32_t subs = e.interpretation;
                // Keeps i + k inside the elements: at i = 0 with 4 elements, at most 3
                // sub-elements can follow.
                if (subs < 1 || subs > g.cElements - 1 - i)
                    return SDO_INVALID_SHAPE;
                for (int32_t k = 1; k <= subs; ++k) {
                    const sdoTRIPLET& s = g.elements[size_t(i + k)];
                    size_t ss = 0, se = 0;
                    if (!elementSpan(g, i + k, dims, &ss, &se) || ss < start)
                        return SDO_INVALID_SHAPE;
                    if (s.interpretation == 1)
                        emitLineSequence(g, dims, ss, se, &out);
                    else if (s.interpretation != 2 ||
                             !emitArcSequence(g, dims, ss, se, k < subs, interiorPointArcs, &out))
                        return SDO_INVALID_SHAPE; // no sub-element of a known kind
                }
                // Skips the sub-elements already written, which would otherwise come out again as
                // parts of their own.
                i += subs;
            }
        }
        // Measures held outside the ordinates are used only when there is at least one for every
        // written vertex; otherwise the shape goes out without m.
        const bool withM =
            out.c.m || (g.hasM && g.measures.size() >= size_t(out.count()) && out.count() > 0);
        if (!out.c.m && withM)
            out.m.assign(g.measures.begin(), g.measures.begin() + out.count());
        const bool withZ = out.c.z;
        const bool curved = out.curve_count > 0;
        uint32_t type = polygon ? (withZ && withM ? 15
                                   : withZ        ? 19
                                   : withM        ? 25
                                                  : 5)
                                : (withZ && withM ? 13
                                   : withZ        ? 10
                                   : withM        ? 23
                                                  : 3);
        // Curves exist only in the general types, so any arc replaces the plain number with 50 or
        // 51 plus flag bits.
        if (curved)
            type = (polygon ? 51u : 50u) | 0x20000000u | (withZ ? 0x80000000u : 0) |
                   (withM ? 0x40000000u : 0);
        const size_t np = size_t(out.count());
        // 44 is type (4), box (32) and the two counts (8). A 2D ring of five points in one part
        // takes 44 + 4 + 80 = 128 bytes. The sections follow in the order MultipartView::read
        // expects: parts, points, z, m, curves.
        const size_t bytes = 44 + 4 * out.parts.size() + 16 * np + (withZ ? 16 + 8 * np : 0) +
                             (withM ? 16 + 8 * np : 0) + (curved ? 4 + out.curves.size() : 0);
        const int rc = reserve(capacity, buffer, bytes);
        if (rc)
            return rc;
        Writer w{*buffer};
        w.u32(type);
        w.f64(out.box.xmin);
        w.f64(out.box.ymin);
        w.f64(out.box.xmax);
        w.f64(out.box.ymax);
        w.i32(static_cast<int32_t>(out.parts.size()));
        w.i32(static_cast<int32_t>(np));
        for (int32_t p : out.parts)
            w.i32(p);
        for (double v : out.xy)
            w.f64(v);
        if (withZ)
            w.section(out.z);
        if (withM)
            w.section(out.m);
        if (curved) {
            w.i32(out.curve_count);
            std::memcpy(w.at, out.curves.data(), out.curves.size());
        }
        *size = static_cast<int32_t>(bytes);
        *shapeType = static_cast<int32_t>(type);
        return 0;
    } catch (const std::bad_alloc&) {
        return SDO_OUT_OF_MEMORY;
    }
}

// Swaps whole vertices from both ends inward, keeping the values within each in order. With 2
// dimensions and the span 0 to 8, it swaps 0 with 6 and 2 with 4, then stops.
void reverseVertices(std::vector<double>& ords, size_t start, size_t end, int dims) {
    size_t a = start, b = end - size_t(dims);
    // For an empty span at 0, b has wrapped round to a huge number; the length test is what stops
    // the loop then.
    while (a < b && end - start >= 2 * size_t(dims)) {
        for (int k = 0; k < dims; ++k)
            std::swap(ords[a + size_t(k)], ords[b + size_t(k)]);
        a += size_t(dims);
        b -= size_t(dims);
    }
}

} // namespace

// Works in place, so a second call turns the rings back again. Elements other than exterior and
// interior rings are left alone.
int sdoGEOMETRY_ReverseOrientation(sdoGEOMETRY* geometry) {
    if (!geometry)
        return SDO_INVALID_SHAPE;
    sdoGEOMETRY& g = *geometry;
    int dims = 0;
    if (!wholeRecord(g, &dims))
        return SDO_INVALID_SHAPE;
    // Checked whole first, then changed: a broken record stays as it was.
    const auto walk = [&](bool apply) {
        for (int32_t i = 0; i < g.cElements; ++i) {
            const sdoTRIPLET& e = g.elements[size_t(i)];
            size_t start = 0, end = 0;
            if (!elementSpan(g, i, dims, &start, &end))
                return false;
            // Rectangles are skipped because their two corners do not state a direction;
            // emitRectangleSequence sets the order of the points.
            if ((e.etype == SDO_ETYPE_POLYGON_EXTERIOR || e.etype == SDO_ETYPE_POLYGON_INTERIOR) &&
                e.interpretation != 3) {
                if (apply)
                    reverseVertices(g.ordinates, start, end, dims);
            } else if (e.etype == SDO_ETYPE_COMPOUND_POLYGON_EXTERIOR ||
                       e.etype == SDO_ETYPE_COMPOUND_POLYGON_INTERIOR) {
                const int32_t subs = e.interpretation;
                if (subs < 1 || subs > g.cElements - 1 - i)
                    return false;
                // The ring runs to the element after its sub-elements.
                size_t ringEnd = size_t(g.cOrdinates);
                // Only the start of that element is wanted, as ringEnd; its own end goes into a
                // variable no longer needed. For the last ring the end of the ordinates stays.
                if (i + subs + 1 < g.cElements &&
                    !elementSpan(g, i + subs + 1, dims, &ringEnd, &end))
                    return false;
                // At least one vertex is needed, or ringEnd - dims below would fall before the
                // ring.
                if (ringEnd < start || ringEnd - start < size_t(dims))
                    return false;
                std::vector<int32_t> lengths;
                for (int32_t k = 1; k <= subs; ++k) {
                    size_t from = 0, to = 0;
                    if (!elementSpan(g, i + k, dims, &from, &to))
                        return false;
                    // Lengths run from a sub-element's first vertex to the one it shares with the
                    // next. The last has no successor, so its length stops at the ring's final
                    // vertex.
                    if (k == subs)
                        to = ringEnd - size_t(dims);
                    if (from < start || to < from)
                        return false;
                    lengths.push_back(static_cast<int32_t>(to - from));
                }
                if (apply) {
                    // Reversing the vertices also reverses the order of the sub-elements, so
                    // offsets are rebuilt from the lengths. In 2D, a line of 4 vertices at offset
                    // 1 and an arc of 3 at offset 7 have lengths 6 and 4; afterwards the arc is at
                    // 1 and the line at 1 + 4 = 5.
                    reverseVertices(g.ordinates, start, ringEnd, dims);
                    std::reverse(g.elements.begin() + i + 1, g.elements.begin() + i + 1 + subs);
                    std::reverse(lengths.begin(), lengths.end());
                    int32_t offset = static_cast<int32_t>(start) + 1;
                    for (int32_t k = 1; k <= subs; ++k) {
                        g.elements[size_t(i + k)].offset = offset;
                        offset += lengths[size_t(k - 1)];
                    }
                }
                i += subs;
            }
        }
        return true;
    };
    try {
        if (!walk(false))
            return SDO_INVALID_SHAPE;
        // The result can be dropped: ring starts and ends keep their offsets, so what passed the
        // first time passes again.
        walk(true);
    } catch (const std::bad_alloc&) {
        return SDO_OUT_OF_MEMORY;
    }
    return 0;
}

// Returns 1 when no element has one of the four etypes tested, so a record without elements also
// gives 1; null gives 0.
int sdoGEOMETRY_OrientationKnown(const sdoGEOMETRY* geometry) {
    if (!geometry)
        return 0;
    // The smaller of the two counts is used, as wholeRecord has not been run on the record here.
    const int32_t n =
        std::min<int32_t>(geometry->cElements, static_cast<int32_t>(geometry->elements.size()));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t t = geometry->elements[size_t(i)].etype;
        if (t == SDO_ETYPE_POLYGON || t == SDO_ETYPE_COMPOUND_POLYGON ||
            t == SDO_ETYPE_COMPOUND_POLYGON_EXTERIOR || t == SDO_ETYPE_COMPOUND_POLYGON_INTERIOR)
            return 0;
    }
    return 1;
}

int ImportFromSDOGeometry(sdoGEOMETRY* geometry, int interiorPointArcs, int32_t* capacity,
                          uint8_t** buffer, int32_t* size, int32_t* shapeType, int* flagOut) {
    // Cleared before the other arguments are tested, so it is set even when the call is refused.
    if (flagOut)
        *flagOut = 0;
    if (!geometry || !capacity || !buffer || !size || !shapeType)
        return SDO_INVALID_SHAPE;
    *size = 0;
    const uint32_t gt = geometry->gtype;
    switch (gt) {
    case 2000:
    case 3000:
    case 4000:
        return importNil(capacity, size, shapeType, buffer);
    case 2001:
    case 3001:
    case 3301:
    case 4001:
    case 4301:
    case 4401:
        return importPoint(*geometry, capacity, size, shapeType, buffer);
    case 2002:
    case 2006:
    case 3002:
    case 3006:
    case 3302:
    case 3306:
    case 4002:
    case 4006:
    case 4302:
    case 4306:
    case 4402:
    case 4406:
        return importPoly(*geometry, interiorPointArcs, capacity, size, shapeType, buffer);
    case 2003:
    case 2007:
    case 3003:
    case 3007:
    case 3303:
    case 3307:
    case 4003:
    case 4007:
    case 4303:
    case 4307:
    case 4403:
    case 4407: {
        // The rings are turned in the caller's record, not in a copy, and are not turned back
        // after the import.
        const int rc = sdoGEOMETRY_ReverseOrientation(geometry);
        return rc ? rc
                  : importPoly(*geometry, interiorPointArcs, capacity, size, shapeType, buffer);
    }
    case 2005:
    case 3005:
    case 3305:
    case 4005:
    case 4305:
    case 4405:
        return importMultipoint(*geometry, capacity, size, shapeType, buffer);
    // Collections give no buffer: the call succeeds with size 0 and does not write shapeType.
    case 2004:
    case 3004:
    case 3304:
        return 0;
    // Other gtypes also succeed with size 0, which sets them apart from a null shape, whose size
    // is 4.
    default:
        *shapeType = 0;
        return 0;
    }
}
