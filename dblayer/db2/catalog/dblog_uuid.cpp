// Row ids by UUID: the values go into a session table of the
// registration, which is joined to the registered table (and to its adds
// table when it is multiversioned); the row ids go into a new log file of
// the table, and the values that match no row are flagged (their id in
// the log file is -1).
#include <cstring>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbtable_io.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kUuidUnits = 40; // the session table's CHAR width
constexpr int kCompared = 38;  // the units of a UUID text that are compared
constexpr int kBatch = 100;
constexpr LONG kRegMultiversion = 0x8;

// The session table "SESSION.t<registration id>" with the values.
int fillSessionTable(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                     const WCHAR* const* values, LONG count) {
    WCHAR sql[2 * DB_NAME_OUT_UNITS + 160];
    ZES_wsprintf(sql,
                 "DECLARE GLOBAL TEMPORARY TABLE %U (%U CHAR(%d)) WITH REPLACE ON COMMIT PRESERVE "
                 "ROWS ",
                 table, column, kUuidUnits);
    int rc = db_execute_ddlsql(conn, sql, 0, 2);
    if (rc != 0)
        return rc;
    ZES_wsprintf(sql, "INSERT INTO %U VALUES (?)", table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR value[kUuidUnits + 1] = {0};
    SQLLEN ind = SQL_NTS;
    rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_CHAR, kUuidUnits, value, kUuidUnits + 1,
                                &ind);
    for (LONG i = 0; rc == 0 && i < count; ++i) {
        std::memset(value, 0, sizeof value);
        if (values[i] != nullptr)
            ZES_wstrncpy(value, values[i], kUuidUnits);
        ind = SQL_NTS;
        rc = db_cli_execute_stmt(&def, 1);
    }
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc;
}

// Whether a fetched value is the asked one (first 38 units, trailing
// blanks of the fixed-width column not counted).
bool sameUuid(const WCHAR* fetched, const WCHAR* asked) {
    if (asked == nullptr)
        return false;
    for (int k = 0; k < kCompared; ++k) {
        const WCHAR a = asked[k], f = fetched[k];
        const bool a_end = a == 0, f_end = f == 0 || f == u' ';
        if (a_end || f_end)
            return a_end && (f_end || f == u' ');
        if (a != f)
            return false;
    }
    return true;
}

// The joined query: every session row with the row id that holds its
// value, or NULL.
std::u16string joinedQuery(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, const WCHAR* session,
                           const WCHAR* column) {
    WCHAR base[DB_NAME_OUT_UNITS], sql[6 * DB_NAME_OUT_UNITS + 256];
    ZES_wsprintf(base, "%U.%U", reg.owner, reg.table);
    const WCHAR* rowid = reg.rowid_column;
    if ((reg.flags & kRegMultiversion) != 0) {
        WCHAR adds[DB_NAME_OUT_UNITS];
        db_make_adds_table_name(conn, int(reg.id), nullptr, reg.owner, adds);
        ZES_wsprintf(sql,
                     "SELECT U_.%U, t.%U FROM %U t LEFT OUTER JOIN (SELECT b.%U, b.%U  FROM %U b  "
                     "UNION  SELECT a.%U, a.%U  FROM %U a) U_ ON t.%U = U_.%U ",
                     rowid, column, session, rowid, column, base, rowid, column, adds, column,
                     column);
    } else {
        ZES_wsprintf(sql, "SELECT b.%U, t.%U FROM %U t LEFT OUTER JOIN %U b ON t.%U = b.%U", rowid,
                     column, session, base, column, column);
    }
    return sql;
}

// The joined rows into the log file, the unmatched values flagged.
int collectIds(_DB_ConnectionRecord* conn, const std::u16string& query, LONG fd,
               const WCHAR* const* values, LONG count, ULONG* bits) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0;
    SQLLEN id_ind = 0, uuid_ind = 0;
    WCHAR uuid[kUuidUnits + 1] = {0};
    int rc = db_cli_prepare_stmt(&def, query.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &id_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, uuid, kUuidUnits + 1, &uuid_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    std::vector<LONG> ids;
    while (rc == 0) {
        std::memset(uuid, 0, sizeof uuid);
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        LONG got = id;
        if (id_ind == SQL_NULL_DATA) {
            for (LONG k = 0; k < count; ++k)
                if (sameUuid(uuid, values[k]))
                    bits[k / 32] |= 1u << (k % 32);
            got = -1;
        }
        ids.push_back(got);
        if (ids.size() == size_t(kBatch)) {
            rc = DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size()));
            ids.clear();
        }
    }
    if (rc == DB_CLI_END_OF_ROWS)
        rc = ids.empty() ? 0 : DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size()));
    else if (rc != 0 && def.hstmt != nullptr) {
        db_cli_set_xerr(conn, &def);
        conn->xerr.zel_error = def.native_error;
        rc = ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return rc;
}

} // namespace

int DB_stream_query_rowid_by_uuid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column, const WCHAR* const* values, LONG count,
                                  ULONG* bits, _ZE_LogFile* record) {
    if (conn == nullptr || reg == nullptr || column == nullptr || values == nullptr ||
        bits == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    DB_instance_clear_xerr(conn);
    int rc = DB_check_identifier(conn, column);
    if (rc != 0)
        return rc;
    if (reg->rowid_column[0] == 0)
        return ZE_INVALID_POINTER;
    std::memset(bits, 0, ((size_t(count) + 31) / 32) * sizeof(ULONG));
    // 1. A new log file of the table (table target, deleted at once when
    //    it is deleted).
    _ZE_LogFile r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.tag, "LoG", 4);
    rc = DB_log_make_name(conn, r.logfile_name);
    if (rc != 0)
        return rc;
    ZES_wsprintf(r.table_name, ZE_LOGFILE_NAME_UNITS, "%U.%U", reg->owner, reg->table);
    r.registration_id = reg->id;
    r.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    r.registration = *reg;
    // 2-3. The values in the session table.
    WCHAR session[DB_NAME_OUT_UNITS];
    ZES_wsprintf(session, "SESSION.t%d", int(reg->id));
    rc = fillSessionTable(conn, session, column, values, count);
    // 4. The log file.
    LONG fd = 0;
    bool opened = false;
    if (rc == 0) {
        rc = DB_log_open(conn, &r, 3, &fd);
        opened = rc == 0;
    }
    // 5-6. The joined rows.
    if (rc == 0)
        rc = collectIds(conn, joinedQuery(conn, *reg, session, column), fd, values, count, bits);
    // 8. The session table goes; the log file is closed (and deleted when
    //    the search failed).
    const int dropped = DB_table_drop(conn, session);
    if (dropped != 0 && dropped != -37)
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_stream_query_rowid_by_uuid: WARNING: Could not drop temporary table "
                         "%U, rc = %d.\n\n",
                         session, dropped);
    if (opened) {
        const int closed = DB_log_close(conn, fd);
        if (closed != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_stream_query_rowid_by_uuid: ERROR: Could not close logfile %U, "
                             "rc = %d. Deleting logfile.\n\n",
                             r.logfile_name, closed);
            if (rc == 0)
                rc = closed;
        }
        if (rc == 0)
            rc = DB_log_get_by_name(conn, r.logfile_name, record);
        if (rc != 0) {
            const ZE_ERRORW kept = conn->xerr;
            DB_log_delete(conn, r.logfile_name);
            conn->xerr = kept;
        }
    }
    return rc;
}
