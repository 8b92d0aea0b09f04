#pragma once

// What the state-tree maintenance of registered tables shares: the names of
// a registration's tables, the binds of lineage and list subqueries, the
// mapping of a failed statement to its engine code, the working log files
// of shapes that may become orphans, and the rollback that keeps the
// failure's error record.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_select.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace dbmaint {

using dbadm::sqlf;

constexpr int32_t kStGeometry = 0x4000000;  // layer storage kinds whose reference
constexpr int32_t kSpatialType = 0x8000000; // column is the row id
constexpr int kLongRawType = 24;            // the DBMS type of a LONG RAW column
constexpr int kNoDataEnd = 100;             // the end of a fetch, beside 1403
constexpr uint32_t kLongRawStep = 0x100000; // LONG RAW pieces and growth
enum { kBlob = 6 };                         // the engine type of binary columns

inline std::u16string decimal(int64_t value) {
    return sqlf("%s", std::to_string(static_cast<long long>(value)).c_str());
}

// The business table (owner-qualified) and the delta tables.
struct Names {
    std::u16string base, adds, deletes;
};

inline int namesOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, Names* n) {
    WCHAR name[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, name);
    int rc = db_table_check_name(conn, name);
    if (rc == 0)
        rc = db_column_check_name(conn, reg->rowid_column);
    if (rc != 0)
        return rc;
    n->base = name;
    db_make_adds_table_name(reg->id, reg->owner, name);
    n->adds = name;
    db_make_deletes_table_name(reg->id, reg->owner, name);
    n->deletes = name;
    return 0;
}

// A DBMS error number as the engine code of the operation: 942 a missing
// table, 1031 a missing privilege, anything else -51 recorded on the
// connection with its number.
inline int dbmsCode(_DB_ConnectionRecord* conn, int code) {
    if (code == 942)
        return ZE_TABLE_NOEXIST;
    if (code == 1031)
        return DB_ERR_NO_PRIVILEGE;
    conn->xerr.zel_error = DB_ERR_DBMS;
    conn->xerr.ext_error = code;
    return DB_ERR_DBMS;
}

// The NUMBER images of a subquery's three values, bound to the placeholders
// of its tag that the statement names: ":lineage_name<t>", and
// ":state_id<t>" with ":start_id<t>" (lineage subqueries) or ":high_id<t>"
// with ":low_id<t>" (list subqueries).
struct SubqueryBinds {
    uint8_t lineage_name[DB_VARNUM_SLOT];
    uint8_t state_id[DB_VARNUM_SLOT];
    uint8_t start_id[DB_VARNUM_SLOT];
};

// True when the statement names the placeholder (":high_id" is not named by
// ":high_id3").
inline bool namesBind(const std::u16string& sql, const char* name) {
    const std::u16string bind = sqlf("%s", name);
    for (size_t at = sql.find(bind); at != std::u16string::npos; at = sql.find(bind, at + 1)) {
        const size_t end = at + bind.size();
        const char16_t next = end < sql.size() ? sql[end] : u' ';
        if (!((next >= u'0' && next <= u'9') || (next >= u'a' && next <= u'z') ||
              (next >= u'A' && next <= u'Z') || next == u'_'))
            return true;
    }
    return false;
}

