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
// its where clause and log file, in the stream's state; with spatial
// filters whose results the client asked for, over the rows they select
// (not with a log file of the description as well: -88). The stream's
// error record takes a failure.
int stream_calculate_layer_envelope(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                                    LFLOAT envelope[4], LFLOAT* minz, LFLOAT* maxz);
int stream_calculate_layer_stats(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                                 ZE_LAYER_STATS* stats);

// A predefined query of the table (the database layer's text for the
// kind): 1 and 2 the rows added and deleted in the states after the common
// ancestor of the stream's source and differences states up to the source
// (a multiversion table, differences type 11, else -187; the server binds
// the lineage name, the ancestor and the source state), 3 the time span of
// the rows of a history table (-448 for another table) between two dates
// the client binds. The stream is then a query stream.
int query_predefined(_SV_StreamRecord* stream, const WCHAR* table, LONG query_id);

// The autolog query of a summary: the rows of the description's one
// layer (-20 none, -133 two) that the stream's spatial filters select, by
// row id into a new temporary log file of the layer's table, whose record
// comes back (delete it with DB_log_delete). -186 for a table without
// registered row ids; a failure leaves no log file and is in the stream's
// error record. within (may be null): the log file named with the
// description, whose rows alone are taken (its layer is looked up first).
int stream_autolog_rows(_SV_StreamRecord* stream, _ZE_QueryInfo* description, _ZE_LogFile* within,
                        _ZE_LogFile* out);

int SV_get_envelope_by_log(srvr_info* handle);
int SV_stream_calculate_layer_envelope(srvr_info* handle);
int SV_stream_calculate_layer_stats(srvr_info* handle);
// 270 QueryUsingPredefined: the status, then on 0 the result columns.
int SV_query_using_predefined(srvr_info* handle);
