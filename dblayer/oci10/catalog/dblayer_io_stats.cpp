// Layer statistics over the whole feature table of a layer.

#include "dblayer_io_stats.h"

#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

// Flags of the layers kept in a DBMS spatial type: no feature table.
constexpr ULONG kSpatialTypeFlags = DB_LAYER_STORAGE_SDO | DB_LAYER_STORAGE_TOPO;
constexpr double kLargest = 1.7976931348623157e308;

// Positions of the fields of the record.
enum { kTotal = 10 };
enum { kMinFid, kMaxFid, kMinPoints, kMaxPoints };
enum { kMinArea, kMaxArea, kMinLength, kMaxLength, kAvgPoints, kAvgArea, kAvgLength };

// The count slot of an entity type (1 .. 9), 0 for another value.
int countSlot(int32_t entity) {
    static const int32_t kEntities[] = {0, 1, 257, 2, 258, 4, 260, 8, 264};
    for (int i = 0; i < 9; ++i)
        if (kEntities[i] == entity)
            return i + 1;
    return 0;
}

struct Row {
    int32_t fid = 0, entity = 0, points = 0;
    double env[4] = {}, area = 0, len = 0;
};

void startRecord(ZE_LAYER_STATS* s, LONG layer_id) {
    std::memset(s, 0, sizeof *s);
    s->counts[0] = layer_id;
    s->extremes[kMinFid] = s->extremes[kMinPoints] = 2147483647;
    s->envelope.minx = s->envelope.miny = kLargest;
    s->envelope.maxx = s->envelope.maxy = -kLargest;
    s->measures[kMinArea] = s->measures[kMinLength] = kLargest;
}

struct Sums {
    double points = 0, area = 0, len = 0;
};

void takeRow(ZE_LAYER_STATS* s, Sums* sums, const Row& r) {
    LONG* x = s->extremes;
    if (r.fid < x[kMinFid])
        x[kMinFid] = r.fid;
    if (r.fid > x[kMaxFid])
        x[kMaxFid] = r.fid;
    ++s->counts[kTotal];
    const int slot = countSlot(r.entity);
    if (slot == 0)
        return;
    ++s->counts[slot];
    // A nil shape has no extent: the envelope its row keeps (zeros) does
    // not widen the layer's.
    ZE_ENVELOPE& e = s->envelope;
    if (r.entity != 0) {
        if (r.env[0] < e.minx)
            e.minx = r.env[0];
        if (r.env[1] < e.miny)
            e.miny = r.env[1];
        if (r.env[2] > e.maxx)
            e.maxx = r.env[2];
        if (r.env[3] > e.maxy)
            e.maxy = r.env[3];
    }
    if (r.points < x[kMinPoints])
        x[kMinPoints] = r.points;
    if (r.points > x[kMaxPoints])
        x[kMaxPoints] = r.points;
    sums->points += r.points;
    LFLOAT* m = s->measures;
    const bool area = r.entity == 8 || r.entity == 264;
    const bool line = area || r.entity == 2 || r.entity == 4 || r.entity == 258 || r.entity == 260;
    if (area) {
        if (r.area < m[kMinArea])
            m[kMinArea] = r.area;
        if (r.area > m[kMaxArea])
            m[kMaxArea] = r.area;
        sums->area += r.area;
    }
    if (line) {
        if (r.len < m[kMinLength])
            m[kMinLength] = r.len;
        if (r.len > m[kMaxLength])
            m[kMaxLength] = r.len;
        sums->len += r.len;
    }
}

void finishRecord(ZE_LAYER_STATS* s, const Sums& sums) {
    LFLOAT* m = s->measures;
    const LONG total = s->counts[kTotal];
    // No shape with an extent: the extent reads as empty, as for no rows.
    if (s->envelope.minx > s->envelope.maxx)
        s->envelope.minx = s->envelope.miny = 0;
    if (total > 0) {
        m[kAvgPoints] = sums.points / total;
        m[kAvgArea] = sums.area / total;
        m[kAvgLength] = sums.len / total;
        return;
    }
    s->extremes[kMinFid] = s->extremes[kMinPoints] = 0;
    s->envelope.minx = s->envelope.miny = 0;
    m[kMinArea] = m[kMaxArea] = m[kMinLength] = m[kMaxLength] = 0;
}

