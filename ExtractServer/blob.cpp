#include "kellutil.h"
#include "shplib.h"

// The reusable record buffer. A failed allocation is reported and answered
// with -1; the buffer keeps what it held.

int BlobMalloc(Blob* blob, unsigned size) {
    unsigned char* data = static_cast<unsigned char*>(oruMalloc(size ? size : 1));
    if (!data) {
        ShapeLibReport("BlobMalloc");
        return -1;
    }
    blob->data = data;
    blob->capacity = size;
    blob->length = size;
    return 0;
}

int BlobSet(Blob* blob, unsigned size) {
    if (size > blob->capacity || !blob->data) {
        unsigned char* data = static_cast<unsigned char*>(oruMalloc(size ? size : 1));
        if (!data) {
            ShapeLibReport("BlobMalloc");
            return -1;
        }
        oruDelete(blob->data);
        blob->data = data;
        blob->capacity = size;
    }
    blob->length = size;
    return 0;
}

void BlobFree(Blob* blob) {
    if (blob->data)
        oruDelete(blob->data);
    blob->data = nullptr;
    blob->capacity = blob->length = 0;
}
