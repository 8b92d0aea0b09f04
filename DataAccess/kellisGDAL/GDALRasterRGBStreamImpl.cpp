/*
 * Renders the window of a raster into a single block of four-byte pixels. getData gathers the
 * window, output size and dataset, finds which of three renderer interfaces the renderer answers
 * to, and passes a job to the matching render function. Those functions read cells through GDAL,
 * which resamples the window to the block size, and write colours straight into the job's pixels.
 * They return false on failure, and getData then frees the buffer; on success the buffer passes to
 * a holder and the block gets a georeference of its own.
 */
#include "GDALRasterRGBStreamImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gdal_priv.h>

#include "COruRasterDataBlockImpl.h"
#include "DirectMemoryHolder.h"
#include "GDALRasterDatasetImpl.h"
#include "GDALRasterImpl.h"
#include "OruGDALRasterRenderer.h"
#include "kellgdalutil.h"
#include "kellutil.h"

namespace {

// What a rendering reads: the window, the block size and the target.
struct RgbStreamJob {
    // Borrowed: the dataset reference that getData holds must outlive the job.
    GDALDataset* dataset;
    int x, y, w, h;
    int width, height; // of the block
    // Room for width * height * 4 bytes, rows packed without padding and zeroed before rendering
    // starts.
    unsigned char* pixels;
};

// The band `number`, or null after "kellGDAL_E_INVALIDBAND".
GDALRasterBand* rgbStreamBand(GDALDataset* dataset, int number) {
    if (number >= 1 && number <= dataset->GetRasterCount())
        if (GDALRasterBand* band = dataset->GetRasterBand(number))
            return band;
    kellgdalReport(ORU_LEVEL_ERROR, "kellGDAL_E_INVALIDBAND", number);
    return nullptr;
}

// Reads the job's window into a target of the block's size. A 1000 x 500 window read into a 250 x
// 125 block yields about one cell in four each way. `pixelSpace` is the distance in bytes between
// neighbouring pixels: 4 writes one channel of interleaved pixels, 0 packs values at the size of
// `type`. The line spacing of 0 makes GDAL derive it from the pixel spacing and width.
bool rgbStreamRead(GDALRasterBand* band, int number, const RgbStreamJob& job, void* target,
                   GDALDataType type, GSpacing pixelSpace) {
    KellGdalErrorScope scope;
    if (band->RasterIO(GF_Read, job.x, job.y, job.w, job.h, target, job.width, job.height, type,
                       pixelSpace, 0, nullptr) == CE_None)
        return true;
    kellgdalReport(ORU_LEVEL_ERROR, "kellgdal_E_BANDREADERROR", number);
    return false;
}

// The band that says how opaque the colour bands' cells are, or null: the
// colour band's alpha mask (a mask GDAL derives from an alpha band), else a
// band interpreted as alpha. `number` becomes its band number (0 for a mask
// that is no band of the file, such as a rescaled 16-bit alpha band).
GDALRasterBand* rgbStreamAlphaBand(GDALDataset* dataset, GDALRasterBand* colour, int& number) {
    KellGdalErrorScope scope;
    number = 0;
    // The flag is tested first because GDAL also hands out a mask for bands without alpha, such as
    // an all-valid or no-data mask, and those are not wanted here.
    if (colour->GetMaskFlags() & GMF_ALPHA)
        if (GDALRasterBand* mask = colour->GetMaskBand()) {
            number = mask->GetBand();
            return mask;
        }
    const int count = dataset->GetRasterCount();
    // Bands are tried in file order, so with several alpha bands the first one wins.
    for (int i = 1; i <= count; ++i) {
        GDALRasterBand* band = dataset->GetRasterBand(i);
        if (band && band->GetColorInterpretation() == GCI_AlphaBand) {
            number = i;
            return band;
        }
    }
    return nullptr;
}

// Fills the red, green and blue bytes in one read per channel, then the alpha byte. The same band
// may serve several channels. A failed read stops at once, leaving the pixels partly written for
// getData to discard.
bool renderRGB(OruGDALRGBRenderer& renderer, const RgbStreamJob& job) {
    const int numbers[3] = {renderer.getRedBand(), renderer.getGreenBand(), renderer.getBlueBand()};
    GDALRasterBand* bands[3] = {nullptr, nullptr, nullptr};
    for (int channel = 0; channel < 3; ++channel) {
        // Channel 1 starts at byte 1 and steps by 4, so green lands in bytes 1, 5, 9 and so on.
        // Reading as GDT_Byte clamps wider types rather than rescaling them: a 16-bit value of
        // 1000 becomes 255.
        bands[channel] = rgbStreamBand(job.dataset, numbers[channel]);
        if (!bands[channel] || !rgbStreamRead(bands[channel], numbers[channel], job,
                                              job.pixels + channel, GDT_Byte, 4))
            return false;
    }
    // A file with an alpha band shows its cells as opaque as that band
    // says; otherwise every cell is opaque.
    int alphaNumber = 0;
    // Only the red band is asked for its mask, and the answer stands for all three channels.
    if (GDALRasterBand* alpha = rgbStreamAlphaBand(job.dataset, bands[0], alphaNumber))
        return rgbStreamRead(alpha, alphaNumber, job, job.pixels + 3, GDT_Byte, 4);
    // Widened before multiplying: 50000 x 50000 pixels would already overflow a 32-bit int.
    const int64_t count = int64_t(job.width) * job.height;
    for (int64_t i = 0; i < count; ++i)
        job.pixels[i * 4 + 3] = 255;
    return true;
}

// A temporary buffer of the block's size at `type`, or empty when it does
// not fit the block limit or memory.
std::vector<unsigned char> rgbStreamTemporary(const RgbStreamJob& job, GDALDataType type,
                                              bool& ok) {
    const int bytes = GDALGetDataTypeSizeBytes(type);
    // The limit is checked before allocating. Callers must look at `ok`, since an empty buffer
    // alone does not tell them why.
    ok = kellgdalBlockFits(job.width, job.height, bytes);
    std::vector<unsigned char> buffer;
    if (!ok)
        return buffer;
    // Running out of memory becomes a plain failure here, so no exception leaves the rendering and
    // getData can still free its pixels.
    try {
        buffer.resize(std::size_t(job.width) * job.height * bytes);
    } catch (...) {
        ok = false;
    }
    return buffer;
}

// Works in two stages: first a table with one colour per possible cell value is built, from the
// band's colour table or else as a grey ramp, then the raw values are read and looked up. A value
// without an entry leaves its pixel as the zeroes getData allocated.
bool renderColormap(OruGDALColormapRenderer& renderer, const RgbStreamJob& job) {
    const int number = renderer.getBand();
    GDALRasterBand* band = rgbStreamBand(job.dataset, number);
    if (!band)
        return false;
    // GDAL orders undefined, grey and palette first, so anything greater is a band with another
    // role, such as red or alpha, whose values are not palette indexes.
    if (band->GetColorInterpretation() > GCI_PaletteIndex) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellGDAL_E_BADCOLORSPACEFORCOLORMAP", number);
        return false;
    }
    const GDALDataType type = band->GetRasterDataType();
    if (type != GDT_Byte && type != GDT_UInt16) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellGDAL_E_ONLY8BITAND16BITUNSIGNEDCOLORMAPALLOWED",
                       number);
        return false;
    }
    // The tables get limit + 1 entries, 256 or 65536, so every value the type can hold is a valid
    // index and the pixel loop needs no range check.
    const int limit = type == GDT_Byte ? 255 : 65535;
    // Colours by value: red, green, blue, alpha and whether the value has
    // an entry at all.
    std::vector<uint32_t> colours(std::size_t(limit) + 1, 0);
    std::vector<unsigned char> known(std::size_t(limit) + 1, 0);
    {
        KellGdalErrorScope scope;
        if (const GDALColorTable* table = band->GetColorTable()) {
            const bool grey = table->GetPaletteInterpretation() == GPI_Gray;
            // A colour table may list more entries than the type has values; the surplus must not
            // be written past the end of `colours`.
            const int count = std::min(table->GetColorEntryCount(), limit + 1);
            for (int v = 0; v < count; ++v) {
                const GDALColorEntry* e = table->GetColorEntry(v);
                if (!e)
                    continue;
                unsigned char rgba[4] = {static_cast<unsigned char>(e->c1),
                                         static_cast<unsigned char>(grey ? e->c1 : e->c2),
                                         static_cast<unsigned char>(grey ? e->c1 : e->c3),
                                         static_cast<unsigned char>(grey ? 255 : e->c4)};
                // Copied as bytes, here and again into the pixels, so the order red, green, blue,
                // alpha holds whatever the machine's byte order.
                std::memcpy(&colours[v], rgba, 4);
                known[v] = 1;
            }
        } else {
            // A grey ramp over the band's values. Values above 255 (16-bit
            // bands) are spread over the 256 greys rather than wrapped.
            double minimum = 0, maximum = 0;
            // The exact, forced statistics may scan the whole band when the file has none stored,
            // which can be slow for a large image. If that fails, GetMinimum and GetMaximum give
            // stored values or the limits of the data type, so `has` need not be looked at.
            if (band->GetStatistics(FALSE, TRUE, &minimum, &maximum, nullptr, nullptr) != CE_None) {
                int has = 0;
                minimum = band->GetMinimum(&has);
                maximum = band->GetMaximum(&has);
            }
            auto clampValue = [limit](double v) {
                // Written as a negation so that NaN also becomes 0; converting NaN to int would be
                // undefined.
                if (!(v >= 0))
                    return 0;
                return v > limit ? limit : static_cast<int>(v); // truncated
            };
            const int low = clampValue(minimum), high = clampValue(maximum);
            // Up to a maximum of 255 each value is its own grey, so 50 stays 50 whatever the
            // minimum. Above that the range is stretched: with low 1000 and high 3000, the value
            // 2000 gives 1000 * 255 / 2000 = 127. The divisor of at least 1 covers a band whose
            // cells are all equal.
            for (int v = low; v <= high; ++v) {
                const int grey =
                    high <= 255 ? v : int((double(v - low) * 255.0) / std::max(1, high - low));
                const unsigned char g = static_cast<unsigned char>(grey);
                unsigned char rgba[4] = {g, g, g, 255};
                std::memcpy(&colours[v], rgba, 4);
                known[v] = 1;
            }
        }
    }
    bool ok = false;
    std::vector<unsigned char> values = rgbStreamTemporary(job, type, ok);
    // Read in the band's own type, because the values are table indexes. GDAL's default
    // nearest-neighbour resampling suits them too: averaging two indexes would give an unrelated
    // colour.
    if (!ok || !rgbStreamRead(band, number, job, values.data(), type, 0))
        return false;
    const int64_t count = int64_t(job.width) * job.height;
    for (int64_t i = 0; i < count; ++i) {
        unsigned v;
        if (type == GDT_Byte) {
            v = values[i];
        } else {
            uint16_t v16;
            // The buffer holds plain bytes, so the value is copied out instead of being read
            // through a uint16_t pointer.
            std::memcpy(&v16, &values[i * 2], 2);
            v = v16;
        }
        if (known[v])
            std::memcpy(job.pixels + i * 4, &colours[v], 4);
    }
    return true;
}

