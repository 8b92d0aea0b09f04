#include "kellstreamio.h"
#include "shplib.h"

int IndexWriteBlob(ShapeFile* h, const unsigned char* data, unsigned length) {
    if (veloru_fwrite(data, 1, length, h->shx) != long(length)) {
        ShapeLibReport("IndexWriteBlob");
        return -1;
    }
    h->indexLength += int(length / 2);
    return 0;
}
