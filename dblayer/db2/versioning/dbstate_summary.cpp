// Summary statements read in a state (see dbstate_summary.h).
#include "dbstate_summary.h"

#include <cstdlib>
#include <new>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_select_std.h"
#include "zeldata.h"
#include "zeldb_records.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// The one test the functions below use for an entry that is read in a state. An entry lacking a
// registration id, a non-empty alias or a table name is passed over, and its table stands in the
// statement as a plain one.
bool sumVersioned(const _DB_StateSelectTable& e) {
    return e.registration_id != 0 && e.alias != nullptr && e.alias[0] != 0 &&
           e.table_name != nullptr;
}

} // namespace

void db_summary_start(DbSummaryState* st, _DB_ConnectionRecord* conn, const _DB_StateSelect* sel) {
    st->conn = conn;
    // Both are reset first so that a reused state carries over no selection and no keys; a
    // leftover key would make db_summary_bind bind markers for a filter the new text does not
    // hold.
    st->sel = nullptr;
    st->keys.clear();
    if (sel == nullptr || sel->tables == nullptr || sel->select_type < DB_SELECT_STANDARD)
        return;
    for (int32_t i = 0; i < sel->table_count; ++i)
        if (sumVersioned(sel->tables[i]))
            st->sel = sel;
}

int32_t db_summary_entry(const DbSummaryState* st, const WCHAR* owner, const WCHAR* table) {
    if (st->sel == nullptr || table == nullptr)
        return -1;
    for (int32_t i = 0; i < st->sel->table_count; ++i) {
        const _DB_StateSelectTable& e = st->sel->tables[i];
        if (!sumVersioned(e))
            continue;
        WCHAR database[DB_DATABASE_UNITS] = {0}, eowner[DB_OWNER_UNITS] = {0},
              etable[DB_TABLE_UNITS] = {0};
        db_parse_table_name(st->conn, e.table_name, st->conn->current_user, database, eowner,
                            etable);
        // Database names are left out of the comparison, so owner and table alone decide. The
        // first matching entry wins when a table stands in the selection twice.
        if (db_are_tables_equal(eowner, etable, nullptr, owner, table, nullptr))
            return i;
    }
    return -1;
}

// The index is not checked: -1, or a state with no selection, must be ruled out by the caller.
const WCHAR* db_summary_alias(const DbSummaryState* st, int32_t index) {
    return st->sel->tables[index].alias;
}

int db_summary_from(DbSummaryState* st, int32_t index, std::u16string* out) {
    const _DB_StateSelectTable& e = st->sel->tables[index];
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          table[DB_TABLE_UNITS] = {0};
    db_parse_table_name(st->conn, e.table_name, st->conn->current_user, database, owner, table);
    WCHAR full[DB_DATABASE_UNITS + DB_OWNER_UNITS + DB_TABLE_UNITS + 3];
    DB_table_make_name(database[0] != 0 ? database : nullptr, owner, table, full);
    // The registration's marker list is started anew before the clause is made, since making the
    // clause records its markers there and db_summary_bind later binds what the list holds.
    int rc = db_init_state_select_params(st->conn, e.registration_id);
    if (rc != 0)
        return rc;
    WCHAR* clause = nullptr;
    rc = db_make_state_select_clause(st->conn, nullptr, st->sel, nullptr, full,
                                     st->conn->current_user, index, 0, &clause, nullptr, nullptr,
                                     nullptr);
    try {
        if (rc == 0 && clause != nullptr) {
            *out += u' ';
            *out += clause;
            // The key is added only once its filter is in the text, which keeps keys in the order
            // of the markers.
            st->keys.push_back(e.registration_id);
        }
    } catch (const std::bad_alloc&) {
        // Caught here rather than in the caller so that the clause is still freed below.
        rc = ZE_OUT_OF_SVMEM;
    }
    std::free(clause);
    return rc;
}

int db_summary_table(DbSummaryState* st, const WCHAR* owner, const WCHAR* table,
                     const std::u16string& plain, const char16_t* separator, std::u16string* out) {
    const int32_t entry = db_summary_entry(st, owner, table);
    try {
        // The plain text goes in without the separator, so it has to bring its own.
        if (entry < 0) {
            *out += plain;
            return 0;
        }
        const int rc = db_summary_from(st, entry, out);
        if (rc == 0)
            *out += separator;
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_summary_where(const DbSummaryState* st, const WCHAR* where, std::u16string* out) {
    try {
        // Unlike the FROM functions, this replaces *out instead of appending. The where text must
        // not be null on this path.
        if (st->sel == nullptr) {
            *out = where;
            return 0;
        }
        WCHAR* rewritten = nullptr;
        const int rc =
            db_parse_user_clause_of(st->conn, st->conn->current_user, st->sel, where, &rewritten);
        if (rc == 0 && rewritten != nullptr)
            *out = rewritten;
        std::free(rewritten);
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_summary_bind(const DbSummaryState* st, db2cli::SQLHSTMT stmt, int32_t* next_marker) {
    // Call this after the last filter is written. The marker number runs on from filter to filter:
    // starting at 1, filters with 2 and 3 markers leave it at 3 and then 6, where the statement's
    // own markers begin.
    for (int32_t key : st->keys) {
        const int rc = db_bind_state_select_params_no_stream(st->conn, key, stmt, st->sel, nullptr,
                                                             nullptr, next_marker);
        if (rc != 0)
            return rc;
    }
    return 0;
}

bool db_summary_log_in_state(const DbSummaryState* st, const _ZE_LogFile* log) {
    if (st->sel == nullptr || log == nullptr || st->sel->log_file == nullptr)
        return false;
    // Three ids must agree: with a log of registration 7, an entry for 7 does not suffice if the
    // selection's log file belongs to 9.
    for (int32_t i = 0; i < st->sel->table_count; ++i)
        if (sumVersioned(st->sel->tables[i]) &&
            st->sel->tables[i].registration_id == log->registration.id &&
            st->sel->log_file->registration.id == log->registration.id)
            return true;
    return false;
}
