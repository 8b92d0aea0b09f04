// Column statistics on the server. See svr_attr_stats.h.
#include "svr_attr_stats.h"

#include <cstring>

#include "svr_buf.h"
#include "svr_layer_int.h"
#include "svr_state_select.h"
#include "svr_stream_stats.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace svlayer;

namespace {

// The first six values are bits of a request's mask and kStatsAll is their union (1 + 2 + 4 + 8 +
// 16 + 32 = 0x3f). The two negative values are statuses, never mask bits.
enum : LONG {
    kStatsMin = 0x1,
    kStatsAvg = 0x2,
    kStatsMax = 0x4,
    kStatsStdDev = 0x8,
    kStatsCount = 0x10,
    kStatsDistinct = 0x20,
    kStatsAll = 0x3f,
    kStatsTruncated = -1003,
    kStatsSqlSyntax = -42,
};

// What a request may ask: a known mask, a limit of 0 or more, a column
// that is a plain name (none only for the row count alone).
int statsRequestCode(const WCHAR* column, LONG mask, LONG limit) {
    // A mask of 0 asks for nothing and is refused like an unknown bit: 0x40 & ~0x3f leaves 0x40,
    // while 0x3f leaves 0.
    if (mask <= 0 || (mask & ~kStatsAll) != 0 || limit < 0)
        return ZE_INVALID_PARAM_VALUE;
    // Without a column, mask 0x10 passes, but 0x11 is refused because a minimum needs a column to
    // read.
    if (column == nullptr || column[0] == 0)
        return mask == kStatsCount ? 0 : static_cast<int>(ZE_INVALID_PARAM_VALUE);
    // Whatever code the name check gives, the client gets -42.
    return db_check_query_name(column, 3) == 0 ? 0 : static_cast<int>(kStatsSqlSyntax);
}

// The smaller of the request's limit and the instance's, where 0 sets no bound of its own. With an
// instance value of 500, requests of 0 and 800 become 500 and 200 stays 200; with an instance
// value of 0 the request's limit stands.
LONG statsLimit(const _DB_ConnectionRecord* conn, LONG limit) {
    const _ZE_ServerInfoRecord* config =
        conn != nullptr ? DB_instance_server_config(conn) : nullptr;
    const LONG instance = config != nullptr ? config->max_distinct : 0;
    return instance > 0 && (limit == 0 || limit > instance) ? instance : limit;
}

// The longest text among the distinct values, in characters.
LONG longestText(const DB_STATS& stats) {
    const DB_DISTINCT_LIST* list = stats.distinct;
    LONG longest = 0;
    // Lists of numbers or dates have no text length, so they give 0, as a missing list does.
    if (list == nullptr || (list->type != ZE_STRING_TYPE && list->type != ZE_NSTRING_TYPE))
        return 0;
    for (LONG i = 0; i < list->num_entries; ++i) {
        const WCHAR* t = list->entries[i].string_value;
        const LONG n = t != nullptr ? static_cast<LONG>(ZES_wstrlen(t)) : 0;
        if (n > longest)
            longest = n;
    }
    return longest;
}

// The computation over a construct and a log file (or none), the limit
// applied, in the connection's default unit of work.
int statsOver(srvr_info* handle, const WCHAR* column, LONG mask, const ZE_SQL_CONSTRUCTW* construct,
              const _ZE_LogFile* log, const _DB_StateSelect* state, LONG limit, LONG* length,
              DB_STATS* stats) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    // Cleared before any check, so that an early return leaves no stale figures or list pointer.
    // The old content is overwritten, not freed: the caller passes a structure that owns nothing.
    std::memset(stats, 0, sizeof *stats);
    *length = 0;
    int rc = statsRequestCode(column, mask, limit);
    if (rc == 0 &&
        (construct == nullptr || construct->num_tables < 1 || construct->tables == nullptr))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        rc = checkConstruct(construct);
    // A refused request returns before the unit of work starts, so there is nothing to end here.
    if (rc != 0) {
        keepCode(handle, rc);
        return rc;
    }
    DB_trans_def_start(conn);
    LONG size = 0;
    rc =
        DB_table_calculate_stats_by_logfile(conn, column != nullptr ? column : u"", mask, construct,
                                            state, log, statsLimit(conn, limit), &size, stats);
    // -1003 counts as success with an incomplete result: the figures are kept and committed, and
    // the code is returned at the end so that the client learns of it.
    if (rc != 0 && rc != kStatsTruncated) {
        keepXerr(handle, rc);
        DB_stats_free(stats);
        return rc;
    }
    // Figures whose commit fails are dropped, so a failure status never comes with results.
    const int committed = DB_trans_def_commit(conn);
    if (committed != 0) {
        keepXerr(handle, committed);
        DB_stats_free(stats);
        return committed;
    }
    *length = longestText(*stats);
    return rc;
}

