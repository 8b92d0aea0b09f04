// Summaries of a layer's shapes instead of its rows: the envelope of the
// features a log file holds, and the envelope and statistics of the
// features a query description selects through a stream (its tables, where
// clause and log file), after which the stream is closed. And the
// predefined queries of a registered table: the rows of a versioned table
// added or deleted in the states of a lineage span, the history rows of a
// time span.
#include "svr_stream_stats.h"

#include <cstring>

#include <vector>

#include "svr_buf.h"
#include "svr_layer_int.h"
#include "svr_query.h"
#include "svr_registry.h"
#include "svr_sql.h"
#include "svr_state_cache.h"
#include "svr_state_select.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords_io.h"
#include "zelsock.h"
#include "zelwstr.h"

using namespace svlayer;

namespace {

enum : int {
    kOneSpatialColumn = -133, // "Only one spatial column is supported in this operation"
    kLogUnits = ZE_LOGFILE_NAME_UNITS,
    kStreamStatsTableUnits = ZE_MAX_TABLE_NAME_LEN,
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

void pdStreamXerr(_SV_StreamRecord* stream, int code) {
    if (stream->dbStream != nullptr)
        DB_stream_get_xerr(stream->dbStream, &stream->streamError);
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
        WCHAR name[kStreamStatsTableUnits];
        if (!tableWithoutAlias(tables->tables[i], name, kStreamStatsTableUnits))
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

// The selection of a summary (the layer reads tables of kinds 0 and 1 as
// they stand).
_DB_StateSelect* svInState(_SV_StreamRecord* stream) {
    return state_select_of(stream);
}

} // namespace

// ---- The autolog query ------------------------------------------------------------------

namespace {

// The layer of a log file of a layer (its id once known, else its table
// and spatial column), the id then written into the record; a log file of
// a table gives the table's layer. 0 with the layer, or the look-up's code.
int svLogLayer(srvr_info* handle, _ZE_LogFile* log, _ZE_LayerRecord** layer) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    *layer = nullptr;
    const bool of_layer = (log->flags & DB_LOG_FLAG_LAYER) != 0;
    int rc = 0;
    if (of_layer && log->layer_id > 0) {
        rc = DB_layer_get_info(conn, nullptr, log->layer_id, layer);
    } else {
        WCHAR user[ZE_MAX_TABLE_NAME_LEN] = {0};
        rc = DB_instance_get_current_user(conn, user);
        if (rc == 0)
            rc = DB_layer_get_info_by_table_name(conn, nullptr, log->table_name,
                                                 of_layer ? log->spatial_column : nullptr, user,
                                                 layer);
    }
    if (rc == 0 && *layer == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc == 0 && of_layer)
        log->layer_id = (*layer)->layer_id;
    return rc;
}

enum : int {
    kNoRowIdOrSpatialColumn = -186, // "Table has no integer row ID or spatial column"
};

// The query set up for the autolog is released with the layer stream's
// statement on every way out.
struct AutologQuery {
    _SV_StreamRecord* stream;
    ~AutologQuery() {
        if (stream->dbStream != nullptr)
            DB_stream_close(stream->dbStream, 0, 0);
        sql_stream_release(stream);
    }
};

// The rows of the description's tables and where clause that the stream's
// spatial filters select (among the rows of the log file named with the
// description, when given), written into a new log file of the layer's
// table by row id, or, when the table has no registered row ids, of the
// layer by feature id: 0 with the log file's record, or the failure with no
// log file left.
int S_autolog_query(_SV_StreamRecord* stream, const _ZE_QueryInfo* description,
                    const _ZE_LayerRecord* layer, _ZE_LogFile* log, _ZE_LogFile* out) {
    srvr_info* h = stream->owner;
    _DB_ConnectionRecord* conn = h->dbConnection;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(conn, layer->owner, layer->table, table);
    SvRegistry* registry = registry_of(h);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = registration_get_by_name(registry, table, &reg);
    if (rc != 0) {
        svStreamCode(stream, rc);
        return rc;
    }
    // 1-2: the log file, of the table; without row ids, of the layer.
    _ZE_LogFile record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.tag, "LoG", 4);
    if ((rc = DB_log_make_name(conn, record.logfile_name)) != 0) {
        svStreamXerr(stream, rc);
        return rc;
    }
    ZES_wstrncpy(record.table_name, table, ZE_LOGFILE_NAME_UNITS - 1);
    const auto ofLayer = [&]() {
        record.flags = DB_LOG_FLAG_LAYER | DB_LOG_FLAG_DELETE_IMMEDIATE;
        ZES_wstrncpy(record.spatial_column, layer->spatial_column, ZE_LOGFILE_COLUMN_UNITS - 1);
        record.layer_id = layer->layer_id;
    };
    const bool row_ids = (reg.flags & SV_REG_HAS_ROWID) != 0 && reg.rowid_column[0] != 0;
    if (row_ids)
        record.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    else
        ofLayer();
    LONG fd = 0;
    rc = DB_log_open(conn, &record, 1, &fd);
    if (rc == kNoRowIdOrSpatialColumn && row_ids) {
        ofLayer();
        rc = DB_log_open(conn, &record, 1, &fd);
    }
    if (rc != 0) {
        svStreamXerr(stream, rc);
        return rc;
    }
    const bool by_feature = (record.flags & DB_LOG_FLAG_LAYER) != 0;
    // 4: the query of the row ids (of the shapes: their feature ids),
    // through the stream's filters (the spatial column named binds the
    // layer they search).
    WCHAR column[ZE_MAX_COLUMN_LEN] = {0}, spatial[ZE_MAX_COLUMN_LEN] = {0};
    ZES_wstrncpy(column, reg.rowid_column, ZE_MAX_COLUMN_LEN - 1);
    ZES_wstrncpy(spatial, layer->spatial_column, ZE_MAX_COLUMN_LEN - 1);
    WCHAR* columns[] = {column, spatial};
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    info.num_columns = by_feature ? 1 : 2;
    info.columns = by_feature ? columns + 1 : columns;
    info.construct = description->construct;
    {
        AutologQuery query{stream};
        rc = S_init_layer_or_logfile_query(stream, &info, log, const_cast<_ZE_LayerRecord*>(layer));
        SvQueryState* q = stream->query;
        if (rc == 0 &&
            (q == nullptr || q->row.num_columns < 1 ||
             q->row.column_defs[0].zel_type != (by_feature ? ZE_SHAPE_TYPE : ZE_INT32_TYPE)))
            rc = kNoRowIdOrSpatialColumn;
        // The filters the stream kept searched again: their search envelope
        // (a close forgets it), or no rows for filters that cannot overlap.
        if (rc == 0) {
            _DB_StreamRecord* db = stream->dbStream;
            ZE_INT64 envelope[4];
            ZES_whole_layer_envelope(envelope);
            LONG no_rows = 0;
            int64_t sizes[3] = {0, 0, 0};
            const ZE_INT64 grid =
                db_layer_grid_sizes(DB_stream_layer(db), sizes) == 0 ? sizes[0] : 0;
            rc = ZES_analyze_filters(DB_stream_filter_count(db), DB_stream_filters(db), grid,
                                     &no_rows, envelope);
            if (rc == ZE_INVALID_SPATIAL_FILTERS) {
                ZES_whole_layer_envelope(envelope);
                no_rows = 0;
                rc = 0;
            }
            if (rc == 0)
                rc = DB_stream_reset_search_envelope(db, envelope);
            if (rc == 0 && no_rows != 0)
                q->emptyResult = 1;
        }
        if (rc == 0)
            rc = query_filter_masks(stream);
        if (rc == 0 && q->emptyResult == 0) {
            rc = S_state_select_for_execution(stream);
            // The database layer logs each row it fetches into the new log
            // file (a log-only execution: the rows go nowhere else).
            if (rc == 0) {
                rc = DB_stream_execute_query(stream->dbStream, fd, 1, state_select_of(stream),
                                             q->row.values);
                stream_unlock_filter_state(stream);
            }
            while (rc == 0) {
                rc = sql_fetch_database_row(stream);
                if (rc != 0)
                    break;
                if (h->processInfo != nullptr)
                    h->processInfo->rcount += 1;
            }
            if (rc == ZE_FINISHED || rc == -3001 || rc == -3003)
                rc = 0;
            else if (rc != 0)
                pdStreamXerr(stream, rc);
        }
        // The information in the info record is the caller's: nothing of it
        // is freed here.
        info.columns = nullptr;
        info.construct = nullptr;
        info.num_columns = 0;
    }
    // 5: closed; on any failure deleted.
    const int closed = DB_log_close(conn, fd);
    if (rc == 0 && closed != 0) {
        rc = closed;
        svStreamXerr(stream, rc);
    }
    if (rc == 0)
        rc = DB_log_get_by_name(conn, record.logfile_name, out);
    if (rc != 0) {
        const ZE_ERRORW kept = stream->streamError;
        DB_log_delete(conn, record.logfile_name);
        stream->streamError = kept;
        if (stream->streamError.zel_error == 0)
            svStreamCode(stream, rc);
        return rc;
    }
    return 0;
}

} // namespace

