/*
 * Reads one row of TABLE_REGISTRY into a ZE_REGINFO, found by registration id or by database,
 * owner and table name. Both ways end in the lookup template, which keeps a prepared statement per
 * kind of lookup in a connection cursor, along with the RegBlock its parameters and columns are
 * bound to. The first use prepares and binds; later ones store new parameters and execute again.
 * The row lands in the block and is copied out from there, with NULL columns told by their
 * indicators. A missing row becomes DB_REGISTRATION_NOT_FOUND and keeps the cursor, while other
 * execution errors give it up.
 */
#include "dbregistry.h"

#include <cstdlib>
#include <cstring>

#include "dbcache.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbsqltext.h"
#include "dbtrans.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"
#include <string>

using namespace db2cli;

namespace {

// Text sizes are in WCHAR units without the terminator, so the buffers add one. kColumns must
// match the number of columns that S_bind_table_reg_cols defines, as each takes an entry of ind.
enum {
    kDbUnits = 32,
    kOwnerUnits = 32,
    kTableUnits = 160,
    kRowidUnits = 32,
    kDescUnits = 64,
    kKeywordUnits = 32,
    kViewUnits = 160,
    kColumns = 11
};

// The bind and fetch area of one lookup, owned by its connection cursor.
struct RegBlock {
    // Parameters.
    int32_t id_param;
    // The prepared statement holds the addresses of these fields, so the block must neither move
    // nor be freed while the statement can still run.
    WCHAR db_param[kDbUnits + 1];
    WCHAR owner_param[kOwnerUnits + 1];
    WCHAR table_param[kTableUnits + 1];
    // One entry per marker; the lookup by id uses the first alone.
    SQLLEN param_ind[3];
    // Result columns, in the select order.
    int32_t id;
    WCHAR table[kTableUnits + 1];
    WCHAR owner[kOwnerUnits + 1];
    WCHAR database[kDbUnits + 1];
    WCHAR rowid_column[kRowidUnits + 1];
    WCHAR description[kDescUnits + 1];
    int32_t flags;
    int32_t registration_date;
    WCHAR config_keyword[kKeywordUnits + 1];
    int32_t minimum_id;
    WCHAR view_name[kViewUnits + 1];
    // Indexed by the column's place in the select list, from 0 for registration_id to 10 for
    // imv_view_name; copyRecord relies on these numbers.
    SQLLEN ind[kColumns];
};

// The column order must match the calls in S_bind_table_reg_cols. lookup appends the condition
// before formatting, so a condition is part of the format too and a percent sign in it would be
// read as a conversion.
const char kSelect[] =
    "SELECT registration_id,table_name,owner,database_name,       rowid_column,description,"
    "object_flags,       registration_date,config_keyword,       minimum_id,imv_view_name FROM  "
    "%s.table_registry WHERE ";

// Binds the eleven result columns (and with by_id the id parameter): 0, or
// -51 with the diagnostic recorded and logged and the cursor closed.
int S_bind_table_reg_cols(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, RegBlock* b, int by_id) {
    // This clears the parameters as well, so binding has to come before the lookup's set step
    // fills them.
    std::memset(b, 0, sizeof *b);
    b->minimum_id = 1;
    int rc = 0;
    int n = 0;
    // After a failure the remaining definitions are skipped and rc keeps the first error.
    auto text = [&](WCHAR* buf, int units) {
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, buf, units + 1, &b->ind[n]);
        ++n;
    };
    auto integer = [&](int32_t* v) {
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_SLONG, v, 0, &b->ind[n]);
        ++n;
    };
    integer(&b->id);
    text(b->table, kTableUnits);
    text(b->owner, kOwnerUnits);
    text(b->database, kDbUnits);
    text(b->rowid_column, kRowidUnits);
    text(b->description, kDescUnits);
    integer(&b->flags);
    integer(&b->registration_date);
    text(b->config_keyword, kKeywordUnits);
    integer(&b->minimum_id);
    text(b->view_name, kViewUnits);
    // The lookup by name binds its three parameters in its own set step instead.
    if (rc == 0 && by_id)
        rc =
            db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &b->id_param, 0, &b->param_ind[0]);
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        ZES_print_zelerr(conn->error_log, 0,
                         "S_bind_table_reg_cols: %d, %U\nS_bind_table_reg_cols: %U\n",
                         def->native_error, def->sqlstate, def->message);
        db_cli_close(def);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// A fetch of NULL sets the indicator and leaves the buffer alone, and the block is reused between
// lookups, so the buffer may still hold an earlier row's text.
void copyText(WCHAR* out, const WCHAR* in, SQLLEN ind, int units) {
    db_copy_text(out, static_cast<size_t>(units), ind == SQL_NULL_DATA ? nullptr : in);
}

void copyRecord(const RegBlock& b, ZE_REGINFO* reg) {
    // Four bytes take the terminator along with the three letters.
    std::memcpy(reg->tag, "ReG", 4);
    reg->id = b.id;
    copyText(reg->table, b.table, b.ind[1], kTableUnits);
    copyText(reg->owner, b.owner, b.ind[2], kOwnerUnits);
    copyText(reg->database, b.database, b.ind[3], kDbUnits);
    copyText(reg->rowid_column, b.rowid_column, b.ind[4], kRowidUnits);
    copyText(reg->description, b.description, b.ind[5], kDescUnits);
    reg->flags = b.flags;
    reg->registration_date = b.registration_date;
    copyText(reg->config_keyword, b.config_keyword, b.ind[8], kKeywordUnits);
    // A NULL minimum counts as 1; the preset in the block is not enough, since an earlier row may
    // have overwritten it.
    reg->minimum_id = b.ind[9] == SQL_NULL_DATA ? 1 : b.minimum_id;
    copyText(reg->view_name, b.view_name, b.ind[10], kViewUnits);
}

