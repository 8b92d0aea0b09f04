/*
 * Small stateless helpers that stand between GDAL and the raster source: they turn a dataset name
 * into a path, a GDAL type into a pixel code or value reader, and a source window into a block
 * size and georeference. Limits are checked by arithmetic on sizes alone, so a caller can refuse a
 * block before allocating it. Refusals are logged through printMsg and come back as false, while
 * an object of the scope class redirects GDAL's own messages for as long as it lives.
 */
#include "kellgdalutil.h"

#include <cmath>
#include <cstring>

#include <cpl_error.h>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "OruRasterPaths.h"
#include "kellutil.h"

bool kellgdalDatasetPath(const COruUString& directory, const COruUString& name, COruUString& path) {
    if (oruRasterFileInDirectory(directory, name, path))
        return true;
    // The message carries the name, so a refusal with an empty name returns false without one.
    if (!name.isEmpty()) {
        Formattable arg(icu::UnicodeString(name.getBuffer(), name.length()));
        printMsg(ORU_LEVEL_ERROR, "kellgdal", "kellgdal_E_NAMEOUTSIDEWORKSPACE", &arg);
    }
    return false;
}

int ORUPixelTypeFromGDAL(GDALDataType type) {
    switch (type) {
    case GDT_Byte:
        return 3;
    case GDT_UInt16:
        return 5;
    case GDT_Int16:
        return 6;
    case GDT_UInt32:
        return 7;
    case GDT_Int32:
        return 8;
    case GDT_Float32:
        return 9;
    case GDT_Float64:
        return 10;
    case GDT_CFloat32:
        return 12;
    case GDT_CFloat64:
        return 11;
    // Every type without a case shares code 7 with GDT_UInt32, so the code alone does not tell
    // which type the band has.
    default:
        return 7;
    }
}

namespace {
template <class T> double kellgdalReadValue(const void* p) {
    // Copying the bytes lets `p` point anywhere in a packed buffer, with no alignment needed. A
    // double holds each 32-bit integer exactly, so only the type changes.
    T v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}
} // namespace

double convertFromUINT8(const void* p) {
    return kellgdalReadValue<uint8_t>(p);
}
double convertFromINT8(const void* p) {
    return kellgdalReadValue<int8_t>(p);
}
double convertFromUINT16(const void* p) {
    return kellgdalReadValue<uint16_t>(p);
}
double convertFromINT16(const void* p) {
    return kellgdalReadValue<int16_t>(p);
}
double convertFromUINT32(const void* p) {
    return kellgdalReadValue<uint32_t>(p);
}
double convertFromINT32(const void* p) {
    return kellgdalReadValue<int32_t>(p);
}
double convertFromFLOAT(const void* p) {
    return kellgdalReadValue<float>(p);
}
double convertFromDOUBLE(const void* p) {
    return kellgdalReadValue<double>(p);
}

KellGdalValueReader kellgdalValueReader(GDALDataType type) {
    switch (type) {
    case GDT_Byte:
        return convertFromUINT8;
    case GDT_UInt16:
        return convertFromUINT16;
    case GDT_Int16:
        return convertFromINT16;
    case GDT_UInt32:
        return convertFromUINT32;
    case GDT_Int32:
        return convertFromINT32;
    case GDT_Float32:
        return convertFromFLOAT;
    case GDT_Float64:
        return convertFromDOUBLE;
    // Complex types end here too, although they have a pixel code above; a caller must test for
    // null before calling the reader.
    default:
        return nullptr;
    }
}

KellGdalBlockSize kellgdalBlockSize(double w, double h, double ow, double oh) {
    KellGdalBlockSize size;
    // The smaller ratio leaves the block at least as large as the output in both directions: 4096
    // by 2048 cells for 1024 by 1024 pixels give ratios 4 and 2, so scale 2 and a block of 2048 by
    // 1024.
    double scale = std::fmin(w / ow, h / oh);
    // Written as a negation so that NaN (from 0 / 0 on both axes) also becomes 1. A window smaller
    // than the output is not enlarged: 100 cells for 400 pixels stay 100.
    if (!(scale >= 1.0))
        scale = 1.0;
    size.scale = scale;
    // Windows never exceed GDAL's int sizes, so the results fit easily.
    size.width = static_cast<int64_t>(w / scale + 0.5);
    size.height = static_cast<int64_t>(h / scale + 0.5);
    return size;
}

