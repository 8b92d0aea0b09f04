// The engine's shape buffer: the shapefile record layout with the engine's
// own kinds (z without measures, general kinds with flags), in a byte order
// the caller states. Every count is checked against the bytes given before
// it is used.
#include "sgbytes.h"
#include "sgplain.h"

#include <cmath>

using namespace sg;

namespace {

// The class picks the body layout that ebParseBody reads. The shape kind alone can't do this,
// since point and multipoint are both SG_SHAPE_POINT.
enum EbClass { kEbNil, kEbPoint, kEbMultipoint, kEbMultipart, kEbRefused };

// The flags take the top four bits of a type word and the kind code its low byte, so the two never
// overlap.
constexpr uint32_t kEbZ = 0x80000000u;
constexpr uint32_t kEbM = 0x40000000u;
constexpr uint32_t kEbCurves = 0x20000000u;
constexpr uint32_t kEbIds = 0x10000000u;
constexpr uint32_t kEbFlags = kEbZ | kEbM | kEbCurves | kEbIds;
// The most points a buffer may hold.
constexpr uint64_t kEbMaxPoints = 50000000;

// What a type word announces.
struct EbType {
    // Starts as refused, so an early return from ebType is itself the refusal.
    EbClass cls = kEbRefused;
    int kind = SG_SHAPE_NIL; // for multiparts: line or area
    bool z = false, m = false, ids = false, curves = false;
};

// One row per standard kind: code, class, shape kind, z, measures.
struct EbKindRow {
    uint32_t code;
    EbClass cls;
    int kind;
    bool z, m;
};
constexpr EbKindRow kEbKinds[] = {
    {0, kEbNil, SG_SHAPE_NIL, false, false},
    {1, kEbPoint, SG_SHAPE_POINT, false, false},
    {9, kEbPoint, SG_SHAPE_POINT, true, false},
    {11, kEbPoint, SG_SHAPE_POINT, true, true},
    {21, kEbPoint, SG_SHAPE_POINT, false, true},
    {8, kEbMultipoint, SG_SHAPE_POINT, false, false},
    {20, kEbMultipoint, SG_SHAPE_POINT, true, false},
    {18, kEbMultipoint, SG_SHAPE_POINT, true, true},
    {28, kEbMultipoint, SG_SHAPE_POINT, false, true},
    {3, kEbMultipart, SG_SHAPE_LINE, false, false},
    {10, kEbMultipart, SG_SHAPE_LINE, true, false},
    {13, kEbMultipart, SG_SHAPE_LINE, true, true},
    {23, kEbMultipart, SG_SHAPE_LINE, false, true},
    {5, kEbMultipart, SG_SHAPE_AREA, false, false},
    {19, kEbMultipart, SG_SHAPE_AREA, true, false},
    {15, kEbMultipart, SG_SHAPE_AREA, true, true},
    {25, kEbMultipart, SG_SHAPE_AREA, false, true},
};
// The general kinds, whose flags say what they carry.
constexpr EbKindRow kEbGeneral[] = {
    {52, kEbPoint, SG_SHAPE_POINT, false, false},
    {53, kEbMultipoint, SG_SHAPE_POINT, false, false},
    {50, kEbMultipart, SG_SHAPE_LINE, false, false},
    {51, kEbMultipart, SG_SHAPE_AREA, false, false},
};

EbType ebType(uint32_t word) {
    EbType t;
    const uint32_t low = word & 0xff;
    // General kinds are tried first because they alone may carry flags. The word 0x80000033 is
    // code 51 with kEbZ and gives an area with z, while 0x8000000F is refused below, as 15 is a
    // standard code.
    for (const EbKindRow& r : kEbGeneral)
        if (r.code == low) {
            // Bits between the low byte and the flags mean nothing here, so such a word leaves
            // with cls still kEbRefused.
            if (word & ~(kEbFlags | 0xffu))
                return t;
            t.cls = r.cls;
            t.kind = r.kind;
            t.z = (word & kEbZ) != 0;
            t.m = (word & kEbM) != 0;
            t.ids = (word & kEbIds) != 0;
            t.curves = (word & kEbCurves) != 0;
            return t;
        }
    if (word & ~0xffu)
        return t;
    for (const EbKindRow& r : kEbKinds)
        if (r.code == low) {
            t.cls = r.cls;
            t.kind = r.kind;
            t.z = r.z;
            t.m = r.m;
            return t;
        }
    return t;
}

// n values of one axis after its range, into field of each point.
void ebAxis(FmReader& r, std::vector<SG_ZPOINT>& pts, double SG_ZPOINT::*field) {
    // The stored minimum and maximum are passed over, not compared with the values. Results of
    // skip and f64 are not tested because ebParseBody has already counted this whole block against
    // r.left.
    r.skip(16);
    for (auto& q : pts)
        r.f64(q.*field);
}

// On an unknown order the function returns false and leaves big as it was. Both callers turn that
// into SG_INVALID_BYTE_ORDER.
bool byteOrderBig(int32_t order, bool& big) {
    if (order == SG_BYTE_ORDER_BIG)
        big = true;
    else if (order == SG_BYTE_ORDER_LITTLE)
        big = false;
    else if (order == SG_BYTE_ORDER_NATIVE)
        big = nativeBigEndian();
    else
        return false;
    return true;
}

// What follows the type word, by the class it names.
int ebParseBody(FmReader& r, const EbType& t, PlainShape& out) {
    // A nil record is the type word alone, so out stays the fresh PlainShape that shapeRecordParse
    // put there.
    if (t.cls == kEbNil)
        return SG_SUCCESS;
    out.hasZ = t.z;
    out.hasM = t.m;
    out.kind = t.kind;
    // Bytes one point takes over all the blocks together, although x and y, z, measures and ids
    // are stored apart. With z, measures and ids that is 16 + 8 + 8 + 4 = 36.
    const uint64_t per = 16 + (t.z ? 8 : 0) + (t.m ? 8 : 0) + (t.ids ? 4 : 0);
    if (t.cls == kEbPoint) {
        SG_ZPOINT q{0, 0, 0, 0};
        if (r.left < per)
            return SG_BINARY_TOO_SMALL;
        r.f64(q.x);
        r.f64(q.y);
        if (t.z)
            r.f64(q.z);
        if (t.m)
            r.f64(q.m);
        // subs and partOf run in parallel: partOf[k] is the number of the part that subs[k]
        // belongs to, so every push to one needs a push to the other.
        out.subs.push_back({q});
        out.partOf.push_back(0);
        return SG_SUCCESS;
    }
    uint32_t numParts = 1, numPoints = 0;
    if (!r.skip(32)) // the box
        return SG_BINARY_TOO_SMALL;
    // Only multiparts store a part count. For a multipoint numParts keeps its 1 and is not used
    // further.
    if (t.cls == kEbMultipart && !r.u32(numParts))
        return SG_BINARY_TOO_SMALL;
    if (!r.u32(numPoints))
        return SG_BINARY_TOO_SMALL;
    // Every count against the bytes that follow, in 64 bits (no overflow).
    const uint64_t ranges = (t.z ? 16 : 0) + (t.m ? 16 : 0);
    const uint64_t starts = t.cls == kEbMultipart ? 4 * uint64_t(numParts) : 0;
    // A line with z, 2 parts and 5 points needs 8 + 24 * 5 + 16 = 144 more bytes. This test has to
    // come before the vectors are sized, so that a false count can't ask for huge memory, and it
    // is why the reads of starts, points and axes below go untested.
    if (numPoints > kEbMaxPoints || starts + per * numPoints + ranges > r.left)
        return SG_BINARY_TOO_SMALL;
    // Points and parts must both be present or both be absent; an empty multipart states zero for
    // each.
    if (t.cls == kEbMultipart && (numPoints > 0 ? numParts == 0 : numParts != 0))
        return SG_INVALID_NUM_PARTS;
    std::vector<uint32_t> first;
    if (t.cls == kEbMultipart) {
        first.resize(numParts);
        for (uint32_t i = 0; i < numParts; ++i) {
            r.u32(first[i]);
            // Starts must begin at 0, rise strictly and stay below numPoints, so that each part
            // has at least one point and the iterator ranges built further down are valid. Starts
            // 0 and 4 with 10 points give the parts [0, 4) and [4, 10).
            if ((i == 0 && first[i] != 0) || (i > 0 && first[i] <= first[i - 1]) ||
                first[i] >= numPoints)
                return SG_INVALID_PART_OFFSET;
        }
    }
    std::vector<SG_ZPOINT> pts(numPoints, SG_ZPOINT{0, 0, 0, 0});
    for (auto& q : pts) {
        r.f64(q.x);
        r.f64(q.y);
    }
    if (t.z)
        ebAxis(r, pts, &SG_ZPOINT::z);
    if (t.m)
        ebAxis(r, pts, &SG_ZPOINT::m);
    // Point ids have no place in the plain form, so they are stepped over to reach what follows.
    // Their bytes were counted in per.
    if (t.ids)
        r.skip(4 * size_t(numPoints));
    if (t.curves) {
        uint32_t curves = 0;
        // The curve count is not part of the size test above, so this read has to be checked
        // itself. A word with the curves flag is still accepted when the count is zero.
        if (!r.u32(curves) || curves > r.left / 28)
            return SG_BINARY_TOO_SMALL;
        if (curves > 0)
            return SG_INVALID_GEOMETRY_TYPE; // shapes hold straight segments only
    }
    // An empty multipoint or multipart becomes a nil shape, but only after its blocks have been
    // read, so the reader stands at the end of the record. SgShapePolygonFromTrustedBinary must
    // therefore ask the type word, not out.kind, whether an area was announced.
    if (numPoints == 0) {
        out.kind = SG_SHAPE_NIL;
        return SG_SUCCESS;
    }
    if (t.cls == kEbMultipoint) {
        // Each point of a multipoint becomes a part of its own, holding one sub of one point.
        for (uint32_t i = 0; i < numPoints; ++i) {
            out.subs.push_back({pts[i]});
            out.partOf.push_back(static_cast<int32_t>(i));
        }
        return SG_SUCCESS;
    }
    for (uint32_t i = 0; i < numParts; ++i) {
        // The last part has no following start, so it runs to numPoints.
        const uint32_t a = first[i], b = i + 1 < numParts ? first[i + 1] : numPoints;
        out.subs.emplace_back(pts.begin() + a, pts.begin() + b);
        out.partOf.push_back(static_cast<int32_t>(i));
    }
    return SG_SUCCESS;
}

} // namespace

