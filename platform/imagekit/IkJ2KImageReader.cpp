/*
 * Opens a JPEG 2000 file through GDAL and copies windows of its cells into one caller-owned buffer
 * for each band. `initialize` opens the dataset, checks it and fills in size, type, colour,
 * magnifications and position; `read` and `getPalette` then work on that same open handle, which
 * the destructor closes. `read` turns a scene's cells back into full-resolution cells and leaves
 * the reduction to GDAL.
 */
#include "IkJ2KImageReader.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <cpl_error.h>
#include <gdal.h>

namespace imagekit {

namespace {

// Readers on other threads wait in `std::call_once` until the drivers are registered, so none
// looks up a driver in a half-filled list.
void ikGdalRegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Types without a case, such as GDAL's complex ones, become IK_DATATYPE_INVALID, on which
// `initialize` gives up.
IkDataType ikTypeOfGdal(GDALDataType type) {
    switch (type) {
    case GDT_Byte:
        return IK_DATATYPE_UINT8;
    case GDT_UInt16:
        return IK_DATATYPE_UINT16;
    case GDT_Int16:
        return IK_DATATYPE_SINT16;
    case GDT_UInt32:
        return IK_DATATYPE_UINT32;
    case GDT_Int32:
        return IK_DATATYPE_SINT32;
    case GDT_Float32:
        return IK_DATATYPE_FLOAT32;
    case GDT_Float64:
        return IK_DATATYPE_FLOAT64;
    default:
        return IK_DATATYPE_INVALID;
    }
}

GDALDataType ikGdalOfType(IkDataType type) {
    switch (type) {
    case IK_DATATYPE_UINT8:
        return GDT_Byte;
    case IK_DATATYPE_UINT16:
        return GDT_UInt16;
    case IK_DATATYPE_SINT16:
        return GDT_Int16;
    case IK_DATATYPE_UINT32:
        return GDT_UInt32;
    case IK_DATATYPE_SINT32:
        return GDT_Int32;
    case IK_DATATYPE_FLOAT32:
        return GDT_Float32;
    case IK_DATATYPE_FLOAT64:
        return GDT_Float64;
    default:
        return GDT_Unknown;
    }
}

// GDAL's messages are the kit's business: its callers see statuses only.
struct IkQuietGdal {
    // GDAL keeps its handlers on a stack, so each push needs its pop; tying the pair to a scope
    // keeps it balanced on early returns.
    IkQuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~IkQuietGdal() { CPLPopErrorHandler(); }
};

} // namespace

IkJ2KImageReader::IkJ2KImageReader(const IkFileSpec& spec, bool, double) : m_spec(spec) {}

IkJ2KImageReader::~IkJ2KImageReader() {
    // The handle is also set when `initialize` gave up after opening the file, so the close
    // depends on it and not on m_initialized.
    if (m_dataset) {
        IkQuietGdal quiet;
        GDALClose(static_cast<GDALDatasetH>(m_dataset));
    }
}

int IkJ2KImageReader::initialize() {
    if (m_initialized)
        return IK_STATUS_SUCCESS;
    ikGdalRegisterOnce();
    IkQuietGdal quiet;
    const char* const drivers[] = {"JP2OpenJPEG", nullptr};
    GDALDatasetH ds =
        GDALOpenEx(m_spec.utf8(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!ds)
        return IK_STATUS_CANNOT_OPEN;
    m_dataset = ds;
    m_width = GDALGetRasterXSize(ds);
    m_height = GDALGetRasterYSize(ds);
    m_bands = GDALGetRasterCount(ds);
    if (m_width < 1 || m_height < 1 || m_bands < 1)
        return IK_STATUS_FAILURE;
    GDALRasterBandH first = GDALGetRasterBand(ds, 1);
    m_type = ikTypeOfGdal(GDALGetRasterDataType(first));
    if (m_type == IK_DATATYPE_INVALID)
        return IK_STATUS_FAILURE;
    // `read` asks GDAL for m_type whatever the band, so one sample type has to hold for all of
    // them.
    for (int b = 2; b <= m_bands; ++b)
        if (GDALGetRasterDataType(GDALGetRasterBand(ds, b)) != GDALGetRasterDataType(first))
            return IK_STATUS_FAILURE;
    // GDAL decodes a tile whole, at the size the file declares for its
    // tiles (not bounded by the image's): a tile larger than a scene may be
    // is refused before anything is read.
    for (int b = 1; b <= m_bands; ++b) {
        int bx = 0, by = 0;
        GDALGetBlockSize(GDALGetRasterBand(ds, b), &bx, &by);
        // The product is taken in doubles because two ints could overflow. A 16384 by 16384 tile
        // of one-byte samples is exactly the 268435456 bytes allowed and passes; with two-byte
        // samples it is refused.
        if (bx < 1 || by < 1 ||
            double(bx) * double(by) * getNumBytes(m_type) > double(IK_MAX_SCENE_BYTES))
            return IK_STATUS_TOO_LARGE;
    }
    m_colorSpace = m_bands >= 3 ? IK_COLORSPACE_RGB : IK_COLORSPACE_GRAYSCALE;
    m_maxMag = 1.0;
    // GDAL decodes any power-of-two reduction (from the code stream's own
    // resolution levels where it has them), down to a single cell.
    m_minMag = levelToMag(int(std::floor(std::log2(double(std::max(m_width, m_height))))));
    double gt[6];
    // GDAL's origin is the outer corner of the first cell, while m_geo holds that cell's centre:
    // origin 1000 with cells 2 wide gives 1001, origin 5000 with cells of -2 gives 4999.
    if (GDALGetGeoTransform(ds, gt) == CE_None) {
        m_geoImplicit = false;
        m_geo.x = gt[0] + gt[1] / 2;
        m_geo.y = gt[3] + gt[5] / 2;
        m_geo.xRes = gt[1];
        m_geo.yRes = gt[5];
    }
    m_initialized = true;
    return IK_STATUS_SUCCESS;
}

bool IkJ2KImageReader::getPalette(std::vector<unsigned char>& rgba) const {
    if (!m_dataset || m_bands != 1)
        return false;
    GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(m_dataset, 1));
    if (!table || GDALGetPaletteInterpretation(table) != GPI_RGB)
        return false;
    // The cap is the number of values a 16-bit index can take. Entries are four bytes each, and
    // one that GDAL does not return stays all zero.
    const int count = std::min(GDALGetColorEntryCount(table), 65536);
    rgba.assign(std::size_t(count) * 4, 0);
    for (int i = 0; i < count; ++i)
        if (const GDALColorEntry* e = GDALGetColorEntry(table, i)) {
            rgba[i * 4] = static_cast<unsigned char>(e->c1);
            rgba[i * 4 + 1] = static_cast<unsigned char>(e->c2);
            rgba[i * 4 + 2] = static_cast<unsigned char>(e->c3);
            rgba[i * 4 + 3] = static_cast<unsigned char>(e->c4);
        }
    return true;
}

int IkJ2KImageReader::read(const IkScene& scene, void** bandBuffers) {
    if (int status = checkScene(scene))
        return status;
    if (!bandBuffers)
        return IK_STATUS_FAILURE;
    const double mag = scene.getMagnification();
    // The full-resolution cells under the scene.
    const double x0 = scene.getUpperLeftCol() / mag, y0 = scene.getUpperLeftRow() / mag;
    // Cut at the image's edge, because a last column may be covered only in part: 5 cells at 0.5
    // make 3 columns, and 3 / 0.5 = 6 is cut back to 5.
    const double x1 =
        std::min(double(m_width), (scene.getUpperLeftCol() + scene.getNumCols()) / mag);
    const double y1 =
        std::min(double(m_height), (scene.getUpperLeftRow() + scene.getNumRows()) / mag);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // GDAL resamples from the fractional window; the integer window passed beside it is rounded
    // outwards so that it contains the fractional one.
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = x0;
    extra.dfYOff = y0;
    extra.dfXSize = x1 - x0;
    extra.dfYSize = y1 - y0;
    const int ix0 = int(std::floor(x0)), iy0 = int(std::floor(y0));
    const int ix1 = std::min(int(m_width), int(std::ceil(x1))),
              iy1 = std::min(int(m_height), int(std::ceil(y1)));
    if (ix1 <= ix0 || iy1 <= iy0)
        return IK_STATUS_BAD_SCENE;
    IkQuietGdal quiet;
    // GDAL counts bands from 1, the buffers from 0. The zero spacings mean packed samples, so a
    // buffer needs columns * rows * bytes of m_type. When a band fails, the buffers before it are
    // already filled.
    for (int b = 0; b < m_bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(m_dataset, b + 1);
        if (!bandBuffers[b] ||
            GDALRasterIOEx(band, GF_Read, ix0, iy0, ix1 - ix0, iy1 - iy0, bandBuffers[b],
                           int(scene.getNumCols()), int(scene.getNumRows()), ikGdalOfType(m_type),
                           0, 0, &extra) != CE_None)
            return IK_STATUS_READ_FAILED;
    }
    return IK_STATUS_SUCCESS;
}

} // namespace imagekit
