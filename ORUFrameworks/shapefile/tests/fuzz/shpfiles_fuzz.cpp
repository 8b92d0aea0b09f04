// Fuzzes the readers of the shapefile's own files and of the spatial index
// pair. The input is split into two files by its first byte: a selector
// (even: .shp/.shx, odd: .sbn/.sbx) and a 16-bit length of the first file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "COruPolygonImpl.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpFilterTest.h"
#include "CShpIdList.h"
#include "CShpShapeReader.h"
#include "CShpSpatialIndex.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "oru_test_tempdir.h"

namespace {

const std::string& workDir() {
    return orutest::runDir("kellshp_fuzz_");
}

void put(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const bool index = data[0] & 1;
    size_t first = (size_t(data[1]) << 8 | data[2]);
    data += 3;
    size -= 3;
    if (first > size)
        first = size;
    const std::string base = workDir() + "/f";
    if (!index) {
        put(base + ".shp", data, first);
        put(base + ".shx", data + first, size - first);
        CShpShapeReader r;
        if (r.open((base + ".shp").c_str(), (base + ".shx").c_str(), 0) == 0) {
            // Decoded records also go through the prepared filter tests of
            // the search (a box and a polygon with a hole).
            static CShpFilterTest* tests = [] {
                static CShpFilterTest t[2];
                CShpBoundingBoxImpl box(-10, -10, 10, 10);
                TOruRef<IOruFeatureGeometry> g(box.toGeometry());
                t[0].prepare(1, g.get());
                COruPt pts[10] = {{-20, -20}, {-20, 20}, {20, 20}, {20, -20}, {-20, -20},
                                  {-5, -5},   {5, -5},   {5, 5},   {-5, 5},   {-5, -5}};
                unsigned long parts[2] = {0, 5};
                TOruRef<IOruFeatureGeometry> p(
                    new COruPolygonImpl(pts, 10, 2, parts, 0, nullptr, 0.0));
                t[1].prepare(1, p.get());
                return t;
            }();
            for (int n = 1; n <= r.getShapeCount() && n <= 1000; ++n) {
                TOruRef<IOruFeatureGeometry> shape(r.readShape(n));
                ERectangle e;
                r.readEnvelope(n, e);
                int kind = 0;
                if (r.decodeRecord(n, kind) == CShpShapeReader::REC_SHAPE)
                    for (int t = 0; t < 2; ++t)
                        tests[t].test(kind, r.points().data(), r.points().size(), r.parts().data(),
                                      r.parts().size());
            }
        }
    } else {
        put(base + ".sbn", data, first);
        put(base + ".sbx", data + first, size - first);
        // Callers pass the shapefile's record count, which its index file
        // bounds; the pair's own count stands in for it here, within reason
        // (a search over the whole extent lists every record).
        int32_t shapes = -1;
        if (first >= 32)
            shapes = int32_t(uint32_t(data[28]) << 24 | uint32_t(data[29]) << 16 |
                             uint32_t(data[30]) << 8 | uint32_t(data[31]));
        if (shapes < 0 || shapes > 100000)
            return 0;
        CShpSpatialIndex idx;
        if (idx.open(base + ".sbn", 1, 0, shapes) == 0) {
            const ERectangle& e = idx.getExtent();
            double w = e.maxX - e.minX, h = e.maxY - e.minY;
            for (int k = 0; k < 4; ++k) {
                CShpIdList list;
                idx.search(ERectangle(e.minX + w * k / 5, e.minY + h * k / 5,
                                      e.minX + w * (k + 1) / 4, e.minY + h * (k + 1) / 4),
                           &list);
            }
        }
    }
    return 0;
}
