// The keyset table of a DB2 connection (dbkeyset.h).

#include "dbkeyset.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr WCHAR kSession[] = u"session";

void dksLogDbmsError(_DB_ConnectionRecord* conn) {
    const ZE_ERRORW x = DB_instance_get_xerr(conn);
    ZES_print_zelerr(conn->error_log, 0, "DBMS error code: %d\n%U\n%U\n ", x.ext_error, x.err_msg1,
                     x.err_msg2);
}

// Takes the head off until the list is empty, reading next before the entry is freed. k->ids ends
// up null, ready to take new ids.
void dksFreeIds(DB_KeysetRecord* k) {
    while (k->ids != nullptr) {
        DB_KeysetId* next = k->ids->next;
        std::free(k->ids);
        k->ids = next;
    }
}

// The record alone proves nothing, since it outlives a removed table; the created flag and a
// non-empty name must be there too.
bool dksHasTable(const _DB_ConnectionRecord* conn) {
    return conn->keyset != nullptr && conn->keyset->created && conn->keyset_table_name[0] != 0;
}

} // namespace

// A second call only copies the known name, so the stored keys stay. created and the name are set
// once the table and its four indexes exist; a failure before that leaves dksHasTable false, and
// the next call declares the table afresh, where WITH REPLACE takes over one already declared.
int DB_keysettable_create(_DB_ConnectionRecord* conn, WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return -1;
    if (dksHasTable(conn)) {
        ZES_wstrcpy(name, conn->keyset_table_name);
        return 0;
    }
    DB_LogfileStorageConfig config;
    int rc = db_read_logfile_config(conn, &config, u"LOGFILE_DEFAULTS");
    if (rc != 0)
        return rc;

    // The session's tables are declared in SESSION, without a database.
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_keyset_table_name(conn, nullptr, kSession, table);
    if (conn->keyset == nullptr) {
        conn->keyset = static_cast<DB_KeysetRecord*>(std::calloc(1, sizeof(DB_KeysetRecord)));
        if (conn->keyset == nullptr)
            return ZE_OUT_OF_SVMEM;
    }

    WCHAR sql[2 * DB_NAME_OUT_UNITS + 256];
    ZES_wsprintf(sql,
                 "DECLARE GLOBAL TEMPORARY TABLE %U (KEYSET_ID INTEGER NOT NULL, LONG_VAL INTEGER, "
                 "STR_VAL  VARCHAR(256), DBL_VAL  DOUBLE PRECISION, DATE_VAL TIMESTAMP) ON COMMIT "
                 "PRESERVE ROWS WITH REPLACE",
                 table);
    rc = db_execute_ddlsql(conn, sql, 0, 1);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Unable to create keyset table %U, error = %d.\n ",
                         table, rc);
        dksLogDbmsError(conn);
        return rc;
    }
    static const char* const kColumns[] = {"LONG_VAL", "STR_VAL", "DBL_VAL", "DATE_VAL"};
    // Gives each value column its own index, numbered from 1: with server_id 12,
    // session.keyset_12_idx1 covers LONG_VAL and session.keyset_12_idx4 covers DATE_VAL.
    for (int i = 0; i < 4; ++i) {
        WCHAR index[DB_NAME_OUT_UNITS];
        ZES_wsprintf(index, "%U.keyset_%d_idx%d", kSession, int(conn->server_id), i + 1);
        ZES_wsprintf(sql, "CREATE INDEX %U ON %U (%s ASC) ", index, table, kColumns[i]);
        rc = db_execute_ddlsql(conn, sql, 1, 1);
        if (rc != 0)
            return rc;
    }
    // The new table holds no keys, so ids left from an earlier one are dropped and numbering
    // starts at 1 again.
    dksFreeIds(conn->keyset);
    conn->keyset->created = 1;
    conn->keyset->next_id = 1;
    ZES_wstrncpy(conn->keyset_table_name, table, DB_NAME_OUT_UNITS - 1);
    conn->keyset_table_name[DB_NAME_OUT_UNITS - 1] = 0;
    ZES_wstrcpy(name, conn->keyset_table_name);
    return 0;
}

// Numbers come from next_id, which only grows while the table lives, so a deleted id is not handed
// out again. The entry is allocated first, so running out of memory uses up no number.
int DB_keysettable_get_keyset_id(_DB_ConnectionRecord* conn, int32_t* id) {
    if (conn == nullptr || id == nullptr)
        return ZE_INVALID_POINTER;
    if (!dksHasTable(conn))
        return DB_KEYSET_OUT_OF_SEQUENCE;
    auto* entry = static_cast<DB_KeysetId*>(std::calloc(1, sizeof(DB_KeysetId)));
    if (entry == nullptr)
        return ZE_OUT_OF_SVMEM;
    entry->id = conn->keyset->next_id++;
    DB_KeysetId** tail = &conn->keyset->ids;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = entry;
    *id = entry->id;
    return 0;
}

int DB_keysettable_delete_keyset(_DB_ConnectionRecord* conn, int32_t id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (!dksHasTable(conn))
        return DB_KEYSET_OUT_OF_SEQUENCE;
    // No id is outstanding, so no statement is run.
    if (conn->keyset->ids == nullptr)
        return 0;
    WCHAR sql[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(sql, "DELETE FROM %U WHERE KEYSET_ID = ?", conn->keyset_table_name);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t value = id;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_LONG, SQL_INTEGER, 0, &value, 0, nullptr);
    if (rc == 0) {
        // 100 is the answer for a DELETE that touched no row; an id under which nothing was stored
        // counts as deleted.
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == 100)
            rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        dksLogDbmsError(conn);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    // Unlinks the id through the pointer that leads to it. The loop has to stop after the free,
    // because its step would read the freed entry; an id not in the list changes nothing.
    for (DB_KeysetId** link = &conn->keyset->ids; *link != nullptr; link = &(*link)->next) {
        if ((*link)->id != id)
            continue;
        DB_KeysetId* gone = *link;
        *link = gone->next;
        std::free(gone);
        break;
    }
    return 0;
}

int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (conn == nullptr || name == nullptr || name[0] == 0)
        return -1;
    if (!dksHasTable(conn))
        return DB_KEYSET_OUT_OF_SEQUENCE;
    // Only the connection's own keyset table is dropped here: the caller's
    // text never reaches a statement.
    if (ZES_wstrcmp(name, conn->keyset_table_name) != 0)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR sql[DB_NAME_OUT_UNITS + 16];
    ZES_wsprintf(sql, "DROP TABLE %U", conn->keyset_table_name);
    const int rc = db_execute_ddlsql(conn, sql, 0, 1);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Unable to drop keyset table %U, error = %d.\n ",
                         conn->keyset_table_name, rc);
        dksLogDbmsError(conn);
        return DB_KEYSET_REMOVE_FAILED;
    }
    // Reached only after the DROP succeeded; a failed one keeps name and ids, so the removal can
    // be tried again. The record itself stays allocated for the next creation.
    dksFreeIds(conn->keyset);
    conn->keyset->next_id = 0;
    conn->keyset->created = 0;
    conn->keyset_table_name[0] = 0;
    return 0;
}
