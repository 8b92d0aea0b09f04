// Envelopes and statistics of a layer's features computed on the server
// instead of returning the rows: over a log file, and over what a query
// description selects through a stream.
#pragma once

#include "svr_info.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"

#include "zeldata.h"

// A query description read from the channel, released on every way out.
struct SvStatsDescription {
    _ZE_QueryInfo info;
    SvStatsDescription() { ZES_initialize_queryinfo(&info); }
    ~SvStatsDescription() { ZES_queryinfo_clear(&info); }
    SvStatsDescription(const SvStatsDescription&) = delete;
    SvStatsDescription& operator=(const SvStatsDescription&) = delete;
};

// The envelope and Z range of the features of a log file's layer (or its
// table's layer) whose ids it holds, among those the construct selects.
int log_calculate_envelope(srvr_info* handle, const WCHAR* logname,
                           const ZE_SQL_CONSTRUCTW* construct, LFLOAT envelope[4], LFLOAT* minz,
                           LFLOAT* maxz);
// Over the one layer among the description's tables (-20 none, -133 two),
// its where clause and log file; the stream's error record takes a
// failure. A stream with spatial filters is not served yet (-88).
int stream_calculate_layer_envelope(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                                    LFLOAT envelope[4], LFLOAT* minz, LFLOAT* maxz);
int stream_calculate_layer_stats(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                                 ZE_LAYER_STATS* stats);

int SV_get_envelope_by_log(srvr_info* handle);
int SV_stream_calculate_layer_envelope(srvr_info* handle);
int SV_stream_calculate_layer_stats(srvr_info* handle);
