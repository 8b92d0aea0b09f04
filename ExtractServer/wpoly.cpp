#include <cerrno>
#include <climits>

#include "shplib.h"

// Polyline and polygon records: one part per line, all points in order.
int ShapeWritePoly(ShapeFile* h, Poly* p, int type) {
    h->type = type;
    const int parts = p->count > 0 ? p->count : 0;
    const long long points = GetNumPoint(p->lines, parts);
    const long long bytes = 44 + 4LL * parts + 16LL * points;
    if (bytes > INT_MAX) {
        errno = EFBIG;
        ShapeLibReport("ShapeWritePoly");
        return -1;
    }
    if (ShapeWriteHdr(h, int(bytes)) != 0)
        return -1;
    BBox box;
    BBoxInit(&box);
    for (int i = 0; i < parts; ++i)
        if (p->lines[i].count > 0)
            BBoxLine(&box, &p->lines[i]);
    if (BlobSet(&h->record, unsigned(bytes)) != 0)
        return -1;
    unsigned char* b = h->record.data;
    SetLittleInt4(b, type);
    SetBBox(b + 4, &box);
    SetLittleInt4(b + 36, parts);
    SetLittleInt4(b + 40, int32_t(points));
    SetParts(b + 44, p->lines, parts);
    SetLines(b + 44 + 4 * parts, p->lines, parts);
    BBoxUnion(&h->box, &box);
    return ShapeWriteBlob(h, b, unsigned(bytes));
}