// One lookup on the connection cursor id: prepared and bound at first use,
// then (set) fills the parameters before the execution.
template <typename SetParams>
int lookup(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const char* where, int by_id,
           SetParams set, ZE_REGINFO* reg) {
    DB_ConnCursor& c = conn->conn_cursors[id];
    if (!c.in_use) {
        // A block left on the cursor is used again. The cursor owns it, so the failure path of the
        // prepare both frees it and clears the pointer.
        if (c.value == nullptr) {
            c.value = std::calloc(1, sizeof(RegBlock));
            if (c.value == nullptr)
                return -12;
        }
        WCHAR text[512];
        ZES_wsprintf(text, (std::string(kSelect) + where).c_str(), "ZEL");
        int rc = db_conn_cursor_prepare(conn, id, text, 0);
        if (rc != 0) {
            std::free(c.value);
            c.value = nullptr;
            return rc == DB_CLI_END_OF_ROWS ? DB_REGISTRATION_NOT_FOUND : rc;
        }
        rc = S_bind_table_reg_cols(conn, &c.def, static_cast<RegBlock*>(c.value), by_id);
        if (rc != 0) {
            db_conn_cursor_failed(conn, id);
            return rc;
        }
    } else {
        ++c.hits;
        // The statement trace counts the kept statement's execution as a SELECT.
        if (db_stats_tracing(conn))
            conn->sql_stats->last_kind = DB_SQL_KIND_SELECT;
    }
    RegBlock* b = static_cast<RegBlock*>(c.value);
    // The parameters are copied into the block before reg is cleared, so the names searched for
    // may lie in reg itself. Clearing it ahead of the execution means a failed or empty lookup
    // leaves zeros, not an older record.
    int rc = set(&c.def, b);
    std::memset(reg, 0, sizeof *reg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&c.def, 1);
    // An execution that reports no rows still goes on to the fetch, whose code then decides the
    // result.
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        rc = db_cli_fetch(&c.def);
    if (rc == 0)
        copyRecord(*b, reg);
    // This ends the result set but keeps the statement prepared, so the next lookup can execute it
    // again.
    db_cli_close(&c.def);
    // The read ends with its transaction (outside a user transaction): the
    // registry's locks do not outlast the lookup.
    if (rc == 0 || rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS)
        db_end_read(conn);
    if (rc == 0) {
        // By now the row is copied out and the cursor closed, so nothing here needs the block any
        // more.
        db_cache_check_max_cursors(conn, &c);
        return 0;
    }
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS)
        return DB_REGISTRATION_NOT_FOUND;
    db_conn_cursor_failed(conn, id);
    return rc;
}

} // namespace

int S_query_registry_table_by_id(_DB_ConnectionRecord* conn, int32_t id, ZE_REGINFO* reg) {
    return lookup(
        conn, DB_CC_REGISTRY_BY_ID, "registration_id = ?", 1,
        [id](DB_CLI_DEF*, RegBlock* b) {
            // The marker was bound to this field when the statement was prepared, so storing the
            // value is enough.
            b->id_param = id;
            return 0;
        },
        reg);
}

int S_query_registry_table_by_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                   const WCHAR* owner, const WCHAR* table, ZE_REGINFO* reg) {
    return lookup(
        conn, DB_CC_REGISTRY_BY_NAME, "database_name = ? AND owner = ? AND table_name = ?", 0,
        [&](DB_CLI_DEF* def, RegBlock* b) {
            ZES_wstrncpy(b->db_param, database != nullptr ? database : u"", kDbUnits);
            // Registrations keep their database name in upper case, as DB2
            // names its databases.
            int units = 0;
            // Just the database name is folded; owner and table are compared in the case the
            // caller gives.
            ZES_wtoupper(b->db_param, kDbUnits, &units);
            ZES_wstrncpy(b->owner_param, owner, kOwnerUnits);
            ZES_wstrncpy(b->table_param, table, kTableUnits);
            // The order follows the markers in the condition: database_name, owner, table_name.
            struct {
                WCHAR* buf;
                int units;
            } params[] = {{b->db_param, kDbUnits},
                          {b->owner_param, kOwnerUnits},
                          {b->table_param, kTableUnits}};
            int rc = 0;
            for (int i = 0; rc == 0 && i < 3; ++i) {
                // SQL_NTS makes the driver read up to the terminator, so names of any length
                // within the buffer need no count. These binds are repeated at every lookup,
                // always to the same buffers.
                b->param_ind[i] = SQL_NTS;
                rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, params[i].units,
                                        params[i].buf, params[i].units + 1, &b->param_ind[i]);
            }
            return rc;
        },
        reg);
}

int DBS_registration_get_by_id(_DB_ConnectionRecord* conn, int32_t id, ZE_REGINFO* reg) {
    return S_query_registry_table_by_id(conn, id, reg);
}

int DBS_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_REGINFO* reg) {
    WCHAR database[DB_DBNAME_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          table[DB_NAME_OUT_UNITS] = {0};
    int rc = DB_table_parse_name(conn, name, database, owner, table);
    if (rc != 0)
        return rc;
    // A name without a database part means the database the connection is on. The copy stops one
    // unit short of the array, which leaves room for the terminator.
    if (database[0] == 0)
        ZES_wstrncpy(database, conn->current_database, DB_DBNAME_UNITS - 1);
    return S_query_registry_table_by_name(conn, database, owner, table, reg);
}