namespace sg {

int shapeRecordParse(const unsigned char* bytes, size_t size, bool big, bool standardOnly,
                     PlainShape& out, uint32_t& typeWord, size_t& used) {
    FmReader r{bytes, size, big};
    // Clears what an earlier read left in out, since ebParseBody only appends to subs and partOf.
    out = PlainShape();
    if (!r.u32(typeWord))
        return SG_BINARY_TOO_SMALL;
    const EbType t = ebType(typeWord);
    // With standardOnly, the bound of 28 shuts out the general kinds 50 to 53 and every flagged
    // word, and z is taken only together with measures: 11 passes, 9 does not. typeWord is already
    // set when a word is refused.
    if (t.cls == kEbRefused || (standardOnly && (typeWord > 28 || (t.z && !t.m))))
        return SG_INVALID_GEOMETRY_TYPE;
    if (int rc = ebParseBody(r, t, out))
        return rc;
    // Bytes after the record are not an error. used tells the caller where the record ended and is
    // written only on success.
    used = size - r.left;
    return SG_SUCCESS;
}

} // namespace sg

namespace {

// The kind code of a shape: base code and its z, measures and both forms
// (zCarriesMeasures: z never without measures, as in the shapefile format).
uint32_t ebCode(const SgShapeRec& s, bool zCarriesMeasures) {
    struct Codes {
        uint32_t plain, z, zm, m;
    };
    static const Codes kPoint{1, 9, 11, 21}, kMulti{8, 20, 18, 28}, kLine{3, 10, 13, 23},
        kArea{5, 19, 15, 25};
    if (s.isNil())
        return 0;
    // The part count separates a point from a multipoint. Any kind that is neither point nor area
    // gets the line codes, simple lines included.
    const Codes& c = s.kind() == SG_SHAPE_POINT  ? (s.numParts() == 1 ? kPoint : kMulti)
                     : s.kind() == SG_SHAPE_AREA ? kArea
                                                 : kLine;
    const bool z = (s.flags & kHasZ) != 0, m = (s.flags & kHasM) != 0;
    // An area with z but no measures is 15 when zCarriesMeasures is set and 19 when it is not.
    return z ? (m || zCarriesMeasures ? c.zm : c.z) : (m ? c.m : c.plain);
}

} // namespace