int stream_autolog_rows(_SV_StreamRecord* stream, _ZE_QueryInfo* description, _ZE_LogFile* within,
                        _ZE_LogFile* out) {
    if (stream == nullptr || stream->owner == nullptr || description == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_SQL_CONSTRUCTW* tables = description->construct;
    if (tables == nullptr || tables->num_tables < 1 || tables->tables == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    LONG layer_id = 0;
    int rc = svLayerOfTables(stream, tables, &layer_id);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    if ((rc = DB_layer_get_info(stream->owner->dbConnection, nullptr, layer_id, &layer)) != 0 ||
        layer == nullptr) {
        rc = rc != 0 ? rc : ZE_LAYER_NOT_FOUND;
        svStreamXerr(stream, rc);
        return rc;
    }
    // The rows of the named log file are those of its layer.
    _ZE_LayerRecord* of_log = nullptr;
    if (within != nullptr && (rc = svLogLayer(stream->owner, within, &of_log)) != 0) {
        svStreamXerr(stream, rc);
        return rc;
    }
    return S_autolog_query(stream, description, layer, within, out);
}

namespace {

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
    // With spatial filters whose results the client asked for, the rows
    // they select go to a temporary log file first, and the summary is of
    // its rows.
    _ZE_LogFile autolog;
    std::memset(&autolog, 0, sizeof autolog);
    const bool filtered = stream->dbStream != nullptr &&
                          DB_stream_filter_count(stream->dbStream) > 0 && stream->calcMasks != 0;
    if (filtered) {
        // The rows of the log file are those of its layer.
        _ZE_LayerRecord* of_log = nullptr;
        if (with_log && (rc = svLogLayer(h, &log, &of_log)) != 0) {
            svStreamXerr(stream, rc);
            return rc;
        }
        if ((rc = S_autolog_query(stream, q, layer, with_log ? &log : nullptr, &autolog)) != 0)
            return rc;
    }
    _ZE_LogFile* rows = filtered ? &autolog : with_log ? &log : nullptr;
    // The state the multiversion tables are read in, held for the summary.
    rc = S_init_state_select(stream, tables->num_tables, tables->tables, q->columns,
                             static_cast<SHORT>(q->num_columns), rows);
    if (rc == 0)
        rc = compute(layer, rows);
    state_select_free(stream);
    stream_unlock_filter_state(stream);
    if (filtered) {
        const int deleted = DB_log_delete(conn, autolog.logfile_name);
        if (rc == 0)
            rc = deleted;
    }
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
    rc = svLogLayer(handle, &log, &layer);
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

// ---- Predefined queries --------------------------------------------------------------

namespace {

enum : LONG {
    kDifferencesForSummaries = 11, // the differences type the summaries read
    kNotHistory = -448,            // "Table must be history table for this operation"
    kDateParameterBytes = 44,
    kMostTables = 1024, // table names a request may carry
};

// The last state both lineages hold at the same position: the source's
// lineage beside the differences state's, whose own id stands at the first
// position past its lineage (so that a differences state on the source's
// own lineage is the ancestor).
ZE_INT64 commonAncestor(const ZE_STATEINFO& source, const ZE_STATEINFO& differences) {
    std::vector<ZE_INT64> mine, theirs;
    if (!S_lineage_ids(source.lineage, &mine) || !S_lineage_ids(differences.lineage, &theirs))
        return 0;
    mine.push_back(source.state_id);
    ZE_INT64 common = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        const ZE_INT64 other = i < theirs.size()    ? theirs[i]
                               : i == theirs.size() ? differences.state_id
                                                    : -1;
        if (mine[i] != other)
            break;
        common = mine[i];
    }
    return common;
}

} // namespace

int query_predefined(_SV_StreamRecord* stream, const WCHAR* table, LONG query_id) {
    if (stream == nullptr || stream->owner == nullptr || stream->dbStream == nullptr)
        return SV_STREAM_NOT_FOUND;
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    srvr_info* h = stream->owner;
    _DB_ConnectionRecord* conn = h->dbConnection;
    const bool summary =
        query_id == DB_PREDEFINED_ADDS_SUMMARY || query_id == DB_PREDEFINED_DELETES_SUMMARY;
    // 1: the summaries read a lineage span from the common ancestor of the
    // stream's two states up to its source state.
    ZE_INT64 values[3] = {0, 0, 0};
    if (summary) {
        SvStreamStates* states = S_stream_states(stream);
        if (states == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (states->differenceType != kDifferencesForSummaries) {
            svStreamCode(stream, SV_STATE_REQUIRED);
            return SV_STATE_REQUIRED;
        }
        int rc = stream_lock_filter_state(stream);
        if (rc != 0) {
            svStreamCode(stream, rc);
            return rc;
        }
        const ZE_STATEINFO& source = states->filter[SV_FILTER_SOURCE].state;
        const ZE_STATEINFO& differences = states->filter[SV_FILTER_DIFFERENCES].state;
        values[0] = source.lineage_name;
        values[1] = commonAncestor(source, differences);
        values[2] = source.state_id;
        stream_unlock_filter_state(stream);
    }
    // 2-3: the table, of the kind the query needs.
    int rc = DB_trans_defwr_start(conn);
    if (rc != 0) {
        pdStreamXerr(stream, rc);
        return rc;
    }
    SvRegistry* registry = registry_of(h);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if ((rc = registration_get_by_name(registry, table, &reg)) != 0) {
        pdStreamXerr(stream, rc);
        return rc;
    }
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    if (summary && (reg.flags & SV_REG_MULTIVERSION) == 0) {
        svStreamCode(stream, SV_REG_NOT_MULTIVERSION);
        return SV_REG_NOT_MULTIVERSION;
    }
    if (query_id == DB_PREDEFINED_HISTORY_SPAN) {
        if ((reg.flags & SV_REG_HISTORY) == 0) {
            svStreamCode(stream, kNotHistory);
            return kNotHistory;
        }
        WCHAR full[DB_NAME_OUT_UNITS] = {0};
        DB_table_make_name(conn, reg.owner, reg.table, full);
        if ((rc = SM_archive_find(h->sharedState, nullptr, full, &archive)) != 0) {
            svStreamCode(stream, rc);
            return rc;
        }
    }
    // 4: the text the database layer keeps for the kind.
    WCHAR* sql = nullptr;
    rc = DB_registered_table_make_predefined_query(conn, stream->dbStream, &reg, &archive, query_id,
                                                   &sql);
    if (rc != 0) {
        std::free(sql);
        pdStreamXerr(stream, rc);
        return rc;
    }
    // 6-7: prepared, described and laid out as a query stream.
    rc = prepare_sql_with_integer_columns(stream, sql, summary ? 2 : 0, summary ? 4 : 0);
    std::free(sql);
    if (rc != 0)
        return rc;
    // 5: the parameters, in the order the text binds them.
    if (summary) {
        const ZE_INPUT_DESC descs[3] = {{ZE_INT64_TYPE, 8}, {ZE_INT64_TYPE, 8}, {ZE_INT64_TYPE, 8}};
        rc = sql_set_parameters(stream, 3, descs);
        if (rc == 0) {
            STREAM_ROW& p = stream->query->params;
            for (int i = 0; i < 3; ++i) {
                std::memcpy(p.parameter_values[i].value, &values[i], sizeof values[i]);
                *p.parameter_values[i].indicator = 2;
            }
            stream->query->serverParams = 1;
        }
    } else if (query_id == DB_PREDEFINED_HISTORY_SPAN) {
        ZE_INPUT_DESC descs[4];
        for (ZE_INPUT_DESC& d : descs)
            d = {ZE_DATE_TYPE, kDateParameterBytes};
        rc = sql_set_parameters(stream, 4, descs);
    }
    if (rc != 0) {
        sql_stream_release(stream);
        svStreamCode(stream, rc);
    }
    return rc;
}

int SV_query_using_predefined(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, count = 0, query_id = 0;
    if (CH_read_long(ch, &id) != 0 || CH_read_long(ch, &count) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // A count no request can carry: the names cannot be framed.
    if (count < 0 || count > kMostTables) {
        clntret(ch, ZE_NET_FAILURE);
        if (SO_SOCKET* so = CH_get_socket(ch))
            SO_fail(so);
        return ZE_NET_FAILURE;
    }
    WCHAR table[kStreamStatsTableUnits] = {0};
    for (LONG i = 0; i < count; ++i) {
        WCHAR name[kStreamStatsTableUnits];
        if (CH_read_string(ch, name, kStreamStatsTableUnits) != 0)
            return clntret(ch, ZE_NET_FAILURE);
        name[kStreamStatsTableUnits - 1] = 0;
        if (i == 0)
            std::memcpy(table, name, sizeof table);
    }
    if (CH_read_long(ch, &query_id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = count < 1 || table[0] == 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE)
                                        : query_predefined(stream, table, query_id);
    }
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    const SvQueryState* q = stream->query;
    const SHORT columns = q != nullptr ? q->row.num_columns : 0;
    const ZE_COLUMN_DEFW* defs = q != nullptr ? q->row.column_defs : nullptr;
    if (CH_write_column_def(ch, defs != nullptr ? columns : 0, defs) != 0)
        return ZE_NET_FAILURE;
    return 0;
}