// The statement over the feature table, the spatial column naming it, with
// the construct's tables and where clause joined (null: every row).
std::u16string statsStatement(const _ZE_LayerRecord* layer, const DB_LayerQueryText& q) {
    const WCHAR* sc = layer->spatial_column;
    std::u16string sql =
        sqlf("SELECT %U.fid, %U.entity, %U.numofpts, %U.eminx, %U.eminy, %U.emaxx, %U.emaxy, "
             "%U.area, %U.len  FROM %U",
             sc, sc, sc, sc, sc, sc, sc, sc, sc, q.from.c_str());
    if (!q.conditions.empty())
        sql += u" where " + q.conditions;
    return sql;
}

// The statement over the values of an ST_GEOMETRY layer's column (in a
// state, of the rows it sees), the table's registered row ids standing for
// the feature ids.
int stStatement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                std::u16string* sql) {
    const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (const int rc = DBS_registration_get_by_name(conn, table.c_str(), &reg))
        return rc;
    if (reg.rowid_column[0] == 0 || db_check_query_name(reg.rowid_column, 1) != 0)
        return ZE_INVALID_PARAM_VALUE;
    DB_LayerStateSource source;
    if (const int rc = db_layer_state_source(conn, layer, state, &source))
        return rc;
    const std::u16string a = db_st_layer_reference(&source);
    const WCHAR* r = a.c_str();
    const WCHAR* g = layer->spatial_column;
    return db_st_layer_statement(
        conn, layer, construct, state, &source,
        sqlf("%U.%U, %U.%U.entity, %U.%U.numpts, %U.%U.minx, %U.%U.miny, %U.%U.maxx, "
             "%U.%U.maxy, %U.%U.area, %U.%U.len",
             r, reg.rowid_column, r, g, r, g, r, g, r, g, r, g, r, g, r, g, r, g),
        sql);
}

// Whether the version filter of one of the selection's tables reads the
// log file: a versioned selection with an entry of the log file's
// registration.
// The column a log file of the table holds the ids of, under the name ref
// gives the table: its registered row-id column (a column log file's: its
// target column).
int logColumn(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, const _ZE_LogFile* log,
              const std::u16string& ref, std::u16string* out) {
    const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (const int rc = DBS_registration_get_by_name(conn, table.c_str(), &reg))
        return rc;
    const WCHAR* column = reg.rowid_column;
    if ((log->flags & DB_LOG_FLAG_COLUMN) != 0 && log->spatial_column[0] != 0)
        column = log->spatial_column;
    if (column[0] == 0 || db_check_query_name(column, 1) != 0)
        return ZE_INVALID_PARAM_VALUE;
    *out = ref + u"." + column;
    return 0;
}

// A statement joined to the log file's rows: its data table (restricted to
// the log file's data id, bound as ":lf_data_id", unless the table is the
// log file's own) first in the FROM list as LF_, its ids compared with
// target.
int joinLog(_DB_ConnectionRecord* conn, const _ZE_LogFile* log, const std::u16string& target,
            bool has_where, std::u16string* sql, bool* bind) {
    WCHAR data[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_data_table_name(conn, log, conn->session_user, data);
    std::u16string lf = sqlf(" (SELECT DISTINCT zel_row_id FROM %U ", data);
    *bind = (log->flags & DB_LOG_FLAG_STANDALONE) == 0;
    if (*bind)
        lf += sqlf(" WHERE %U.logfile_data_id = :lf_data_id", data);
    lf += u") LF_, ";
    const size_t at = sql->find(u" FROM ");
    if (at == std::u16string::npos)
        return ZE_INVALID_PARAM_VALUE;
    sql->insert(at + 6, lf);
    *sql += sqlf("%U ( LF_.zel_row_id = %U ) ", has_where ? u" and" : u" where", target.c_str());
    return 0;
}

} // namespace

int DB_layer_get_stats(_DB_ConnectionRecord* conn, LONG layer_id, ZE_LAYER_STATS* stats) {
    return DB_layer_get_stats_by_logfile(conn, layer_id, nullptr, nullptr, nullptr, stats);
}

