#include "CShpHeader.h"

#include "CShpFileReader.h"
#include "shpbytes.h"

CShpHeader::CShpHeader() : boundingBox(new CShpBoundingBoxImpl()) {}

CShpHeader::~CShpHeader() {
    oruRelease(boundingBox);
}

void CShpHeader::decode(const unsigned char* b) {
    fileCode = shpGetI32BE(b);
    for (int i = 0; i < 5; ++i)
        reserved[i] = shpGetI32BE(b + 4 + 4 * i);
    fileLength = shpGetI32BE(b + 24);
    version = shpGetI32LE(b + 28);
    shapeType = shpGetI32LE(b + 32);
    if (boundingBox)
        boundingBox->set(shpGetF64LE(b + 36), shpGetF64LE(b + 44), shpGetF64LE(b + 52),
                         shpGetF64LE(b + 60));
    zMin = shpGetF64LE(b + 68);
    zMax = shpGetF64LE(b + 76);
    mMin = shpGetF64LE(b + 84);
    mMax = shpGetF64LE(b + 92);
}

int CShpHeader::read(CShpFileReader* reader) {
    unsigned char bytes[SIZE];
    if (!reader || !reader->readAt(0, bytes, SIZE)) {
        int err = CShpFileReader::getError(reader);
        return err ? err : -1;
    }
    decode(bytes);
    return 0;
}