// Lets the renderer turn each raw cell value into a colour. The band is read in its own type, and
// `reader` converts one stored value into the form getColor takes; a type without a reader is
// reported and refused before anything is allocated.
bool renderOldStyle(OruGDALOldRasterRenderer& renderer, const RgbStreamJob& job) {
    const int number = renderer.getBand();
    GDALRasterBand* band = rgbStreamBand(job.dataset, number);
    if (!band)
        return false;
    const GDALDataType type = band->GetRasterDataType();
    const KellGdalValueReader reader = kellgdalValueReader(type);
    if (!reader) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellGDAL_E_INVALIDBANDDATATYPE", number);
        return false;
    }
    bool ok = false;
    std::vector<unsigned char> values = rgbStreamTemporary(job, type, ok);
    if (!ok || !rgbStreamRead(band, number, job, values.data(), type, 0))
        return false;
    const int bytes = GDALGetDataTypeSizeBytes(type);
    const int64_t count = int64_t(job.width) * job.height;
    unsigned char* out = job.pixels;
    if (type == GDT_Byte) {
        // 256 look-ups instead of one per pixel.
        unsigned char table[256][4];
        for (int v = 0; v < 256; ++v)
            renderer.getColor(v, table[v][0], table[v][1], table[v][2], table[v][3]);
        for (int64_t i = 0; i < count; ++i)
            std::memcpy(out + i * 4, table[values[i]], 4);
        return true;
    }
    for (int64_t i = 0; i < count; ++i) {
        unsigned char* p = out + i * 4;
        // The step is the size of the type: for 32-bit values, pixel 3 starts at byte 12.
        renderer.getColor(reader(&values[i * bytes]), p[0], p[1], p[2], p[3]);
    }
    return true;
}

} // namespace

