#include <cerrno>
#include <cstdio>

#include "kellstreamio.h"
#include "shplib.h"

// Reading the next record of ".shp". Every length and count is checked
// against the bytes that are really there before anything is allocated or
// read.

namespace {

int shapeReadBad() {
    errno = EINVAL;
    ShapeLibReport("ShapeRead");
    return -1;
}

} // namespace

void ProcPoint(ShapeFile* h) {
    h->points[0].x = GetLittleDbl8(h->record.data, 4);
    h->points[0].y = GetLittleDbl8(h->record.data, 12);
    h->box.xmin = h->box.xmax = h->points[0].x;
    h->box.ymin = h->box.ymax = h->points[0].y;
    h->multi.count = 1;
    h->multi.points = h->points;
}

int ProcMulti(ShapeFile* h) {
    const unsigned char* b = h->record.data;
    const int32_t n = GetLittleInt4(b, 36);
    if (n < 0 || 40 + 16LL * n > (long long)h->record.length)
        return shapeReadBad();
    h->box.xmin = GetLittleDbl8(b, 4);
    h->box.ymin = GetLittleDbl8(b, 12);
    h->box.xmax = GetLittleDbl8(b, 20);
    h->box.ymax = GetLittleDbl8(b, 28);
    if (PointSet(h, n) != 0)
        return -1;
    GetPoints(h, 40, n);
    h->multi.count = n;
    h->multi.points = h->points;
    return 0;
}

int ShapeRead(ShapeFile* h) {
    if (!h || !h->shp || h->write)
        return -1;
    if (BlobSet(&h->record, 8) != 0)
        return -1;
    const long at = veloru_ftell(h->shp);
    const long got = veloru_fread(h->record.data, 1, 8, h->shp);
    if (got == 0)
        return 1;
    if (got != 8 || at < 0) {
        ShapeLibReport("ShapeRead");
        return -1;
    }
    const long long words = GetBigInt4(h->record.data, 4);
    const long long bytes = 2 * words;
    // At least the shape type, and no more than the file still holds.
    if (words < 2 || bytes > (long long)h->shpSize - at - 8)
        return shapeReadBad();
    if (BlobSet(&h->record, unsigned(bytes)) != 0)
        return -1;
    if (veloru_fread(h->record.data, 1, size_t(bytes), h->shp) != long(bytes)) {
        ShapeLibReport("ShapeRead");
        return -1;
    }
    h->type = GetLittleInt4(h->record.data, 0);
    h->multi.count = 0;
    h->lines.count = 0;
    switch (h->type) {
    case SHP_POINT:
        if (bytes < 20)
            return shapeReadBad();
        ProcPoint(h);
        return 0;
    case SHP_POLYLINE:
    case SHP_POLYGON:
        if (bytes < 44)
            return shapeReadBad();
        return ProcPoly(h);
    case SHP_MULTIPOINT:
        if (bytes < 40)
            return shapeReadBad();
        return ProcMulti(h);
    default:
        // Consumed; its type is kept, nothing else is decoded.
        return 0;
    }
}
