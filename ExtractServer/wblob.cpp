#include "kellstreamio.h"
#include "shplib.h"

int ShapeWriteBlob(ShapeFile* h, const unsigned char* data, unsigned length) {
    if (veloru_fwrite(data, 1, length, h->shp) != long(length)) {
        ShapeLibReport("ShapeWriteBlob");
        return -1;
    }
    h->mainLength += int(length / 2);
    return 0;
}
