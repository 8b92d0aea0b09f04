// libFuzzer harness: arbitrary bytes as well-known binary, shape binary and
// well-known text. The first byte chooses the reader; the rest is handed
// over with its true size (the text with a terminator added). Whatever is
// read is written back in all three forms.
#include <cstdint>
#include <string>
#include <vector>

#include "shapegeom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    SG_COORDREF ref = nullptr;
    SG_SHAPE shape = nullptr;
    if (SgCoordRefCreate(&ref) != 0)
        return 0;
    SgCoordRefSetXY(ref, -1e6, -1e6, 1000);
    if (SgShapeCreate(ref, &shape) != 0) {
        SgCoordRefFree(ref);
        return 0;
    }
    const unsigned char* body = data + 1;
    const int32_t n = static_cast<int32_t>(size - 1);
    int rc = 0;
    int32_t announced = 0;
    switch (data[0] % 3) {
    case 0:
        rc = SgShapeFromWkb(body, n, shape);
        SgsWkbSize(body, n, &announced);
        break;
    case 1:
        rc = SgShapeFromBinary(body, n, shape);
        SgsBinarySize(body, n, &announced);
        break;
    default: {
        std::string text(reinterpret_cast<const char*>(body), size - 1);
        rc = SgShapeFromText(0, text.c_str(), shape);
        break;
    }
    }
    if (rc == 0) {
        int32_t len = 0;
        if (SgShapeGetWkbSize(shape, &len) == 0) {
            std::vector<unsigned char> out(static_cast<size_t>(len));
            SgShapeToWkb(shape, len, &len, out.data());
        }
        if (SgShapeGetBinarySize(shape, &len) == 0) {
            std::vector<unsigned char> out(static_cast<size_t>(len));
            SgShapeToBinary(shape, len, &len, out.data());
        }
        if (SgShapeGetTextSize(shape, &len) == 0) {
            std::vector<char> out(static_cast<size_t>(len));
            SgShapeToText(shape, SG_SQL_POINT, len, out.data());
        }
    }
    SgShapeFree(shape);
    SgCoordRefFree(ref);
    return 0;
}
