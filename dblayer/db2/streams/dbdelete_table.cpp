// Table deletes over plain tables: by where clause, by id lists in chunks,
// and delete streams.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbdelete_table.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbquery.h"
#include "dbregistry.h"
#include "dbstream.h"
#include "dbtrans.h"
#include "dbupdate.h"
#include "dbxml_io.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// These bits are tested in the registration's flags by dtdOrphans, which does the clean-up after a
// DELETE that removed rows.
constexpr LONG kDtdRegRaster = 0x40;
constexpr LONG kDtdRegXml = 0x2000;
constexpr int kDtdNoRowIdColumn = -186;

// A delete stream's table and where text (behind the stream's update slot)
// with its DELETE.
struct DB_TableDelete {
    WCHAR table[DB_NAME_OUT_UNITS];
    // Owned by the record: allocated with the string copy in DB_stream_init_delete_table and freed
    // in dtdRelease.
    WCHAR* where; // a copy, or null: every row
    DB_CLI_DEF def;
};

// The address of this function also marks the record's kind: dtdStream compares the slot's release
// pointer with it. A set-up that stored another function here would no longer be found.
void dtdRelease(_DB_StreamRecord*, void* record) {
    auto* d = static_cast<DB_TableDelete*>(record);
    db_cli_free(&d->def);
    std::free(d->where);
    std::free(d);
}

// The update slot is shared with other kinds of set-up, so its untyped record is cast only after
// the release pointer has matched. Null means that the stream holds no delete set-up.
DB_TableDelete* dtdStream(_DB_StreamRecord* s) {
    return s->update.release == dtdRelease ? static_cast<DB_TableDelete*>(s->update.record)
                                           : nullptr;
}

// Compares exactly five characters, the length of an SQLSTATE, so the text passed in must have at
// least five. The cast through unsigned char keeps a narrow character from being sign-extended
// before it is widened.
bool dtdState(const DB_CLI_DEF* def, const char* state) {
    for (int i = 0; i < 5; ++i)
        if (def->sqlstate[i] != WCHAR(static_cast<unsigned char>(state[i])))
            return false;
    return true;
}

// After rows of a registered table went: the documents and the rasters
// (with their bands and tiles) no row holds any more go too. 0 or the
// first failure (on the stream).
int dtdOrphans(_DB_StreamRecord* s, const ZE_REGINFO* reg) {
    // A null or zeroed registration stands for a table that is not registered.
    // DB_stream_delete_where clears its record before the lookup for the same reason.
    if (reg == nullptr || reg->id == 0)
        return 0;
    int rc = 0;
    if ((reg->flags & kDtdRegXml) != 0) {
        // The flag 0x8, the multiversion bit in dbdelete.cpp, decides whether the third argument
        // is 1 or 0.
        rc = db_xml_delete_orphans(s->conn, reg, (reg->flags & 0x8) != 0 ? 1 : 0, 0);
        if (rc != 0) {
            db_copy_dberrno_to_stream(s->conn, s);
            return rc;
        }
    }
    if ((reg->flags & kDtdRegRaster) != 0)
        rc = DB_registration_delete_orphan_rasters(s, reg);
    return rc;
}

// "DELETE FROM T WHERE clause", or "DELETE FROM T " without a clause.
int dtdText(const WCHAR* table, const WCHAR* where, SQLStringBuilder* b) {
    // The first failing step skips the rest, and the caller frees the builder in either case.
    // Table A.T with clause ID = 5 gives "DELETE FROM A.T WHERE ID = 5".
    db_SQLstring_reset(b);
    int rc = db_SQLstring_concat(b, "DELETE FROM ");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, table);
    if (rc == 0)
        rc = db_SQLstring_concat(b, where != nullptr ? " WHERE " : " ");
    if (rc == 0 && where != nullptr)
        rc = db_SQLstring_concatW(b, where);
    return rc;
}

// The code of a failed DELETE, its diagnostic on the stream.
int dtdFailure(_DB_StreamRecord* s, DB_CLI_DEF* def, int rc, const char* who) {
    // Reads the diagnostic from the statement, so callers must call this before they free or
    // initialise the statement again.
    ZES_print_zelerr(s->conn->error_log, 0, "%s Execute Error (%d).\n", who, rc);
    db_cli_set_xerr(s->conn, def);
    db_cli_set_stream_err(def, s);
    // These two codes pass through unchanged. The others are sorted by SQLSTATE below, and a state
    // that matches none becomes DB_CLI_ERR_DBMS.
    if (rc == DB_CLI_ERR_LOST || rc == ZE_OUT_OF_SVMEM)
        return rc;
    if (dtdState(def, "42S02") || dtdState(def, "42704") || dtdState(def, "42P01"))
        return ZE_TABLE_NOEXIST;
    if (dtdState(def, "37000") || dtdState(def, "42601"))
        return DB_INSERT_NAME_SYNTAX;
    return DB_CLI_ERR_DBMS;
}

