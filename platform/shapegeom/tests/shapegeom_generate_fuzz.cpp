// libFuzzer harness: arbitrary counts, part offsets and coordinates (NaN,
// huge, repeated, crossing) through the shape builders, then through the
// operations. Counts never promise more than the harness really holds, as
// the interface requires of its callers; everything else is arbitrary.
#include <cstdint>
#include <cstring>
#include <vector>

#include "shapegeom.h"

namespace {

// Takes values off the front of the input. When fewer bytes are left than T needs, take returns
// zero and moves nothing, so a short input still decodes fully. memcpy is used because p may be
// unaligned for T.
struct Reader {
    const uint8_t* p;
    size_t n;
    template <class T> T take() {
        T v{};
        if (n >= sizeof(T)) {
            std::memcpy(&v, p, sizeof(T));
            p += sizeof(T);
            n -= sizeof(T);
        }
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t kind = in.take<uint8_t>();
    const uint8_t nOffsets = in.take<uint8_t>() % 16;
    int32_t partCount = in.take<int8_t>();
    // The cap works only from above: 2 offsets and a count of 5 give 2, since the builder may read
    // partCount entries, while negative counts go through.
    if (partCount > nOffsets)
        partCount = nOffsets;
    std::vector<int32_t> offsets(nOffsets);
    for (auto& o : offsets)
        o = in.take<int16_t>();
    std::vector<SG_POINT> pts;
    while (in.n >= 2 * sizeof(double) && pts.size() < 256) {
        // Declarators in one declaration are evaluated left to right, so x is always read before
        // y.
        double x = in.take<double>(), y = in.take<double>();
        pts.push_back({x, y});
    }
    int32_t pointCount = static_cast<int32_t>(pts.size());
    if (kind & 0x80)
        pointCount = -pointCount; // negative counts must be refused

    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SG_ENVELOPE e{-100, -100, 100, 100};
    if (kind & 0x40)
        SgCoordRefSetPrecision(ref, 32);
    SgCoordRefSetXYByEnvelope(ref, &e);
    SG_SHAPE s = nullptr, box = nullptr, out = nullptr;
    SgShapeCreate(ref, &s);
    SgShapeCreate(ref, &box);
    SgShapeCreate(ref, &out);
    const SG_POINT* p = pts.empty() ? nullptr : pts.data();
    const int32_t* offs = offsets.empty() ? nullptr : offsets.data();
    int rc = 0;
    // The same byte also holds the two flag bits: 0x41 is 65, so it picks the polygon builder (65
    // % 3 = 2) and sets the precision.
    switch (kind % 3) {
    case 0:
        rc = SgShapeGeneratePoint(pointCount, p, nullptr, nullptr, s);
        break;
    case 1:
        rc = SgShapeGenerateLine(pointCount, partCount, offs, p, nullptr, nullptr, s);
        break;
    default:
        rc = SgShapeGeneratePolygon(pointCount, partCount, offs, p, nullptr, nullptr, s);
        break;
    }
    if (rc == SG_SUCCESS) {
        SG_POINT sq[] = {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}, {-10, -10}};
        SgShapeGeneratePolygon(5, 1, nullptr, sq, nullptr, nullptr, box);
        int32_t count = 0, m[9] = {0}, rel = 0;
        SG_SHAPE* arr = nullptr;
        // Result codes are ignored from here on. count and arr start at 0 and null, so they are
        // defined for SgShapeFreeArray even if the call writes nothing.
        SgShapeIntersect(s, box, &count, &arr);
        SgShapeFreeArray(count, arr);
        SgShapeFindRelation(s, box, m, &rel);
        SgShapeGenerateBuffer(s, 1.5, 100000, out);
        SgShapeClip(s, &e, out);
        if (SgShapeIsPolygon(s))
            SgShapeUnion(s, box, out);
        SgShapeDifference(s, box, out);
    }
    SgShapeFree(s);
    SgShapeFree(box);
    SgShapeFree(out);
    SgCoordRefFree(ref);
    return 0;
}
