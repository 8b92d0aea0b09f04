// libFuzzer harness: arbitrary bytes as well-known binary, shape binary,
// well-known text, the engine's shape buffer (either byte order, with and
// without keeping invalid shapes) and trusted polygon rings. The first byte
// chooses the reader; the rest is handed over with its true size (the text
// with a terminator added). Whatever is read is written back in every form,
// and its rings are tested, split and verified.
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
    const int32_t order = (data[0] >> 4) & 1 ? SG_BYTE_ORDER_BIG : SG_BYTE_ORDER_LITTLE;
    int32_t type = 0;
    switch (data[0] % 5) {
    case 0:
        rc = SgShapeFromWkb(body, n, shape);
        SgsWkbSize(body, n, &announced);
        break;
    case 1:
        rc = SgShapeFromBinary(body, n, shape);
        SgsBinarySize(body, n, &announced);
        break;
    case 3:
        rc = SgShapeFromBinaryByteOrder(body, n, order, &type, shape, (data[0] >> 5) & 1);
        break;
    case 4:
        rc = SgShapePolygonFromTrustedBinary(body, n, order, shape);
        break;
    default: {
        std::string text(reinterpret_cast<const char*>(body), size - 1);
        rc = SgShapeFromText(0, text.c_str(), shape);
        break;
    }
    }
    // A shape kept though invalid is written and tested as well.
    (void)rc;
    {
        int32_t len = 0;
        if (SgShapeGetWkbSize(shape, &len) == 0) {
            std::vector<unsigned char> out(static_cast<size_t>(len));
            SgShapeToWkb(shape, len, &len, out.data());
        }
        if (SgShapeGetBinarySize(shape, &len) == 0) {
            std::vector<unsigned char> out(static_cast<size_t>(len));
            SgShapeToBinary(shape, len, &len, out.data());
        }
        if (SgShapeGetBinarySize(shape, &len) == 0) {
            std::vector<unsigned char> out(static_cast<size_t>(len));
            SgShapeToBinaryByteOrder(shape, len, &len, out.data(), order);
        }
        if (SgShapeHasJoinedRings(shape)) {
            int32_t changed = 0;
            SgShapeInclusionsToRings(shape, &changed);
        }
        SgShapeSetInclusionsAreRings(shape, 1);
        SgsShapeVerify(shape);
        if (SgShapeGetTextSize(shape, &len) == 0) {
            std::vector<char> out(static_cast<size_t>(len));
            SgShapeToText(shape, SG_SQL_POINT, len, out.data());
        }
    }
    SgShapeFree(shape);
    SgCoordRefFree(ref);
    return 0;
}