// Executes the prepared DELETE: 0, -1002, or the CLI code (the cursor
// closed either way).
int dtdRun(DB_CLI_DEF* def) {
    int rc = db_cli_execute_stmt(def, 1);
    // Starting at -1 keeps a count that was not filled in from being taken for zero rows.
    SQLLEN rows = -1;
    if (rc == 0 || rc == 1) {
        SQLRowCount(def->hstmt, &rows);
        // A DELETE that matched nothing can still execute with 0 or 1, so the row count decides: 0
        // rows ends as -1002, 3 rows as 0.
        rc = rows == 0 ? DB_CLI_NO_ROWS : 0;
    }
    // Other failures leave before the close. The callers take the diagnostic from the statement
    // and then free it.
    if (rc != DB_CLI_NO_ROWS && rc != 0)
        return rc;
    db_cli_close(def);
    return rc == DB_CLI_NO_ROWS ? DB_NO_ROWS_DELETED : 0;
}

// The left-justified clause, checked: 0 or -42.
int dtdClause(const WCHAR* where, const WCHAR** clause) {
    *clause = db_leftjust_where_clause(where);
    return *clause != nullptr && db_query_check_clause(*clause) != 0 ? DB_INSERT_NAME_SYNTAX : 0;
}

} // namespace

int DB_stream_init_delete_table(_DB_StreamRecord* s, const WCHAR* table, const WCHAR* where) {
    if (s == nullptr || s->conn == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    // Whatever set-up the slot holds is released through its own function. The slot is then
    // emptied, so a name or clause refused below leaves no old DELETE that could still be
    // executed.
    if (s->update.record != nullptr && s->update.release != nullptr)
        s->update.release(s, s->update.record);
    s->update.record = nullptr;
    s->update.release = nullptr;
    s->executed = 0;
    const WCHAR* clause = nullptr;
    if (db_query_check_name(table, 0) != 0 || dtdClause(where, &clause) != 0)
        return DB_INSERT_NAME_SYNTAX;
    // Zeroed memory matters here: a null where means that no clause was given.
    auto* d = static_cast<DB_TableDelete*>(std::calloc(1, sizeof(DB_TableDelete)));
    if (d == nullptr)
        return ZE_OUT_OF_SVMEM;
    db_cli_init(s->conn, &d->def);
    s->update.record = d;
    s->update.release = dtdRelease;
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], tab[DB_TABLE_UNITS];
    db_parse_table_name(s->conn, table, s->user, database, owner, tab);
    DB_table_make_name(nullptr, owner, tab, d->table);
    if (clause != nullptr && (d->where = ZES_wstrdup(clause)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    return 0;
}

int DB_stream_execute_delete_table(_DB_StreamRecord* s, const ZE_REGINFO* reg) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    DB_TableDelete* d = dtdStream(s);
    if (d == nullptr)
        return ZE_INVALID_POINTER;
    int rc = 0;
    // The executed flag doubles as "the DELETE is prepared": set-up and failed runs clear it, and
    // while it is set only the parameter values are bound anew.
    if (!s->executed) {
        SQLStringBuilder text{};
        rc = dtdText(d->table, d->where, &text);
        if (rc == 0)
            rc = db_cli_prepare_stmt(&d->def, text.text);
        db_SQLstring_free(&text);
        if (rc != 0) {
            rc = dtdFailure(s, &d->def, rc, "DB_stream_execute_delete_table");
            // The statement is replaced by a fresh one, which the next execution can prepare and
            // dtdRelease can free.
            db_cli_free(&d->def);
            db_cli_init(s->conn, &d->def);
            return rc;
        }
    }
    // The where clause's dynamic parameters, this execution's values.
    if (s->param_count > 0)
        rc = db_stream_bind_parameter_values(s, &d->def, 1);
    if (rc == 0)
        rc = dtdRun(&d->def);
    // Deleting no rows is a result, not a failure: the prepared statement is kept for the next
    // execution.
    if (rc != 0 && rc != DB_NO_ROWS_DELETED) {
        s->executed = 0;
        rc = dtdFailure(s, &d->def, rc, "DB_stream_execute_delete_table");
        db_cli_free(&d->def);
        db_cli_init(s->conn, &d->def);
        return rc;
    }
    s->executed = 1;
    // The clean-up runs only when rows went. If it fails, the DELETE has already been done and is
    // not undone here.
    return rc == 0 ? dtdOrphans(s, reg) : rc;
}

int DB_stream_delete_where(_DB_StreamRecord* s, const WCHAR* table, const WCHAR* where) {
    if (s == nullptr || s->conn == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* clause = nullptr;
    if (db_query_check_name(table, 0) != 0 || dtdClause(where, &clause) != 0)
        return DB_INSERT_NAME_SYNTAX;
    SQLStringBuilder text{};
    // A missing clause becomes 1 = 1, so the text here carries a WHERE in both cases.
    int rc = dtdText(table, clause != nullptr ? clause : u"1 = 1", &text);
    DB_CLI_DEF def;
    // Initialised even when building the text failed, because dtdFailure and db_cli_free below use
    // it on that path too.
    db_cli_init(s->conn, &def);
    if (rc == 0)
        rc = db_cli_prepare_stmt(&def, text.text);
    db_SQLstring_free(&text);
    if (rc == 0)
        rc = dtdRun(&def);
    if (rc != 0 && rc != DB_NO_ROWS_DELETED)
        rc = dtdFailure(s, &def, rc, "DB_stream_delete_where");
    db_cli_free(&def);
    // This also returns -1002, so the registration is looked up only after rows were deleted.
    if (rc != 0)
        return rc;
    // The documents and rasters of a registered table's deleted rows; a
    // table that is not registered has none.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    const DbInWork in_work(s->conn); // a read inside this work
    if (DBS_registration_get_by_name(s->conn, table, &reg) != 0)
        return 0;
    return dtdOrphans(s, &reg);
}

int DB_stream_delete_by_ids(_DB_StreamRecord* s, const ZE_REGINFO* reg, const int32_t* ids,
                            int32_t count) {
    if (s == nullptr || s->conn == nullptr || reg == nullptr || count < 0 ||
        (ids == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    if (reg->rowid_column[0] == 0)
        return kDtdNoRowIdColumn;
    // These names go into the SQL text as they are, so they are checked before any statement is
    // built.
    if (db_query_check_name(reg->owner, 0) != 0 || db_query_check_name(reg->table, 0) != 0 ||
        db_query_check_name(reg->rowid_column, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, reg->owner, reg->table, table);
    bool deleted = false;
    int rc = 0;
    // With 400 ids the chunks start at 0, 150 and 300 and hold 150, 150 and 100 ids.
    for (int32_t at = 0; at < count; at += DB_DELETE_IDS_PER_STATEMENT) {
        const int32_t n =
            count - at < DB_DELETE_IDS_PER_STATEMENT ? count - at : DB_DELETE_IDS_PER_STATEMENT;
        SQLStringBuilder where{};
        db_SQLstring_reset(&where);
        rc = db_SQLstring_concatW(&where, reg->rowid_column);
        if (rc == 0)
            rc = db_SQLstring_concat(&where, " IN (");
        for (int32_t i = 0; rc == 0 && i < n; ++i) {
            char id[16];
            // The last id of a chunk closes the list: 7, 8, 9 in column ID give "ID IN (7,8,9)".
            // Sixteen characters hold the longest 32-bit number with its sign, the separator and
            // the terminator.
            std::snprintf(id, sizeof id, i + 1 < n ? "%d," : "%d)", int(ids[at + i]));
            rc = db_SQLstring_concat(&where, id);
        }
        // Each chunk is a complete delete with its own statement, registration lookup and
        // clean-up.
        if (rc == 0)
            rc = DB_stream_delete_where(s, table, where.text);
        db_SQLstring_free(&where);
        // A chunk that matches nothing does not stop the loop, and one chunk with deleted rows
        // makes the whole call return 0. Any other code ends it at once, with the earlier chunks'
        // deletes still in the transaction.
        if (rc == 0)
            deleted = true;
        else if (rc != DB_NO_ROWS_DELETED)
            return rc;
    }
    return count == 0 || deleted ? 0 : DB_NO_ROWS_DELETED;
}

// The pointers handed out lead into the stream's record: the caller must not free them, and they
// end with the next set-up or release. On failure neither output is written.
int db_delete_stream_target(_DB_StreamRecord* s, const WCHAR** table, const WCHAR** where) {
    const DB_TableDelete* d = s != nullptr ? dtdStream(s) : nullptr;
    if (d == nullptr)
        return ZE_INVALID_POINTER;
    *table = d->table;
    *where = d->where;
    return 0;
}