namespace sg {

// Writes in the byte order already set in w, so the caller has to choose it first. The layout must
// stay in step with ebParseBody, which reads these records back.
void shapeRecordWrite(const SgShapeRec& s, FmWriter& w, bool zCarriesMeasures) {
    const uint32_t code = ebCode(s, zCarriesMeasures);
    w.u32(code);
    if (code == 0)
        return;
    const bool z = (s.flags & kHasZ) != 0;
    // Has to reach the same answer as ebCode. Otherwise the code would announce a measure block
    // that is not there, or leave one unannounced.
    const bool m = (s.flags & kHasM) != 0 || (z && zCarriesMeasures);
    PlainShape p;
    plainFromShape(s, p);
    std::vector<SG_ZPOINT> all;
    std::vector<uint32_t> starts;
    for (const auto& sub : p.subs) {
        // A start is the number of points gathered so far: subs of 4 and 6 points start at 0 and
        // 4. Each sub gets its own start and partOf is not written, so how rings group into
        // polygons is not in the record.
        starts.push_back(static_cast<uint32_t>(all.size()));
        all.insert(all.end(), sub.begin(), sub.end());
    }
    if (code == 1 || code == 9 || code == 11 || code == 21) {
        w.f64(all[0].x);
        w.f64(all[0].y);
        if (z)
            w.f64(all[0].z);
        if (m)
            w.f64(all[0].m);
        return;
    }
    // Needs at least one point, as it starts from all[0]; nil shapes have left before this. fmin
    // and fmax pass over a NaN when the other value is a number.
    auto range = [&](double SG_ZPOINT::*field, double& lo, double& hi) {
        lo = hi = all[0].*field;
        for (const auto& q : all) {
            lo = std::fmin(lo, q.*field);
            hi = std::fmax(hi, q.*field);
        }
    };
    double x0, x1, y0, y1;
    range(&SG_ZPOINT::x, x0, x1);
    range(&SG_ZPOINT::y, y0, y1);
    // The box holds both minima first and then both maxima, unlike the z and measure ranges, which
    // are a plain low and high pair.
    w.f64(x0);
    w.f64(y0);
    w.f64(x1);
    w.f64(y1);
    const bool multipart = s.kind() != SG_SHAPE_POINT;
    if (multipart)
        w.u32(static_cast<uint32_t>(starts.size()));
    w.u32(static_cast<uint32_t>(all.size()));
    if (multipart)
        for (uint32_t st : starts)
            w.u32(st);
    for (const auto& q : all) {
        w.f64(q.x);
        w.f64(q.y);
    }
    // Writes the range and then one value per point, the form that ebAxis reads by skipping 16
    // bytes.
    auto block = [&](double SG_ZPOINT::*field) {
        double lo, hi;
        range(field, lo, hi);
        w.f64(lo);
        w.f64(hi);
        for (const auto& q : all)
            w.f64(q.*field);
    };
    // z goes before measures because the reader takes the blocks in that order and nothing in the
    // record marks them.
    if (z)
        block(&SG_ZPOINT::z);
    if (m)
        block(&SG_ZPOINT::m);
}

} // namespace sg

