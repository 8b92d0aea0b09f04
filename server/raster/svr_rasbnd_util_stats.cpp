// Band statistics from stored tiles. See svr_rasbnd_util_stats.h.
#include "svr_rasbnd_util_stats.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "svr_buf.h"
#include "svr_rasbnd_util.h"
#include "svr_rasbnd_util_opbase.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

enum : int32_t {
    kInvalidStats = -311, // "Invalid raster band statistics"
    kStatsObject = 2,
};

// Picks the stream limits out of the connection's array by index; fields not assigned here stay 0.
DB_STREAM_SPEC specOf(const LONG* spec) {
    DB_STREAM_SPEC s{};
    s.min_size = spec[SV_SPEC_MIN_SIZE];
    s.max_size = spec[SV_SPEC_MAX_SIZE];
    s.min_objects = spec[SV_SPEC_MIN_OBJECTS];
    s.max_array_size = spec[SV_SPEC_MAX_ARRAY_SIZE];
    s.attribute_bytes = spec[SV_SPEC_ATTRIBUTE_BYTES];
    s.shape_point_bytes = spec[SV_SPEC_SHAPE_POINT_BYTES];
    s.blob_bytes = spec[SV_SPEC_BLOB_BYTE];
    s.max_bytes_per_blob = spec[SV_SPEC_MAX_BYTES_PER_BLOB];
    return s;
}

} // namespace

// The stream is closed before its record is freed. After a failed create the pointer is null and
// nothing is closed.
LocalDBstream::~LocalDBstream() {
    if (m_stream != nullptr) {
        DB_stream_close(m_stream, 1, 1);
        std::free(m_stream);
    }
}

// Opens the stream under a label made of the server id and the stream sequence, with 1 in place of
// a sequence that is not positive: server 412 with sequence 0 gives "412_1". Call it once per
// object, since only the last stream is remembered.
_DB_StreamRecord* LocalDBstream::create() {
    DB_STREAM_LABEL label{};
    const LONG next = m_handle->streamSequence > 0 ? m_handle->streamSequence : 1;
    std::snprintf(label.text, sizeof label.text, "%d_%d", static_cast<int>(m_handle->serverId),
                  static_cast<int>(next));
    const int rc = DB_stream_init(&m_stream, m_handle->dbConnection, m_handle->userName, label,
                                  specOf(m_handle->streamSpec));
    if (rc != 0) {
        // The record is freed here and the pointer reset, so the destructor does not close a
        // stream that failed to open.
        std::free(m_stream);
        m_stream = nullptr;
        throw rc;
    }
    return m_stream;
}

RasterBandUtil::RasterBandUtil(srvr_info* handle, ZE_RASBANDINFO* band, int geo_raster)
    : m_handle(handle), m_band(band), m_geoRaster(geo_raster) {}

RasterBandUtil::~RasterBandUtil() {
    std::free(m_list);
}

// Only writes to the connection's log; the caller still has to throw.
void RasterBandUtil::printError(const char* where, const char* what) {
    ZES_print_zelerr(&m_handle->errorLog, 0, "\nError: %s\n       %s\n", where, what);
}

