// Statistics of one column over the rows a query selects, computed on the
// server: the minimum, average, maximum, standard deviation, the row count
// and the distinct values with their frequencies. Over an SQL construct of
// the connection (AttributeStats) or a query description through a stream
// (StreamCalcAttributeStats, after which the stream is closed).
#pragma once

#include "svr_info.h"
#include "zeldb.h"

struct _ZE_QueryInfo;

// The column must be a plain name of up to three parts (-42 otherwise);
// only the row count (mask 0x10) may be asked without one. The limit of
// distinct values is the server configuration's MAXDISTINCT when that is
// set and the request asks for none (0) or more. 0, -1003 (the distinct
// values were cut at the limit; the results are valid) or the code, the
// database layer's extended error kept for the client. *length: the longest
// distinct text in characters. Free the results with DB_stats_free.
int table_calculate_stats(srvr_info* handle, const WCHAR* column, LONG mask,
                          const ZE_SQL_CONSTRUCTW* construct, LONG limit, LONG* length,
                          DB_STATS* stats);
// Over the description's tables, where clause and log file; a stream with
// spatial filters is not served yet (-88). A failure also in the stream's
// error record.
int stream_calculate_table_stats(_SV_StreamRecord* stream, const WCHAR* column, LONG mask,
                                 _ZE_QueryInfo* description, LONG limit, LONG* length,
                                 DB_STATS* stats);

// 14 AttributeStats and 189 StreamCalcAttributeStats: the status, then on 0
// or -1003 the results the mask asks for.
int SV_table_calculate_stats(srvr_info* handle);
int SV_stream_calculate_table_stats(srvr_info* handle);