inline int bindSubquery(DB_SDA_DEF* sda, const std::u16string& sql, const _DB_ListSubquery* q,
                        SubqueryBinds* b) {
    if (q == nullptr || !q->use_binds)
        return 0;
    std::memset(b, 0, sizeof *b);
    db_int64_to_varnumber(q->lineage_name, b->lineage_name);
    db_int64_to_varnumber(q->state_id, b->state_id);
    db_int64_to_varnumber(q->start_id, b->start_id);
    const struct {
        const char* stem;
        uint8_t* value;
    } names[] = {{"lineage_name", b->lineage_name},
                 {"state_id", b->state_id},
                 {"start_id", b->start_id},
                 {"high_id", b->state_id},
                 {"low_id", b->start_id}};
    for (const auto& n : names) {
        char name[32];
        std::snprintf(name, sizeof name, ":%s%c", n.stem, q->bind_suffix);
        if (!namesBind(sql, name))
            continue;
        const int rc = db_sda_bind_by_name(sda, name, n.value, DB_VARNUM_SLOT, oradrv::ext::VNU,
                                           nullptr, nullptr);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The text of a subquery with its bind values written in as decimals (for
// the statements of the log-file code, which bind nothing of theirs).
inline std::u16string literalSubquery(const _DB_ListSubquery* q) {
    std::u16string text = q->sql != nullptr ? q->sql : u"";
    if (!q->use_binds)
        return text;
    const struct {
        const char* stem;
        int64_t value;
    } names[] = {{"lineage_name", q->lineage_name},
                 {"state_id", q->state_id},
                 {"start_id", q->start_id},
                 {"high_id", q->state_id},
                 {"low_id", q->start_id}};
    for (const auto& n : names) {
        char name[32];
        std::snprintf(name, sizeof name, ":%s%c", n.stem, q->bind_suffix);
        const std::u16string bind = sqlf("%s", name), value = decimal(n.value);
        for (size_t at = text.find(bind); at != std::u16string::npos;
             at = text.find(bind, at + value.size()))
            text.replace(at, bind.size(), value);
    }
    return text;
}

// Rolls back after a failure, keeping the error record the failure wrote.
inline int rolledBack(_DB_ConnectionRecord* conn, int rc) {
    const ZE_ERRORW saved = conn->xerr;
    db_transaction_rollback(conn);
    conn->xerr = saved;
    return rc;
}

// The column that names a row's shape in the delete-features log of a
// layer: the row id for layers kept in a spatial type, else the spatial
// column.
inline std::u16string referenceColumn(const ZE_REGINFO* reg, const _ZE_LayerRecord* layer) {
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    return (kind == kStGeometry || kind == kSpatialType) ? std::u16string(reg->rowid_column)
                                                         : std::u16string(layer->spatial_column);
}

// The delete-features log file of a layer's adds table: deleted when the
// object goes unless it was already, keeping the connection's error record.
struct ShapeLog {
    _DB_ConnectionRecord* conn;
    _ZE_LogFile log;
    LONG handle = 0;
    LONG count = 0;
    bool exists = false;
    bool open = false;
    explicit ShapeLog(_DB_ConnectionRecord* c) : conn(c) { std::memset(&log, 0, sizeof log); }
    ~ShapeLog() { drop(); }
    ShapeLog(const ShapeLog&) = delete;
    ShapeLog& operator=(const ShapeLog&) = delete;
    int openOn(const ZE_REGINFO* reg, const std::u16string& adds) {
        const int rc = db_open_delete_features_logfile(conn, reg, adds.c_str(), &log, &handle);
        if (rc == 0)
            exists = open = true;
        return rc;
    }
    // Adds the ids of the adds rows of the states (a text that may follow
    // "IN (" and binds nothing).
    int addStates(const std::u16string& adds, const std::u16string& states) {
        const std::u16string where =
            sqlf("zel_state_id IN (%U) AND %U IS NOT NULL", states.c_str(), log.spatial_column);
        return db_log_add_user_ids_by_query(conn, handle, log.spatial_column, nullptr, adds.c_str(),
                                            where.c_str());
    }
    int close() {
        if (!open)
            return 0;
        open = false;
        return DB_log_close(conn, handle);
    }
    int countIds() { return DB_log_count(conn, &log, &count); }
    // The data table of the log's ids, and whether its rows carry the log's
    // data id (all but a stand-alone log outside any pool).
    std::u16string dataTable() const {
        WCHAR name[DB_NAME_OUT_UNITS * 2] = {0};
        db_make_logfile_data_table_name(conn, &log, conn->logfile_owner, name);
        return name;
    }
    bool hasDataId() const {
        return !((log.flags & DB_LOG_FLAG_STANDALONE) && log.logfile_pool_id < 1);
    }
    int drop() {
        if (!exists)
            return 0;
        const ZE_ERRORW saved = conn->xerr;
        close();
        exists = false;
        const int rc = DB_log_delete(conn, log.logfile_name);
        conn->xerr = saved;
        return rc;
    }
    // The logged shapes that no row of the table or of its adds table uses
    // any more, then the log. The first failure, or 0.
    int removeOrphans(const ZE_REGINFO* reg, bool commit = true) {
        int rc = 0;
        if (exists && count > 0) {
            WCHAR user[DB_NAME_UNITS + 1] = {0};
            DB_instance_get_current_user(conn, user);
            _ZE_LayerRecord* layer = nullptr;
            rc = DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr,
                                                 reg->owner[0] != 0 ? reg->owner : user, &layer);
            if (rc == 0)
                rc = db_layer_delete_orphan_shapes(conn, layer, reg->id, &log, commit);
        }
        const ZE_ERRORW kept = conn->xerr;
        const int dropped = drop();
        if (rc != 0) {
            conn->xerr = kept;
            return rc;
        }
        return dropped;
    }
};

// Reads the LONG RAW values sql selects with their row ids, one row at a
// time (binds: a subquery whose values the statement names, or null): each
// value arrives in pieces into a buffer of 1 MiB that grows by 1 MiB
// whenever they fill it, and goes to each with its row id; a NULL value goes
// nowhere. The first failure (recorded on the connection) or each's, or 0.
using LongRawValue = std::function<int(int32_t row_id, uint8_t* bytes, uint32_t size)>;
int readLongRaw(_DB_ConnectionRecord* conn, const std::u16string& sql,
                const _DB_ListSubquery* binds, const LongRawValue& each);
// The fetch loop of readLongRaw over an executed statement whose first
// column is the LONG RAW defined for pieces: each non-NULL value goes to
// each; 0 at the end, each's failure, or -51 with the fetch's recorded.
using LongRawBytes = std::function<int(uint8_t* bytes, uint32_t size)>;
int fetchLongRaws(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const LongRawBytes& each);

// Writes LONG RAW values over the placeholders an insert left in the
// business table, one row at a time: sql selects the value and the row id
// (binds: a subquery whose values it names, or null).
int copyLongRaw(_DB_ConnectionRecord* conn, const Names& n, const WCHAR* R,
                const std::u16string& column, const std::u16string& sql,
                const _DB_ListSubquery* binds);

} // namespace dbmaint