// The status, then on 0 or -1003 the results the mask asks for: true when
// everything went out.
bool sendStats(ZES_CHANNEL* ch, int rc, LONG mask, LONG length, const DB_STATS& stats) {
    if (clntret(ch, rc) != 0)
        return false;
    // A failure status is the whole answer. The result is still true, because it tells whether the
    // sending worked, not the computation.
    if (rc != 0 && rc != kStatsTruncated)
        return true;
    // The figures go out untagged in this fixed order, so the reader must walk the same mask. Mask
    // 0x15 sends the status, the minimum, the maximum and then the row count.
    const struct {
        LONG bit;
        double value;
    } values[] = {{kStatsMin, stats.min},
                  {kStatsAvg, stats.avg},
                  {kStatsMax, stats.max},
                  {kStatsStdDev, stats.stddev}};
    for (const auto& v : values)
        if ((mask & v.bit) != 0 && CH_write_lfloat(ch, v.value) != 0)
            return false;
    if ((mask & kStatsCount) != 0 && CH_write_long(ch, stats.count) != 0)
        return false;
    if ((mask & kStatsDistinct) == 0)
        return true;
    // The count and type always go, so that the reader stays in step also
    // for a list the layer did not give.
    const DB_DISTINCT_LIST* list = stats.distinct;
    const LONG count = list != nullptr ? list->num_entries : 0;
    const LONG type = list != nullptr ? list->type : 0;
    if (CH_write_long(ch, count) != 0 || CH_write_long(ch, type) != 0)
        return false;
    // The reader can tell from the count and type just sent whether the longest length follows; an
    // empty list or one of numbers has none.
    const bool text = type == ZE_STRING_TYPE || type == ZE_NSTRING_TYPE;
    if (count > 0 && text && CH_write_long(ch, length) != 0)
        return false;
    for (LONG i = 0; i < count; ++i) {
        const DB_DISTINCT_ENTRY& e = list->entries[i];
        if (CH_write_long(ch, e.count) != 0)
            return false;
        // A null text goes out as an empty one, so that each text entry still has a value after
        // its count.
        const WCHAR* t = e.string_value != nullptr ? e.string_value : u"";
        int w = 0;
        switch (type) {
        case ZE_INT32_TYPE:
            w = CH_write_long(ch, e.int_value);
            break;
        case ZE_FLOAT64_TYPE:
            w = CH_write_lfloat(ch, e.double_value);
            break;
        case ZE_STRING_TYPE:
            w = CH_write_string(ch, t);
            break;
        case ZE_DATE_TYPE:
            w = CH_write_date(ch, &e.date_value);
            break;
        case ZE_NSTRING_TYPE:
            w = CH_write_nstring(ch, t);
            break;
        default:
            break;
        }
        if (w != 0)
            return false;
    }
    return true;
}

struct OwnedText {
    WCHAR* p = nullptr;
    ~OwnedText() { ZES_free(p); }
};

// Zeroed at construction, so the destructor has a defined structure to free even when nothing was
// computed. Copying is barred because two copies would free the same distinct list.
struct OwnedStats {
    DB_STATS s;
    OwnedStats() { std::memset(&s, 0, sizeof s); }
    ~OwnedStats() { DB_stats_free(&s); }
    OwnedStats(const OwnedStats&) = delete;
    OwnedStats& operator=(const OwnedStats&) = delete;
};

} // namespace

int table_calculate_stats(srvr_info* handle, const WCHAR* column, LONG mask,
                          const ZE_SQL_CONSTRUCTW* construct, LONG limit, LONG* length,
                          DB_STATS* stats) {
    return statsOver(handle, column, mask, construct, nullptr, nullptr, limit, length, stats);
}