// The raster owns this stream in turn, so the internal count is used: a public reference would
// keep the raster's public count from ever falling to 0.
GDALRasterRGBStreamImpl::GDALRasterRGBStreamImpl(GDALRasterImpl* raster) : m_pRaster(raster) {
    if (m_pRaster)
        m_pRaster->internalAddRef();
}

GDALRasterRGBStreamImpl::~GDALRasterRGBStreamImpl() {
    if (m_pRaster)
        m_pRaster->internalRelease();
}

IOruRasterDataBlock* GDALRasterRGBStreamImpl::getData() {
    if (!m_bMore)
        return nullptr;
    // Every way out ends the stream: a caller that reads while hasMore is
    // set never spins on a block that cannot be made.
    m_bMore = false;
    if (!m_pRaster)
        return nullptr;
    TOruRef<OruGDALRasterRenderer> renderer(m_pRaster->getRenderer());
    TOruRef<GDALRasterDatasetImpl> dataset(m_pRaster->getDataset());
    if (!renderer || !dataset || !dataset->getGDALDatasetHandle())
        return nullptr;

    double geo[6];
    dataset->getGeoReference(geo[0], geo[1], geo[2], geo[3], geo[4], geo[5]);
    double x, y, w, h, ow, oh;
    m_pRaster->getInputWindow(x, y, w, h);
    m_pRaster->getOutputSize(ow, oh);
    const KellGdalBlockSize size = kellgdalBlockSize(w, h, ow, oh);

    // The interfaces are tried in the order RGB, colour map, old style, and the first one answered
    // decides. A renderer with none of them ends the stream before any memory is taken.
    TOruRef<OruGDALRGBRenderer> rgb =
        oruQuery<OruGDALRGBRenderer>(renderer.get(), ORU_IID_GDALRGBRENDERER);
    TOruRef<OruGDALColormapRenderer> colormap =
        oruQuery<OruGDALColormapRenderer>(renderer.get(), ORU_IID_GDALCOLORMAPRENDERER);
    TOruRef<OruGDALOldRasterRenderer> old =
        oruQuery<OruGDALOldRasterRenderer>(renderer.get(), ORU_IID_GDALOLDRASTERRENDERER);
    if (!rgb && !colormap && !old)
        return nullptr;
    // Must come before the size is multiplied out and narrowed to int for the job.
    if (!kellgdalBlockFits(size.width, size.height, 4))
        return nullptr;
    const int64_t bytes = size.width * size.height * 4;
    // Zeroed memory matters: renderColormap skips values that have no colour, and their pixels
    // must read as transparent black.
    auto* pixels = static_cast<unsigned char*>(oruCalloc(std::size_t(bytes), 1));
    if (!pixels)
        return nullptr;
    RgbStreamJob job{dataset->getGDALDatasetHandle(),
                     int(x),
                     int(y),
                     int(w),
                     int(h),
                     int(size.width),
                     int(size.height),
                     pixels};
    bool ok = rgb        ? renderRGB(*rgb.get(), job)
              : colormap ? renderColormap(*colormap.get(), job)
                         : renderOldStyle(*old.get(), job);
    if (!ok) {
        oruDelete(pixels);
        return nullptr;
    }
    // From here the holder owns the pixels and frees them with oruDelete; only if it could not be
    // made are they still this method's to free.
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(pixels, long(bytes), oruDelete));
    if (!holder) {
        oruDelete(pixels);
        return nullptr;
    }
    auto* block =
        new COruRasterDataBlockImpl(holder.get(), 0, 0, long(size.width), long(size.height), 7);
    if (!block)
        return nullptr;
    double blockGeo[6];
    // The cell size is passed in source cells per block pixel: a window 1000 cells wide in a block
    // 250 pixels wide gives 4.
    kellgdalBlockGeoReference(geo, x, y, w / double(size.width), h / double(size.height), 0, 0,
                              blockGeo);
    block->setGeoReference(blockGeo[0], blockGeo[1], blockGeo[2], blockGeo[3], blockGeo[4],
                           blockGeo[5]);
    return block;
}
