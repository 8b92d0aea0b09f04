#include "shplib.h"

// Point records and records without a shape.

int ShapeWritePoint(ShapeFile* h, Point* p) {
    h->type = SHP_POINT;
    if (ShapeWriteHdr(h, 20) != 0)
        return -1;
    if (BlobSet(&h->record, 20) != 0)
        return -1;
    SetLittleInt4(h->record.data, SHP_POINT);
    SetLittleDbl8(h->record.data + 4, p->x);
    SetLittleDbl8(h->record.data + 12, p->y);
    BBoxPoint(&h->box, p);
    return ShapeWriteBlob(h, h->record.data, 20);
}

int ShapeWriteNull(ShapeFile* h) {
    // The set keeps the type of its shapes: a record without one says
    // nothing of the layer's type.
    if (ShapeWriteHdr(h, 4) != 0)
        return -1;
    if (BlobSet(&h->record, 4) != 0)
        return -1;
    SetLittleInt4(h->record.data, SHP_NULL);
    return ShapeWriteBlob(h, h->record.data, 4);
}
