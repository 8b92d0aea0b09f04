#pragma once

#include <cstdint>

#include "CShpBoundingBoxImpl.h"

class CShpFileReader;

// The 100-byte header shared by the main (.shp) and index (.shx) files.
class CShpHeader {
  public:
    enum { SIZE = 100 };

    CShpHeader();
    ~CShpHeader();
    CShpHeader(const CShpHeader&) = delete;
    CShpHeader& operator=(const CShpHeader&) = delete;

    // Reads the header at the start of the reader's file. 0, or the reader's
    // error on a short read (-1 when the reader shows none).
    int read(CShpFileReader* reader);
    // Decodes 100 header bytes.
    void decode(const unsigned char* bytes);

    int32_t fileCode = 0;
    int32_t reserved[5] = {0, 0, 0, 0, 0};
    int32_t fileLength = 0; // in 16-bit words, header included
    int32_t version = 0;
    int32_t shapeType = 0;
    double zMin = 0.0, zMax = 0.0, mMin = 0.0, mMax = 0.0;
    // The extent (a reference held by the header).
    CShpBoundingBoxImpl* boundingBox;
};