// Settles which rows count (a log file, a state selection), lets statsOver compute, then releases
// what it took and copies a failure from the connection to the stream.
int stream_calculate_table_stats(_SV_StreamRecord* stream, const WCHAR* column, LONG mask,
                                 _ZE_QueryInfo* q, LONG limit, LONG* length, DB_STATS* stats) {
    srvr_info* h = stream->owner;
    std::memset(stats, 0, sizeof *stats);
    *length = 0;
    int rc = 0;
    // With spatial filters whose results the client asked for, the rows
    // they select (among those of the log file named with the description,
    // when there is one) go to a temporary log file, and the figures are of
    // its rows.
    const bool filtered = stream->dbStream != nullptr &&
                          DB_stream_filter_count(stream->dbStream) > 0 && stream->calcMasks != 0;
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    // At first this says that the client named a log file; from the branches below on, that log
    // holds the rows to count.
    bool with_log = q->logfile != nullptr && q->logfile[0] != 0;
    _ZE_LogFile named;
    std::memset(&named, 0, sizeof named);
    // The client's own log is kept apart in named, as it is only input to the filtering; log then
    // receives the temporary file that is deleted at the end.
    if (filtered && with_log && (rc = DB_log_get_by_name(h->dbConnection, q->logfile, &named)) != 0)
        keepXerr(h, rc);
    if (rc != 0) {
        with_log = false;
    } else if (filtered) {
        DB_trans_def_start(h->dbConnection);
        rc = stream_autolog_rows(stream, q, with_log ? &named : nullptr, &log);
        if (rc != 0) {
            // The filtering leaves its error in the stream. It is copied to the connection because
            // the end of this function copies the connection's error back over the stream's.
            h->connectionError = stream->streamError;
            if (h->connectionError.zel_error == 0)
                h->connectionError.zel_error = rc;
        }
        with_log = rc == 0;
    } else if (with_log) {
        rc = DB_log_get_by_name(h->dbConnection, q->logfile, &log);
        if (rc != 0)
            keepXerr(h, rc);
    }
    // The state the description's multiversion tables are read in.
    const ZE_SQL_CONSTRUCTW* c = q->construct;
    // A description without tables skips this step with rc still 0, and statsOver then refuses it
    // as an invalid parameter.
    if (rc == 0 && c != nullptr && c->num_tables > 0 && c->tables != nullptr &&
        (rc = S_init_state_select(stream, c->num_tables, c->tables, q->columns,
                                  static_cast<SHORT>(q->num_columns), with_log ? &log : nullptr)) !=
            0)
        keepCode(h, rc);
    if (rc == 0)
        rc = statsOver(h, column, mask, q->construct, with_log ? &log : nullptr,
                       state_select_of(stream), limit, length, stats);
    // Both releases run on every path, after failures too.
    state_select_free(stream);
    stream_unlock_filter_state(stream);
    // Only the temporary log is deleted. Without filters, log describes the file the client named,
    // which must stay.
    if (filtered && with_log) {
        const int deleted = DB_log_delete(h->dbConnection, log.logfile_name);
        // A failed delete replaces 0 or -1003, and the figures are then not sent; an earlier
        // failure keeps its own code.
        if ((rc == 0 || rc == kStatsTruncated) && deleted != 0) {
            rc = deleted;
            keepXerr(h, rc);
        }
    }
    if (rc != 0 && rc != kStatsTruncated) {
        stream->streamError = h->connectionError;
        if (stream->streamError.zel_error == 0)
            stream->streamError.zel_error = rc;
        stream->streamErrorFlag = 1;
    }
    return rc;
}

int SV_table_calculate_stats(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    OwnedText column;
    LONG mask = 0, limit = 0;
    OwnedConstruct construct;
    // Reads the records in the order the client sends them and stops at the first failure; the
    // owning objects free what was already read.
    if (CH_read_dynamic_string(ch, &column.p) != 0 || CH_read_long(ch, &mask) != 0 ||
        CH_read_construct(ch, &construct.c) != 0 || CH_read_long(ch, &limit) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    clear_connection_error(handle);
    OwnedStats stats;
    LONG length = 0;
    const int rc =
        table_calculate_stats(handle, column.p, mask, &construct.c, limit, &length, &stats.s);
    return sendStats(ch, rc, mask, length, stats.s) ? rc : static_cast<int>(ZE_NET_FAILURE);
}

int SV_stream_calculate_table_stats(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, mask = 0, limit = 0;
    OwnedText column;
    SvStatsDescription q;
    if (CH_read_long(ch, &id) != 0 || CH_read_dynamic_string(ch, &column.p) != 0 ||
        CH_read_long(ch, &mask) != 0 || CH_read_query_info(ch, &q.info) != 0 ||
        CH_read_long(ch, &limit) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The stream is looked up only after the whole request is read, so an unknown id leaves no
    // values behind to be taken for opcodes.
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc != 0)
        return clntret(ch, rc);
    stream_clear_error(stream);
    clear_connection_error(handle);
    OwnedStats stats;
    LONG length = 0;
    rc = stream_calculate_table_stats(stream, column.p, mask, &q.info, limit, &length, &stats.s);
    if (!sendStats(ch, rc, mask, length, stats.s))
        return ZE_NET_FAILURE;
    // The stream serves this one request: once the answer is written it is closed, also when the
    // status was a failure.
    stream_close(stream, 0);
    return rc;
}