bool kellgdalFileBlocksFit(GDALDatasetH dataset) {
    const int bands = GDALGetRasterCount(dataset);
    const char* interleave = GDALGetMetadataItem(dataset, "INTERLEAVE", "IMAGE_STRUCTURE");
    const bool byPixel = interleave != nullptr && std::strcmp(interleave, "PIXEL") == 0;
    int64_t together = 0; // bytes of one block of every band
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, b);
        int bx = 0, by = 0;
        GDALGetBlockSize(band, &bx, &by);
        const int64_t bytes = GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band));
        if (!kellgdalBlockFits(bx, by, bytes))
            return false;
        together += int64_t(bx) * by * bytes;
        // Four bands of 8192 by 8192 bytes make exactly 256 MiB and pass; a fifth goes over. For
        // bands of equal type and block size the product is at least that sum, so the call answers
        // false and logs the size of the combined block.
        if (byPixel && together > KELLGDAL_MAX_BLOCK_BYTES)
            return kellgdalBlockFits(bx, int64_t(by) * bands, bytes);
    }
    return true;
}

bool kellgdalBlockFits(int64_t width, int64_t height, int64_t bytesPerValue) {
    // Dividing the limit avoids a product that could overflow, and the tests for positive values
    // come first so that no divisor is zero. With height 8192 and 4-byte values the quotient is
    // 8192, the widest block accepted.
    if (width > 0 && height > 0 && bytesPerValue > 0 &&
        width <= KELLGDAL_MAX_BLOCK_BYTES / height / bytesPerValue)
        return true;
    Formattable w(static_cast<int64_t>(width)), h(static_cast<int64_t>(height));
    printMsg(ORU_LEVEL_ERROR, "kellgdal", "kellgdal_E_BLOCKTOOLARGE", &w, &h);
    return false;
}

void kellgdalReport(int level, const char* key) {
    printMsg(level, "kellgdal", key);
}

void kellgdalReport(int level, const char* key, int32_t argument) {
    Formattable arg(argument);
    printMsg(level, "kellgdal", key, &arg);
}

namespace {
void CPL_STDCALL kellgdalErrorToLog(CPLErr severity, CPLErrorNum, const char* text) {
    // Debug output is dropped here; warnings and failures alike are logged at warning level.
    if (severity < CE_Warning || !text)
        return;
    COruUString line("GDAL: ");
    COruUString message;
    message.setUTF8String(text);
    line += message;
    printMsg(ORU_LEVEL_WARNING, line);
}
} // namespace

// GDAL keeps a stack of handlers for each thread, so a scope must end on the thread that began it,
// and nested scopes must end in reverse order.
KellGdalErrorScope::KellGdalErrorScope() {
    CPLPushErrorHandler(kellgdalErrorToLog);
}

KellGdalErrorScope::~KellGdalErrorScope() {
    CPLPopErrorHandler();
}

void kellgdalBlockGeoReference(const double geo[6], double x, double y, double sx, double sy,
                               double offsetX, double offsetY, double out[6]) {
    const double a = geo[0], b = geo[1], c = geo[2], d = geo[3], e = geo[4], f = geo[5];
    // Source column and row (cell-centre based) of block cell (0, 0) in the
    // block's grid.
    const double col = x - 0.5 + (0.5 - offsetX) * sx;
    // With geo a = 10, c = 1005, x = 4, sx = 2 and no offset or rotation, col is 4 - 0.5 + 1 = 4.5
    // and out[2] is 1050, midway between the centres of cells 4 and 5. At sx = 1 the halves cancel
    // and col is x.
    const double row = y - 0.5 + (0.5 - offsetY) * sy;
    out[0] = a * sx;
    out[1] = b * sy;
    out[2] = c + a * col + b * row;
    out[3] = d * sx;
    out[4] = e * sy;
    out[5] = f + d * col + e * row;
}
