#include <cerrno>
#include <climits>

#include "shplib.h"

int ShapeWriteMulti(ShapeFile* h, Multi* m) {
    h->type = SHP_MULTIPOINT;
    const int n = m->count > 0 ? m->count : 0;
    const long long bytes = 40 + 16LL * n;
    if (bytes > INT_MAX) {
        errno = EFBIG;
        ShapeLibReport("ShapeWriteMulti");
        return -1;
    }
    if (ShapeWriteHdr(h, int(bytes)) != 0)
        return -1;
    BBox box;
    BBoxInit(&box);
    Multi used = {n, m->points};
    BBoxMulti(&box, &used);
    if (BlobSet(&h->record, unsigned(bytes)) != 0)
        return -1;
    unsigned char* b = h->record.data;
    SetLittleInt4(b, SHP_MULTIPOINT);
    SetBBox(b + 4, &box);
    SetLittleInt4(b + 36, n);
    SetPoints(b + 40, m->points, n);
    BBoxUnion(&h->box, &box);
    return ShapeWriteBlob(h, b, unsigned(bytes));
}
