/*
 * Reads one shapefile record by number: the index entry for n gives the record's place in the main
 * file, that stream is moved there, and ShapeRead does the rest.
 */
#include <cerrno>
#include <cstdio>

#include "kellstreamio.h"
#include "shplib.h"

int ShapeReadByRecno(ShapeFile* h, int n) {
    if (!h || !h->shp || !h->shx || n < 0 || n >= h->recordCount) {
        errno = EINVAL;
        ShapeLibReport("ShapeReadByRecno::fseek");
        return -1;
    }
    // Entries are 8 bytes each after a 100-byte header, so n = 2 is read at byte 116.
    if (veloru_fseek(h->shx, 100 + 8L * n, SEEK_SET) != 0) {
        ShapeLibReport("ShapeReadByRecno::fseek");
        return -1;
    }
    if (BlobSet(&h->record, 8) != 0)
        return -1;
    if (veloru_fread(h->record.data, 1, 8, h->shx) != 8) {
        ShapeLibReport("ShapeReadByRecno::read");
        return -1;
    }
    // The index counts 16-bit words: a stored 50 means byte 100, the lowest offset accepted.
    const long long offset = 2LL * GetBigInt4(h->record.data, 0);
    if (offset < 100 || offset > (long long)h->shpSize - 8 ||
        veloru_fseek(h->shp, long(offset), SEEK_SET) != 0) {
        errno = EINVAL;
        ShapeLibReport("ShapeReadByRecno::ShapeSeek");
        return -1;
    }
    // A 1 from ShapeRead (end of file) also becomes -1 here.
    if (ShapeRead(h) != 0) {
        ShapeLibReport("ShapeReadByRecno::ShapeRead");
        return -1;
    }
    return 0;
}
