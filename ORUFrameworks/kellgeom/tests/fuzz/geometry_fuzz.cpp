// Geometries built from point arrays and part and ring offsets as a data
// source reads them from stored shapes, then measured, densified, clipped
// and handed to the shape-geometry library.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "COruClipRegion.h"
#include "COruEnvelopeImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "kellgeomops.h"

namespace {

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_pos < m_size; }
    uint32_t u16() {
        uint32_t v = 0;
        for (int i = 0; i < 2; ++i)
            v = (v << 8) | byte();
        return v;
    }
    double real() {
        // Small coordinates from one byte each, with now and then a raw double.
        const uint8_t tag = byte();
        if (tag != 0xff)
            return static_cast<double>(static_cast<int8_t>(tag)) / 4.0;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

  private:
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint32_t pointCount = in.u16() % 512;
    const uint32_t partCount = in.u16() % 8;
    const uint32_t ringCount = in.u16() % 8;
    std::vector<unsigned long> parts(partCount + 1), rings(ringCount + 1);
    // Offsets mostly within the points, now and then one past them or out of
    // order, as a damaged file would give them.
    for (auto& p : parts)
        p = in.u16() % (pointCount + 2);
    for (auto& r : rings)
        r = in.u16() % (pointCount + 2);
    if (in.u16() & 1) {
        std::sort(parts.begin(), parts.end());
        std::sort(rings.begin(), rings.end());
    }
    std::vector<COruPt> pts(pointCount + 1);
    for (auto& p : pts)
        p = COruPt(in.real(), in.real());
    const double step = in.real();
    const double rect[4] = {in.real(), in.real(), in.real(), in.real()};

    TOruRef<COruPolygonImpl> pg(new COruPolygonImpl(pts.data(), pointCount, partCount, parts.data(),
                                                    ringCount, rings.data(), 0.0));
    TOruRef<COruPolylineImpl> pl(
        new COruPolylineImpl(pts.data(), pointCount, partCount, parts.data(), 0.0));
    double x, y, a;
    pg->getCentroid(x, y, a);
    pg->densify(step);
    pl->densify(step);

    const COruClipRegion region(rect[0], rect[1], rect[2], rect[3]);
    TOruRef<IOruPolygon> cut(region.clip(pg.get()));

    COruEnvelopeImpl e(rect[0], rect[2], rect[1], rect[3]);
    TOruRef<IOruFeatureGeometry> polygonCut(pg->clip(&e));
    TOruRef<IOruFeatureGeometry> lineCut(pl->clip(&e));
    pg->generalize(step);
    pl->generalize(step);
    return 0;
}
