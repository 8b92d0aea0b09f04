// Summaries of a layer's shapes instead of its rows: the envelope of the
// features a log file holds, and the envelope and statistics of the
// features a query description selects through a stream (its tables, where
// clause and log file), after which the stream is closed.
#include "svr_stream_stats.h"

#include <cstring>

#include "dbenvp_io.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io_stats.h"
#include "dblog_io.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "svr_buf.h"
#include "svr_layer_int.h"
#include "svr_query.h"
#include "svr_state_select.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords_io.h"

using namespace svlayer;

namespace {

enum : int {
    kOneSpatialColumn = -133, // "Only one spatial column is supported in this operation"
    kLogUnits = ZE_LOGFILE_NAME_UNITS,
    kTableUnits = ZE_MAX_TABLE_NAME_LEN,
};

void svStreamCode(_SV_StreamRecord* stream, int code) {
    std::memset(&stream->streamError, 0, sizeof stream->streamError);
    stream->streamError.zel_error = code;
    stream->streamErrorFlag = 1;
}

void svStreamXerr(_SV_StreamRecord* stream, int code) {
    stream->streamError = DB_instance_get_xerr(stream->owner->dbConnection);
    if (stream->streamError.zel_error == 0)
        stream->streamError.zel_error = code;
    stream->streamErrorFlag = 1;
}

// The one layer among the description's tables: its id, or -20 when none
// is a layer, -133 when two are.
int svLayerOfTables(_SV_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* tables, LONG* layer_id) {
    srvr_info* h = stream->owner;
    *layer_id = 0;
    for (LONG i = 0; i < tables->num_tables; ++i) {
        WCHAR name[kTableUnits];
        if (!tableWithoutAlias(tables->tables[i], name, kTableUnits))
            return ZE_INVALID_PARAM_VALUE;
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info_by_table_name(h->dbConnection, nullptr, name, nullptr,
                                                 h->userName, &layer);
        if (rc == ZE_LAYER_NOT_FOUND || (rc == 0 && layer == nullptr))
            continue;
        if (rc != 0) {
            svStreamXerr(stream, rc);
            return rc;
        }
        if (*layer_id != 0 && *layer_id != layer->layer_id) {
            svStreamCode(stream, kOneSpatialColumn);
            return kOneSpatialColumn;
        }
        *layer_id = layer->layer_id;
    }
    if (*layer_id == 0) {
        svStreamCode(stream, ZE_LAYER_NOT_FOUND);
        return ZE_LAYER_NOT_FOUND;
    }
    return 0;
}

// The selection of a summary read in a state (none for tables read as they
// stand, multiversioned ones without a state among them).
_DB_StateSelect* svInState(_SV_StreamRecord* stream) {
    return state_select_kind(stream) >= SV_SELECT_SOURCE ? state_select_of(stream) : nullptr;
}

// What the envelope and the statistics share: the description checked,
// the layer found, a named log file read; then compute(layer, log or null).
template <class Compute>
int svOverDescription(_SV_StreamRecord* stream, _ZE_QueryInfo* q, Compute compute) {
    srvr_info* h = stream->owner;
    _DB_ConnectionRecord* conn = h->dbConnection;
    const ZE_SQL_CONSTRUCTW* tables = q->construct;
    if (tables == nullptr || tables->num_tables < 1 || tables->tables == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    int rc = checkConstruct(tables);
    if (rc != 0)
        return rc;
    // Filters of the stream (spatial constraints) are not applied to a
    // summary yet: refused rather than answered for every row.
    if (stream->dbStream != nullptr && stream->dbStream->filter_count > 0)
        return ZE_IOMGR_NOT_AVAILABLE;
    DB_trans_def_start(conn);
    LONG layer_id = 0;
    if ((rc = svLayerOfTables(stream, tables, &layer_id)) != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    if ((rc = DB_layer_get_info(conn, nullptr, layer_id, &layer)) != 0 || layer == nullptr) {
        rc = rc != 0 ? rc : ZE_LAYER_NOT_FOUND;
        svStreamXerr(stream, rc);
        return rc;
    }
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    const bool with_log = q->logfile != nullptr && q->logfile[0] != 0;
    if (with_log && (rc = DB_log_get_by_name(conn, q->logfile, &log)) != 0) {
        svStreamXerr(stream, rc);
        return rc;
    }
    // The state the multiversion tables are read in, held for the summary.
    rc = S_init_state_select(stream, tables->num_tables, tables->tables, q->columns,
                             static_cast<SHORT>(q->num_columns), with_log ? &log : nullptr);
    if (rc == 0)
        rc = compute(layer, with_log ? &log : nullptr);
    state_select_free(stream);
    if (rc != 0) {
        svStreamXerr(stream, rc);
        keepXerr(h, rc);
        return rc;
    }
    DB_trans_def_commit(conn);
    return 0;
}

// The stream of a statistics request and its description: 0, or the
// status already answered.
int svReadStatsRequest(srvr_info* handle, _SV_StreamRecord** stream, _ZE_QueryInfo* q) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0 || CH_read_query_info(ch, q) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    int rc = get_stream_handle(id, handle, stream);
    if (rc != 0) {
        clntret(ch, rc);
        return rc;
    }
    stream_clear_error(*stream);
    return 0;
}

} // namespace

int log_calculate_envelope(srvr_info* handle, const WCHAR* logname,
                           const ZE_SQL_CONSTRUCTW* construct, LFLOAT envelope[4], LFLOAT* minz,
                           LFLOAT* maxz) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    int rc = checkConstruct(construct);
    if (rc != 0)
        return rc;
    DB_trans_def_start(conn);
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    if ((rc = DB_log_get_by_name(conn, logname, &log)) != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    // A log file of a layer names its table and spatial column (its layer
    // id once known), one of a table the table alone.
    _ZE_LayerRecord* layer = nullptr;
    const bool of_layer = (log.flags & DB_LOG_FLAG_LAYER) != 0;
    if (of_layer && log.layer_id > 0) {
        rc = DB_layer_get_info(conn, nullptr, log.layer_id, &layer);
    } else {
        WCHAR user[ZE_MAX_TABLE_NAME_LEN] = {0};
        rc = DB_instance_get_current_user(conn, user);
        if (rc == 0)
            rc = DB_layer_get_info_by_table_name(conn, nullptr, log.table_name,
                                                 of_layer ? log.spatial_column : nullptr, user,
                                                 &layer);
    }
    if (rc == 0 && layer == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc == 0)
        rc =
            DB_envelope_get_by_logfile(conn, layer, &log, construct, nullptr, envelope, minz, maxz);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    DB_trans_def_commit(conn);
    return 0;
}

int stream_calculate_layer_envelope(_SV_StreamRecord* stream, _ZE_QueryInfo* q, LFLOAT envelope[4],
                                    LFLOAT* minz, LFLOAT* maxz) {
    _DB_ConnectionRecord* conn = stream->owner->dbConnection;
    return svOverDescription(stream, q, [&](_ZE_LayerRecord* layer, _ZE_LogFile* log) {
        if (log != nullptr)
            return DB_envelope_get_by_logfile(conn, layer, log, q->construct, svInState(stream),
                                              envelope, minz, maxz);
        return DB_layer_calculate_envelope(conn, layer, q->construct, svInState(stream), 0,
                                           envelope, minz, maxz);
    });
}

int stream_calculate_layer_stats(_SV_StreamRecord* stream, _ZE_QueryInfo* q,
                                 ZE_LAYER_STATS* stats) {
    _DB_ConnectionRecord* conn = stream->owner->dbConnection;
    std::memset(stats, 0, sizeof *stats);
    return svOverDescription(stream, q, [&](_ZE_LayerRecord* layer, _ZE_LogFile* log) {
        return DB_layer_get_stats_by_logfile(conn, layer->layer_id, q->construct, svInState(stream),
                                             log, stats);
    });
}

// ---- Handlers ---------------------------------------------------------------------

int SV_get_envelope_by_log(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR logname[kLogUnits];
    OwnedConstruct construct;
    if (CH_read_string(ch, logname, kLogUnits) != 0 || CH_read_construct(ch, &construct.c) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LFLOAT e[4] = {0, 0, 0, 0}, minz = 0, maxz = 0;
    int rc = log_calculate_envelope(handle, logname, &construct.c, e, &minz, &maxz);
    return sendEnvelope(ch, rc, e, minz, maxz) ? rc : ZE_NET_FAILURE;
}

namespace {

// A statistic through a stream: the request read, computed by compute,
// answered by send; the stream is closed after an answer that went out.
template <class Compute, class Send>
int svStreamStatistic(srvr_info* handle, Compute compute, Send send) {
    SvStatsDescription q;
    _SV_StreamRecord* stream = nullptr;
    int rc = svReadStatsRequest(handle, &stream, &q.info);
    if (rc != 0)
        return rc;
    rc = compute(stream, &q.info);
    if (!send(handle->channel, rc))
        return ZE_NET_FAILURE;
    return stream_close(stream, 0);
}

} // namespace

int SV_stream_calculate_layer_envelope(srvr_info* handle) {
    LFLOAT e[4] = {0, 0, 0, 0}, z = 0, m = 0;
    return svStreamStatistic(
        handle,
        [&](_SV_StreamRecord* s, _ZE_QueryInfo* q) {
            return stream_calculate_layer_envelope(s, q, e, &z, &m);
        },
        [&](ZES_CHANNEL* ch, int rc) { return sendEnvelope(ch, rc, e, z, m); });
}

int SV_stream_calculate_layer_stats(srvr_info* handle) {
    ZE_LAYER_STATS stats;
    return svStreamStatistic(
        handle,
        [&](_SV_StreamRecord* s, _ZE_QueryInfo* q) {
            return stream_calculate_layer_stats(s, q, &stats);
        },
        [&](ZES_CHANNEL* ch, int rc) {
            return clntret(ch, rc) == 0 && (rc != 0 || CH_write_ze_layer_stats(ch, &stats) == 0);
        });
}