// Reads the band's stored tiles once for the basic figures and, for pixels of more than 8 bits, a
// second time for the histogram, whose bins depend on the minimum and maximum of the first pass.
// The results point into this object, so they last until the next call or its destruction.
void RasterBandUtil::calculateStats(ZelStatistics** out, long& count) {
    count = 0;
    const ULONG types = static_cast<ULONG>(m_band->values[ZE_RASBAND_TYPES]);
    const bool interleaved = ZES_pixel_word_interleave(types) == 1;
    // The first band of an interleaved raster covers all three channels, so the others stop with
    // count 0 and *out left unset.
    if (interleaved && m_band->values[ZE_RASBAND_SEQUENCE] != 1)
        return;
    ZelRasterBand band(m_band);
    tarnex::ZelRasterTile tile(band, &m_handle->errorLog);
    if (!band.checkCompressionType())
        throw int(ZEL_RAS_BAD_COMPRESSION);
    const ZE_RASBAND_STATS* request = static_cast<const ZE_RASBAND_STATS*>(m_band->stats);
    const long F = request != nullptr ? request->bin_function : 1;
    const long K = request != nullptr ? request->num_bins : 0;
    const double* boundaries = request != nullptr ? request->bin_table : nullptr;
    long level = 0;
    // With bin function 1 a negative bin count names the pyramid level to read, capped at the
    // highest: -3 reads level 3, or level 2 if that is the top. The smallest LONG or INT means the
    // top level and is tested first, as negating it could overflow.
    if (F == 1 && K < 0) {
        level = K == LONG_MIN || K == INT_MIN ? band.getMaxLevel() : -K;
        if (band.getMaxLevel() < level)
            level = band.getMaxLevel();
    }
    LocalDBstream local(m_handle);
    _DB_StreamRecord* db = local.create();
    DB_stream_set_rastercolumn_id(db, m_band->column_id);
    const ENVELOPE extent = *band.getBlockExtentByLevel(level);
    // Kept as a lambda because the second pass must start the same query again from the first
    // tile.
    auto query = [&] {
        const int rc = DB_stream_query_pixel_data(
            db, m_band->raster_id, m_band->values[ZE_RASBAND_ID], level, &extent,
            static_cast<LONG>(band.originColumn()), static_cast<LONG>(band.originRow()),
            tile.zipSize(), m_geoRaster, 0);
        if (rc != 0)
            throw rc;
    };
    // Each stored tile decoded, then given to visit.
    auto walk = [&](auto visit, bool to_end) {
        for (;;) {
            LONG length = 0;
            char* data = nullptr;
            const int rc =
                DB_stream_next_pixel_data(db, nullptr, nullptr, &data, &length, m_geoRaster,
                                          m_geoRaster ? tile.dataBytes() : 0);
            if (rc == ZEL_RAS_NO_TILE)
                return;
            if (rc != 0) {
                if (to_end)
                    throw rc;
                return;
            }
            if (length == 0)
                continue;
            long n = length;
            tile.decode(reinterpret_cast<const unsigned char*>(data), n,
                        static_cast<_RasterBitMapRec**>(nullptr));
            visit();
        }
    };
    // The statistics are members, so what an earlier call left is cleared before new tiles are
    // added.
    for (ZelStatistics& s : m_stats) {
        s.clear();
        s.binTable = nullptr;
    }
    query();
    const int bits = tile.bitsPerPixel();
    // Three channels of 8 bits are gathered in one pass, with one bin per possible value, so no
    // range is needed first.
    if (bits == 24) {
        double* h[3];
        for (int k = 0; k < 3; ++k) {
            m_stats[k].binFunction = 2;
            h[k] = m_stats[k].histogramAlloc(256);
            if (h[k] == nullptr)
                throw int(ZEL_RAS_NO_MEMORY);
        }
        walk([&] { tile.calculateStats(&m_stats[0], &m_stats[1], &m_stats[2], h[0], h[1], h[2]); },
             true);
    } else if (bits <= 8) {
        m_stats[0].binFunction = 2;
        // One bin per possible value: 2 for 1-bit pixels, 16 for 4-bit and 256 for 8-bit.
        double* h = m_stats[0].histogramAlloc(1L << bits);
        if (h == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
        walk([&] { tile.calculateStats(&m_stats[0], h); }, true);
    } else {
        walk([&] { tile.calculateStats(&m_stats[0], nullptr); }, true);
    }
    // Tested before the range is formed, since without a counted pixel the minimum and maximum
    // mean nothing.
    if (m_stats[0].count == 0) {
        printError("RasterBandUtil::calculateStats", "No stats available if count is 0.");
        throw int(kInvalidStats);
    }
    if (bits > 8) {
        ZelStatistics& s = m_stats[0];
        const int type = ZES_pixel_word_type(types);
        const bool integer = type == ZEL_PIXEL_UINT16 || type == ZEL_PIXEL_INT16 ||
                             type == ZEL_PIXEL_UINT32 || type == ZEL_PIXEL_INT32;
        // The number of integer values from minimum to maximum; other types get 0 and so never one
        // bin per value. Values 100 to 355 give 256 and a bin each, while 100 to 356 give 257 and
        // fall to function 3 with 256 bins.
        const double range = integer ? double(static_cast<int64_t>(s.maximum - s.minimum + 1)) : 0;
        long bins = 256;
        if (F == 1 && integer && range >= 1 && range <= 256) {
            s.binFunction = 2;
            bins = static_cast<long>(range);
        } else if (F == 1) {
            s.binFunction = 3;
        } else {
            s.binFunction = static_cast<int>(F);
            bins = K;
            if (F == ZES_BIN_FUNCTION_TABLE)
                s.binTable = boundaries;
        }
        // Guards the caller's bin count, which is used as given when the function is not 1.
        if (bins <= 0 || bins > 65536)
            throw int(ZEL_RAS_BAD_VALUE);
        double* h = s.histogramAlloc(bins);
        if (h == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
        query();
        walk([&] { tile.getHistogram(&s, h, boundaries); }, false);
    }
    count = bits == 24 ? 3 : 1;
    *out = m_stats;
}

// Stores each statistics object under its band's id. A single one goes to this band; three need
// the ids of all bands of the raster, read from the database or, for a geo raster, taken as 1 to
// 3. A failure is thrown at once, after the earlier bands have already been passed to the store.
void RasterBandUtil::saveStats(ZelStatistics* statistics, long count) {
    if (count == 3) {
        std::free(m_list);
        m_list = nullptr;
        m_listCount = 0;
        if (!m_geoRaster) {
            const int rc = DB_rasterband_get_info_list(m_handle->dbConnection, m_band->column_id,
                                                       m_band->raster_id, &m_list, &m_listCount);
            if (rc != 0)
                throw rc;
            // The three objects are matched to the list by position, so any other length cannot be
            // used.
            if (m_listCount != 3)
                throw int(ZE_FAILURE);
        }
    }
    for (long i = 0; i < count; ++i) {
        unsigned char* blob = nullptr;
        long length = 0;
        statistics[i].getSerializedObject(&blob, &length);
        const LONG band_id = count == 1          ? m_band->values[ZE_RASBAND_ID]
                             : m_list != nullptr ? m_list[i].values[ZE_RASBAND_ID]
                                                 : static_cast<LONG>(i + 1);
        const int rc = svRasterBandObjectStore(m_handle->dbConnection, m_band->column_id, band_id,
                                               kStatsObject, blob, static_cast<LONG>(length));
        if (rc != 0)
            throw rc;
    }
}