int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats) {
    if (!conn || !stats)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
        if (rc != 0)
            return rc;
        if (layer->eflags & kSpatialTypeFlags)
            return DB_LAYER_UNSUPPORTED;
        int32_t kind = 0;
        if (layer->eflags != 0)
            kind = db_layer_storage_of_flags(layer->eflags);
        else if ((rc = db_layer_get_storage_type(conn, nullptr, layer->layer_id, &kind)) != 0)
            return rc;
        const bool in_row = kind == DB_LAYER_STORAGE_SQLTYPE;
        // The log file is read by the version filter of its registration's
        // table when the selection versions it; otherwise it is joined
        // here, and no filter reads it.
        const bool by_filter = db_state_select_filter_reads_log(state, log);
        _DB_StateSelect sel;
        _ZE_LogFile filter_log;
        state = db_state_select_for_log(state, log, by_filter, in_row, &sel, &filter_log);
        DB_LogConstruct joined;
        ZE_SQL_CONSTRUCTW with_log;
        if (log) {
            // The log file must be of this layer or its table (its
            // condition serves a construct without the business table).
            if ((rc = db_layer_log_construct(conn, layer, log, construct, &joined)) != 0)
                return rc;
        }
        std::u16string sql;
        bool bind_log = false;
        if (in_row) {
            // The shapes are in the table's rows, each its row's feature;
            // a state reads the rows it sees.
            if ((rc = stStatement(conn, layer, construct, state, &sql)) != 0)
                return rc;
            if (log && !by_filter) {
                // The log file's ids are the rows' ids, of a layer's log
                // file too.
                DB_LayerStateSource source;
                std::u16string target;
                if ((rc = db_layer_state_source(conn, layer, state, &source)) != 0 ||
                    (rc = logColumn(conn, layer, log, db_st_layer_reference(&source), &target)) !=
                        0 ||
                    (rc = joinLog(conn, log, target, true, &sql, &bind_log)) != 0)
                    return rc;
            }
        } else {
            // A state reads the features of the rows it sees.
            DB_LayerQueryText q;
            if ((rc = db_layer_query_text_in_state(conn, layer, construct, state, &q)) != 0)
                return rc;
            sql = statsStatement(layer, q);
            if (log && !by_filter) {
                // A layer's log file holds feature ids; a table's its row
                // ids, which the business table (listed whenever its join
                // is) gives.
                std::u16string target;
                const bool of_layer = (log->flags & DB_LOG_FLAG_LAYER) != 0;
                if (of_layer) {
                    target = sqlf("%U.fid", layer->spatial_column);
                } else if (!q.conditions.empty()) {
                    DB_LayerStateSource source;
                    if ((rc = db_layer_state_source(conn, layer, state, &source)) != 0)
                        return rc;
                    const std::u16string ref =
                        source.text.empty() ? std::u16string(layer->owner) + u"." + layer->table
                                            : source.alias;
                    if ((rc = logColumn(conn, layer, log, ref, &target)) != 0)
                        return rc;
                }
                if (!target.empty()) {
                    if ((rc = joinLog(conn, log, target, !q.conditions.empty(), &sql, &bind_log)) !=
                        0)
                        return rc;
                } else {
                    // Without the business table the construct's own
                    // condition names the table's row ids.
                    joined.fill(&with_log);
                    if ((rc = db_layer_query_text_in_state(conn, layer, &with_log, state, &q)) != 0)
                        return rc;
                    sql = statsStatement(layer, q);
                }
            }
        }
        dbsstate::Stmt st(conn);
        st.sda.ndfn_cols = 9;
        Row row;
        int16_t ind[9] = {};
        // A difference's clauses name the states by their markers.
        uint8_t states[6][24] = {};
        rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc == 0)
            rc = db_bind_state_select_values(&st.sda, state, states);
        int32_t lf_data_id = log ? log->logfile_data_id : 0;
        if (rc == 0 && bind_log)
            rc = db_sda_bind_by_name(&st.sda, ":lf_data_id", &lf_data_id,
                                     static_cast<int32_t>(sizeof lf_data_id), oradrv::ext::INT,
                                     nullptr, nullptr);
        int32_t* ints[3] = {&row.fid, &row.entity, &row.points};
        double* reals[6] = {&row.env[0], &row.env[1], &row.env[2],
                            &row.env[3], &row.area,   &row.len};
        for (int i = 0; i < 3 && rc == 0; ++i)
            rc = db_sda_define_by_pos(&st.sda, i + 1, ints[i], 4, oradrv::ext::INT, &ind[i],
                                      nullptr, nullptr);
        for (int i = 0; i < 6 && rc == 0; ++i)
            rc = db_sda_define_by_pos(&st.sda, i + 4, reals[i], 8, oradrv::ext::FLT, &ind[i + 3],
                                      nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        startRecord(stats, layer_id);
        Sums sums;
        for (bool first = true;; first = false) {
            row = Row{};
            rc = first ? db_sda_execute_and_fetch(&st.sda, 1) : db_sda_fetch(&st.sda, 1);
            if (rc == 1403)
                break;
            if (rc != 0 && rc != 1405) {
                const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
                logf(conn, "S_layer_get_stats_by_logfile() Fetch Error(%d)\nSQL: %U\n",
                     static_cast<int>(e.code ? e.code : rc), sql.c_str());
                dberr(conn, e);
                return ZE_DBMS_ERROR;
            }
            takeRow(stats, &sums, row);
        }
        finishRecord(stats, sums);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
