#include <cerrno>
#include <climits>

#include "shplib.h"

// The index record and the record header of the next record, whose content
// has `contentBytes` bytes.
int ShapeWriteHdr(ShapeFile* h, int contentBytes) {
    // Lengths are counted in 16-bit words in 32-bit fields: a set that would
    // pass that is refused rather than written with wrapped lengths.
    if (contentBytes < 0 || (long long)h->mainLength + 4 + contentBytes / 2 > (long long)INT_MAX ||
        (long long)h->indexLength + 4 > (long long)INT_MAX || h->nextRecord == INT_MAX) {
        errno = EFBIG;
        ShapeLibReport("ShapeWriteHdr");
        return -1;
    }
    if (BlobSet(&h->record, 8) != 0)
        return -1;
    SetBigInt4(h->record.data + 4, contentBytes / 2);
    SetBigInt4(h->record.data, h->mainLength);
    if (IndexWriteBlob(h, h->record.data, 8) != 0)
        return -1;
    SetBigInt4(h->record.data, h->nextRecord++);
    return ShapeWriteBlob(h, h->record.data, 8);
}
