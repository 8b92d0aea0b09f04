/*
 * Opens the .shp and .shx files of a set and reads their headers into the handle. shpOpen has to
 * run first, because it clears the handle and allocates the record buffer that shxOpen uses again.
 * Afterwards the .shp stream stands at byte 100, where ShapeRead takes the first record.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kellfilertns.h"
#include "kellstreamio.h"
#include "shplib.h"

// Opening a shapefile set for reading.

namespace {

constexpr unsigned kShapeOpenNameSize = ORU_FS_PATH_MAX + 16;

} // namespace

int shpOpen(ShapeFile* h, const char* name) {
    std::memset(h, 0, sizeof *h);
    char path[kShapeOpenNameSize];
    if (!SetExt(name, ".shp", false, path, sizeof path)) {
        ShapeLibReport(name ? name : "shpOpen");
        return -1;
    }
    h->shp = ShapeLibOpenFile(path, "shpOpen::setvbuf", &h->shpSize);
    if (!h->shp)
        return -1;
    if (BlobMalloc(&h->record, 512) != 0 || PartMalloc(&h->parts, 64) != 0)
        return -1;
    h->write = 0;
    if (h->shpSize < 100 || veloru_fread(h->record.data, 1, 100, h->shp) != 100) {
        errno = h->shpSize < 100 ? EINVAL : errno;
        ShapeLibReport("shpOpen::fread");
        return -1;
    }
    const unsigned char* b = h->record.data;
    h->type = GetLittleInt4(b, 32);
    h->box.xmin = GetLittleDbl8(b, 36);
    h->box.ymin = GetLittleDbl8(b, 44);
    h->box.xmax = GetLittleDbl8(b, 52);
    h->box.ymax = GetLittleDbl8(b, 60);
    // Decoding a record overwrites box with that record's own bounds, so the bounds of the whole
    // file are kept apart.
    h->fileBox = h->box;
    // ProcPoint stores into the first point without asking for room, so the buffer must exist
    // before any record is read.
    if (PointSet(h, 1024) != 0) {
        ShapeLibReport("shpOpen::_MALLOC");
        return -1;
    }
    return 0;
}

int shxOpen(ShapeFile* h, const char* name) {
    char path[kShapeOpenNameSize];
    if (!SetExt(name, ".shx", false, path, sizeof path)) {
        ShapeLibReport(name ? name : "shxOpen");
        return -1;
    }
    long size = 0;
    h->shx = ShapeLibOpenFile(path, "shxOpen::setvbuf", &size);
    if (!h->shx)
        return -1;
    if (BlobSet(&h->record, 100) != 0)
        return -1;
    if (size < 100 || veloru_fread(h->record.data, 1, 100, h->shx) != 100) {
        errno = size < 100 ? EINVAL : errno;
        ShapeLibReport("shxOpen::fread");
        return -1;
    }
    // The count the header gives, but never more records than the file
    // holds.
    const long long words = GetBigInt4(h->record.data, 24);
    // An index entry takes 8 bytes, or 4 words. A length of 90 words gives (90 - 50) / 4 = 10
    // records; a length below the header's own 50 gives none.
    long long count = words >= 50 ? (words - 50) / 4 : 0;
    const long long present = (size - 100) / 8;
    if (count > present)
        count = present;
    h->recordCount = int(count);
    return 0;
}

// On failure the handle may hold open files and buffers, which ShapeClose releases.
int ShapeOpen(ShapeFile* h, const char* name) {
    if (shpOpen(h, name) != 0)
        return -1;
    return shxOpen(h, name) != 0 ? -1 : 0;
}
