/*
 * Keeps one array of part starts that is reused from record to record and grows only when a record
 * needs more room. PartMalloc sets it up, PartSet resizes it and PartFree empties it.
 */
#include <climits>

#include "kellutil.h"
#include "shplib.h"

// The reusable array of part start indexes.

int PartMalloc(PartArray* parts, int n) {
    if (n < 0 || size_t(n) > SIZE_MAX / sizeof(int32_t) - 1) {
        ShapeLibReport("PartMalloc");
        return -1;
    }
    int32_t* data = static_cast<int32_t*>(oruMalloc(sizeof(int32_t) * size_t(n ? n : 1)));
    if (!data) {
        ShapeLibReport("PartMalloc");
        return -1;
    }
    parts->data = data;
    parts->capacity = n;
    parts->count = n;
    return 0;
}

// Growing does not carry the old entries over; the caller fills them in again.
int PartSet(PartArray* parts, int n) {
    if (n < 0)
        return -1;
    if (n > parts->capacity || !parts->data) {
        int32_t* data = static_cast<int32_t*>(oruMalloc(sizeof(int32_t) * size_t(n ? n : 1)));
        if (!data) {
            ShapeLibReport("PartMalloc");
            return -1;
        }
        // Released only after the new block is there, so a failed allocation leaves the array
        // usable.
        oruDelete(parts->data);
        parts->data = data;
        parts->capacity = n;
    }
    parts->count = n;
    return 0;
}

void PartFree(PartArray* parts) {
    if (parts->data)
        oruDelete(parts->data);
    parts->data = nullptr;
    parts->capacity = parts->count = 0;
}
