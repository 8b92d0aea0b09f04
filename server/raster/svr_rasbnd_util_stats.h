// The statistics of one raster band computed from its stored tiles, and
// their store as the band's statistics object. The tiles are read through
// a database-layer stream of the computation's own.
//
// Failures are thrown as int engine codes: -311 for a band without a valid
// pixel, -316 for a compression the tiles cannot have, -12, the database
// layer's codes.
#pragma once

#include "ZelStatistics.h"
#include "svr_info.h"

struct ZE_RASBANDINFO;
struct _DB_StreamRecord;

// A database-layer stream owned by one computation, closed and freed with it.
class LocalDBstream {
  public:
    explicit LocalDBstream(srvr_info* handle) : m_handle(handle) {}
    ~LocalDBstream();
    LocalDBstream(const LocalDBstream&) = delete;
    LocalDBstream& operator=(const LocalDBstream&) = delete;
    _DB_StreamRecord* create();

  private:
    srvr_info* m_handle;
    _DB_StreamRecord* m_stream = nullptr;
};

class RasterBandUtil {
  public:
    RasterBandUtil(srvr_info* handle, ZE_RASBANDINFO* band, int geo_raster);
    ~RasterBandUtil();
    RasterBandUtil(const RasterBandUtil&) = delete;
    RasterBandUtil& operator=(const RasterBandUtil&) = delete;

    // *out: the util's statistics (count 1, or 3 for a pixel-interleaved
    // band's first band; 0 for its other bands).
    void calculateStats(ZelStatistics** out, long& count);
    void saveStats(ZelStatistics* statistics, long count);
    void printError(const char* where, const char* what);

  private:
    srvr_info* m_handle;
    ZE_RASBANDINFO* m_band;
    int m_geoRaster;
    ZE_RASBANDINFO* m_list = nullptr;
    LONG m_listCount = 0;
    ZelStatistics m_stats[3];
};