namespace {

// A buffer of the engine's record read into the caller's shape: arguments
// checked, the bytes parsed, then store(plain form, type word) fills the shape.
template <class Store>
int ebRead(const unsigned char* bytes, int32_t size, int32_t byteOrder, SG_SHAPE shape,
           Store&& store) {
    if (int rc = checkReadInto(shape, bytes, size))
        return rc;
    bool big = false;
    if (!byteOrderBig(byteOrder, big))
        return SG_INVALID_BYTE_ORDER;
    return guarded([&]() -> int {
        PlainShape p;
        uint32_t word = 0;
        size_t used = 0;
        // Passing false for standardOnly lets in the general kinds and z without measures. store
        // runs only after a full parse, so malformed bytes never reach the caller's shape.
        if (int rc = shapeRecordParse(bytes, static_cast<size_t>(size), big, false, p, word, used))
            return rc;
        return store(p, word);
    });
}

} // namespace

extern "C" {

int SgShapeToBinaryByteOrder(SG_SHAPE shape, int32_t capacity, int32_t* size, unsigned char* bytes,
                             int32_t byteOrder) {
    if (int rc = checkShape(shape))
        return rc;
    if (!size || !bytes)
        return SG_INVALID_POINTER;
    FmWriter w;
    // The order goes straight into the writer, before any number is written through it.
    if (!byteOrderBig(byteOrder, w.big))
        return SG_INVALID_BYTE_ORDER;
    return guarded([&]() -> int {
        shapeRecordWrite(*shape, w, false);
        if (w.bytes.size() > static_cast<size_t>(INT32_MAX))
            return SG_TOO_MANY_POINTS;
        // The record is built in full before its size is known. If it doesn't fit, neither bytes
        // nor *size is touched, unlike fmOut, which reports the size needed.
        if (capacity < 0 || static_cast<size_t>(capacity) < w.bytes.size())
            return SG_BINARY_TOO_SMALL;
        std::memcpy(bytes, w.bytes.data(), w.bytes.size());
        *size = static_cast<int32_t>(w.bytes.size());
        return SG_SUCCESS;
    });
}

int SgShapeFromBinaryByteOrder(const unsigned char* bytes, int32_t size, int32_t byteOrder,
                               int32_t* typeWord, SG_SHAPE shape, int32_t keepInvalid) {
    if (keepInvalid != 0 && keepInvalid != 1)
        return SG_INVALID_PARAM_VALUE;
    return ebRead(bytes, size, byteOrder, shape, [&](const PlainShape& p, uint32_t word) -> int {
        // Set before the shape is built, so the caller learns the type word even when the geometry
        // is then rejected.
        if (typeWord)
            *typeWord = static_cast<int32_t>(word);
        const int rc = plainToShape(p, shape->cref, *shape);
        if (rc == SG_SUCCESS || !keepInvalid)
            return rc;
        // Kept as read for a caller that goes on with a broken shape; a
        // buffer whose values cannot be put on the grid is not kept.
        SgShapeRec raw = freshOn(shape->cref);
        if (int keep = trustedToShape(p, raw))
            return keep;
        // The shape is filled, yet the code returned next is still the failure from plainToShape,
        // so a caller using keepInvalid must not take an error to mean that shape is unchanged.
        storeInto(raw, *shape);
        return rc;
    });
}

int SgShapePolygonFromTrustedBinary(const unsigned char* bytes, int32_t size, int32_t byteOrder,
                                    SG_SHAPE shape) {
    return ebRead(bytes, size, byteOrder, shape, [&](const PlainShape& p, uint32_t word) -> int {
        // Asks the type word because an empty area arrives here with p.kind set to nil. Word 5
        // with no points is thus accepted and stores the fresh nil shape, while an empty line is
        // refused.
        if (ebType(word).kind != SG_SHAPE_AREA)
            return SG_INVALID_GEOMETRY_TYPE;
        SgShapeRec built = freshOn(shape->cref);
        if (p.kind == SG_SHAPE_AREA)
            if (int rc = trustedToShape(p, built))
                return rc;
        storeInto(built, *shape);
        return SG_SUCCESS;
    });
}

} // extern "C"
