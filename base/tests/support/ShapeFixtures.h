// Real shapes for the channel's tests: polygons and polylines read from the
// small shapefiles in tests/fixtures (a minimal reader of the main file,
// with every length checked), built with the shape-geometry library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "shapegeom.h"

// One polyline or polygon record. parts holds the index in points where each part starts, so parts
// {0, 5} with 9 points means points 0 to 4 and 5 to 8.
struct ShpFixtureRecord {
    int type = 0; // 3 polyline, 5 polygon
    std::vector<int32_t> parts;
    std::vector<SG_POINT> points;
};

// Without the variable the path is relative to the current directory, so the tests must then run
// from the source directory.
inline std::string shpFixturePath(const std::string& name) {
    const char* dir = std::getenv("ORU_TEST_SOURCE_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/tests/fixtures/" + name;
}

// A file that cannot be opened gives an empty buffer and so an empty list, not an error. Records
// of other types are skipped silently, so an index in the result need not match the record's
// number in the file.
inline std::vector<ShpFixtureRecord> shpFixtureRead(const std::string& name) {
    std::ifstream in(shpFixturePath(name), std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::vector<ShpFixtureRecord> out;
    // Record headers are big-endian and record contents little-endian, hence two integer readers.
    // None of these readers checks its offset; the loop below compares lengths first.
    auto be32 = [&](size_t at) {
        return static_cast<int32_t>((d[at] << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) |
                                    d[at + 3]);
    };
    auto le32 = [&](size_t at) {
        return static_cast<int32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
                                    (static_cast<uint32_t>(d[at + 3]) << 24));
    };
    auto le64d = [&](size_t at) {
        uint64_t v = 0;
        // Goes from the highest byte down, so the value comes out right whatever the host's byte
        // order.
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | d[at + i];
        double x;
        std::memcpy(&x, &v, 8);
        return x;
    };
    // The main file's header takes 100 bytes; the first record header follows it.
    size_t pos = 100;
    while (pos + 8 <= d.size()) {
        // The header states the length in 16-bit words: 64 means 128 bytes of content.
        size_t len = 2 * static_cast<size_t>(be32(pos + 4));
        size_t c = pos + 8;
        // Moved on before the checks, so that each continue below goes to the next record.
        pos = c + len;
        // 44 bytes are the type (4), the box (32) and the two counts (8). A shorter record ends
        // the reading, and those gathered so far are returned.
        if (pos > d.size() || len < 44)
            break;
        ShpFixtureRecord r;
        r.type = le32(c);
        if (r.type != 3 && r.type != 5)
            continue;
        int32_t np = le32(c + 36), npt = le32(c + 40);
        // One part and 5 points need 44 + 4 + 80 = 128 bytes; a record whose counts ask for more
        // than its length is skipped.
        if (np <= 0 || npt <= 0 ||
            44 + 4 * static_cast<size_t>(np) + 16 * static_cast<size_t>(npt) > len)
            continue;
        for (int32_t i = 0; i < np; ++i)
            r.parts.push_back(le32(c + 44 + 4 * static_cast<size_t>(i)));
        size_t p0 = c + 44 + 4 * static_cast<size_t>(np);
        for (int32_t i = 0; i < npt; ++i)
            r.points.push_back({le64d(p0 + 16 * static_cast<size_t>(i)),
                                le64d(p0 + 16 * static_cast<size_t>(i) + 8)});
        out.push_back(std::move(r));
    }
    return out;
}

// The record as a library shape on ref; null when the library refuses it.
inline SG_SHAPE shpFixtureShape(const ShpFixtureRecord& r, SG_COORDREF ref) {
    SG_SHAPE s = nullptr;
    if (SgShapeCreate(ref, &s) != 0)
        return nullptr;
    int rc = r.type == 5
                 ? SgShapeGeneratePolygon(static_cast<int32_t>(r.points.size()),
                                          static_cast<int32_t>(r.parts.size()), r.parts.data(),
                                          r.points.data(), nullptr, nullptr, s)
                 : SgShapeGenerateLine(static_cast<int32_t>(r.points.size()),
                                       static_cast<int32_t>(r.parts.size()), r.parts.data(),
                                       r.points.data(), nullptr, nullptr, s);
    // The shape exists already when generating fails, so it is freed here; the caller has to free
    // only a shape that is not null.
    if (rc != 0) {
        SgShapeFree(s);
        return nullptr;
    }
    return s;
}

// A geographic grid of a nanodegree.
inline SG_COORDREF shpFixtureCoordref() {
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -400, -400, 1e9);
    return ref;
}
