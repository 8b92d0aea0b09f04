#include <cstdio>

#include "kellstreamio.h"
#include "kellutil.h"
#include "shplib.h"

// Closing a shapefile set: the headers of a created set are written again
// with the final type, box and lengths.

int ResetMainHdr(ShapeFile* h) {
    if (BlobSet(&h->record, 100) != 0)
        return -1;
    int result = 0;
    SetMainHdr(h);
    if (veloru_fseek(h->shp, 0, SEEK_SET) != 0 ||
        veloru_fwrite(h->record.data, 1, 100, h->shp) != 100) {
        ShapeLibReport("Reset Shape Main Hdr");
        result = -1;
    }
    SetMainHdrIdx(h);
    if (veloru_fseek(h->shx, 0, SEEK_SET) != 0 ||
        veloru_fwrite(h->record.data, 1, 100, h->shx) != 100) {
        ShapeLibReport("Reset Indx Main Hdr");
        result = -1;
    }
    return result;
}

int ShapeClose(ShapeFile* h) {
    if (!h)
        return -1;
    int result = 0;
    // A set whose creation failed half way has no header to rewrite.
    if (h->write && h->shp && h->shx && h->record.data && ResetMainHdr(h) != 0)
        result = -1;
    // Closing flushes what is still buffered: a failure there loses records.
    if (h->shp && veloru_fclose(h->shp) != 0) {
        ShapeLibReport("ShapeClose (shp)");
        result = -1;
    }
    if (h->shx && veloru_fclose(h->shx) != 0) {
        ShapeLibReport("ShapeClose (shx)");
        result = -1;
    }
    h->shp = h->shx = nullptr;
    BlobFree(&h->record);
    PartFree(&h->parts);
    if (h->points)
        oruDelete(h->points);
    h->points = nullptr;
    h->pointCapacity = 0;
    if (h->lines.lines)
        oruDelete(h->lines.lines);
    h->lines.lines = nullptr;
    h->lines.count = 0;
    h->lineCapacity = 0;
    return result;
}
