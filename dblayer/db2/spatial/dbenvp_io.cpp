// Envelopes of a layer's shapes (see dbenvp_io.h).

#include "dbenvp_io.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_summary.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "dbupdate.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Computes the x, y and z extent of a layer's shapes by letting DB2 aggregate them in one SELECT.
// envMakeSql writes the statement from the layer and an optional construct, log file and state;
// envRun binds its markers, executes it and copies the six results out. envCompute joins the two
// for the plain entry points, while the id-list and log-file entry points call both themselves.
// envSpix is a separate path with its own four-column statement over the layer's table. The
// outputs must hold the empty envelope before envRun, because a missing row or a NULL aggregate
// leaves them as they are.
const char kGseSchema[] = "DB2GSE";

// Compares exactly five units, the length of an SQLSTATE, so state must have at least five
// characters. Each char goes through unsigned char first, which keeps a negative char from
// widening to a different UTF-16 unit.
bool envState(const DB_CLI_DEF* def, const char* state) {
    for (int i = 0; i < 5; ++i)
        if (def->sqlstate[i] != WCHAR(static_cast<unsigned char>(state[i])))
            return false;
    return true;
}

// Folds only a to z; other units, accented letters included, pass through unchanged. The input
// must be non-null and zero-terminated.
std::u16string envUpper(const WCHAR* s) {
    std::u16string out(s);
    for (WCHAR& c : out)
        if (c >= u'a' && c <= u'z')
            c = WCHAR(c - u'a' + u'A');
    return out;
}

// The failure of a prepare, bind, execution or fetch of an envelope
// statement, as the plain forms map it.
int envFailure(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, const WCHAR* sql,
               const char* who) {
    // A lost connection is settled first and keeps its own code, so callers can tell it from a
    // statement that DB2 refused.
    if (rc == DB_CLI_ERR_LOST) {
        db_dberr_of(conn, def, rc);
        return rc;
    }
    // SQLSTATE 42S02 is a table that was not found. It gets the layer code even when the missing
    // table is one that the construct named.
    if (envState(def, "42S02")) {
        db_dberr_of(conn, def, DB_ENVELOPE_LAYER_NOEXIST);
        return DB_ENVELOPE_LAYER_NOEXIST;
    }
    // 42S22 is an unknown column and 37000 a syntax error. Both depend on the text of the
    // statement, so the text goes to the error log with them.
    if (envState(def, "42S22") || envState(def, "37000")) {
        db_dberr_of(conn, def, DB_ENVELOPE_SYNTAX);
        ZES_print_zelerr(conn->error_log, 0, "%s SQL Error(%U).\n", who, sql);
        return DB_ENVELOPE_SYNTAX;
    }
    // No code is passed here, unlike in the branches above; the caller gets the general DBMS code
    // and the log gets the CLI code.
    db_dberr_of(conn, def);
    ZES_print_zelerr(conn->error_log, 0, "%s Error(%d).\n", who, rc);
    return DB_CLI_ERR_DBMS;
}

// Prepares sql on def, binds the row id (when given), runs it and reads the
// six aggregates into the outputs (NULL leaves them).
// The version filters' markers (st, when given) come first; a stream's
// dynamic parameters (params, when given) are bound from the first marker.
int envRun(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const WCHAR* sql, const int32_t* row_id,
           double envelope[4], double* zmin, double* zmax, const char* who,
           const DbSummaryState* st = nullptr, _DB_StreamRecord* params = nullptr) {
    double v[6] = {0, 0, 0, 0, 0, 0};
    SQLLEN ind[6] = {0, 0, 0, 0, 0, 0};
    // The marker is bound to this local copy, which lives until the statement has run. Without a
    // row id the copy is never bound.
    int32_t id = row_id != nullptr ? *row_id : 0;
    SQLLEN id_ind = 0;
    int rc = db_cli_prepare_stmt(def, sql);
    // The filters' markers stand before the row id's marker in the text, so they are bound first.
    // db_summary_bind moves next past them and the bind position follows: if it leaves next at 3,
    // the row id below lands on marker 3.
    if (rc == 0 && st != nullptr && !st->keys.empty()) {
        int32_t next = 1;
        rc = db_summary_bind(st, db_cli_get_hstmt(def), &next);
        if (rc == 0)
            db_cli_set_bind_pos(def, next);
        if (rc != 0) {
            db_dberr_of(conn, def);
            return rc;
        }
    }
    // These parameters are bound from marker 1, just as the filters' are, so a call may pass st
    // with keys or params with values but not both. The callers in this file pass one of them or
    // neither.
    if (rc == 0 && params != nullptr && params->param_count > 0) {
        rc = db_stream_bind_parameter_values(params, def, 1);
        if (rc != 0) {
            // The bind's diagnostic is the stream's; the connection keeps it too.
            db_dberr_of(conn, def, rc);
            return rc;
        }
    }
    if (rc == 0 && row_id != nullptr)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    // The loop stops at the first failing column, and rc then skips execution and fetch and
    // reaches envFailure below.
    for (int i = 0; rc == 0 && i < 6; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, &v[i], sizeof v[i], &ind[i]);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    // No row is a success here: the outputs keep what the caller put in them, normally the empty
    // envelope.
    if (rc == DB_CLI_NO_ROWS)
        return 0;
    if (rc == 0)
        rc = db_cli_fetch(def);
    if (rc == DB_CLI_END_OF_ROWS)
        return 0;
    if (rc != 0)
        return envFailure(conn, def, rc, sql, who);
    // The statement has to select minimum x, minimum y, maximum x, maximum y, minimum z and
    // maximum z in this order, because results are matched to outputs by position alone. Each
    // output whose aggregate is not NULL is written through its pointer, so all the pointers must
    // be valid. For a layer without z values the x and y results still arrive while z stays at its
    // preset 0.
    double* out[6] = {&envelope[0], &envelope[1], &envelope[2], &envelope[3], zmin, zmax};
    for (int i = 0; i < 6; ++i)
        if (ind[i] != SQL_NULL_DATA)
            *out[i] = v[i];
    return 0;
}

// The spatial-index form: the layer's table alone, minimum x, maximum x,
// minimum y, maximum y.
int envSpix(_DB_ConnectionRecord* conn, _ZE_LayerRecord* given, double envelope[4], double* zmin,
            double* zmax) {
    *zmin = 0;
    *zmax = 0;
    // Only the id of the given record is used; the owner, table and column names come from the
    // record looked up here.
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, given->layer_id, &layer);
    if (rc != 0)
        return rc;
    // The names are written into the SQL text and cannot be bound as markers, so each must pass
    // the name check before the statement is built.
    if (db_query_check_name(layer->spatial_column, 0) != 0 ||
        db_query_check_name(layer->owner, 0) != 0 || db_query_check_name(layer->table, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, layer->owner, layer->table, table);
    const WCHAR* col = layer->spatial_column;
    const std::u16string sql = db2sys::sqlf(
        "SELECT min(%s.ST_MinX(%U)),max(%s.ST_MaxX(%U)),min(%s.ST_MinY(%U)),max(%s.ST_MaxY(%U)) "
        "FROM %U ",
        kGseSchema, col, kGseSchema, col, kGseSchema, col, kGseSchema, col, table);
    // These four slots follow the column order of this statement, which differs from the order of
    // envelope.
    double v[4] = {0, 0, 0, 0};
    SQLLEN ind[4] = {0, 0, 0, 0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &v[i], sizeof v[i], &ind[i]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // Aggregates without GROUP BY give one row even for an empty table, so a fetch without a row
    // is unusual enough to be logged, though the answer is still 0.
    if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS) {
        ZES_print_zelerr(conn->error_log, 0, "DB_exec_get_envelope() Error fetching. (%d)\n", rc);
        db_cli_free(&def);
        return 0;
    }
    // The same mapping as in envFailure, but here the statement text is not logged. The SQLSTATE
    // is read from def, so this must come before db_cli_free.
    if (rc != 0) {
        int code = DB_CLI_ERR_DBMS;
        if (rc == DB_CLI_ERR_LOST)
            code = rc;
        else if (envState(&def, "42S22") || envState(&def, "37000"))
            code = DB_ENVELOPE_SYNTAX;
        else if (envState(&def, "42S02"))
            code = DB_ENVELOPE_LAYER_NOEXIST;
        else
            ZES_print_zelerr(conn->error_log, 0, "DB_spix_get_envelope()  Error(%d).\n", rc);
        db_dberr_of(conn, &def, code);
        db_cli_free(&def);
        return code;
    }
    db_cli_free(&def);
    // All four aggregates are NULL when no row has a shape, and the result is then the empty
    // envelope instead of the zeros in v, which would look like a point at the origin.
    if (ind[0] == SQL_NULL_DATA && ind[1] == SQL_NULL_DATA && ind[2] == SQL_NULL_DATA &&
        ind[3] == SQL_NULL_DATA) {
        db_envelope_preset(envelope, zmin, zmax);
        return 0;
    }
    // Reorders from min x, max x, min y, max y to min x, min y, max x, max y. A row of 1, 5, 2, 8
    // becomes the envelope 1, 2, 5, 8.
    envelope[0] = v[0];
    envelope[2] = v[1];
    envelope[1] = v[2];
    envelope[3] = v[3];
    return 0;
}

// With a log file: its data table joined (LF_) by the row ids it holds;
// *data_marker tells whether its data id is the statement's marker.
// With st reading tables in a state: each such table as its version
// filter, the where clause on the aliases.
int envMakeSql(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
               const ZE_SQL_CONSTRUCTW* construct, std::u16string* sql, bool* has_where,
               const _ZE_LogFile* log = nullptr, bool* data_marker = nullptr,
               DbSummaryState* st = nullptr) {
    // Without a caller's state a local one is started with no selection, so the code below can ask
    // st about tables without testing for null.
    DbSummaryState plain;
    if (st == nullptr) {
        db_summary_start(&plain, conn, nullptr);
        st = &plain;
    }
    // A log file the selection reads through its own filter.
    if (db_summary_log_in_state(st, log))
        log = nullptr;
    *has_where = false;
    // Cleared before the first return, so a caller that goes on without a log file in the
    // statement binds no data id.
    if (data_marker != nullptr)
        *data_marker = false;
    const WCHAR* log_column = nullptr;
    // A log file of a column joins on that column, any other on the registered row-id column. An
    // empty name leaves nothing to join by and gives -186. The owner and table checked here come
    // from the log file's registration, which need not be the layer's own table.
    if (log != nullptr) {
        log_column = (log->flags & DB_LOG_FLAG_COLUMN) != 0 ? log->spatial_column
                                                            : log->registration.rowid_column;
        if (log_column[0] == 0)
            return -186;
        if (db_query_check_name(log_column, 0) != 0 ||
            db_query_check_name(log->registration.owner, 0) != 0 ||
            db_query_check_name(log->registration.table, 0) != 0)
            return DB_ENVELOPE_SYNTAX;
    }
    if (db_query_check_name(layer->owner, 0) != 0 || db_query_check_name(layer->table, 0) != 0 ||
        db_query_check_name(layer->spatial_column, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    const WCHAR* where = nullptr;
    std::u16string from, where_text;
    // Each entry placed in the FROM list before the layer's table ends with a comma, since the
    // layer's table is always appended last.
    if (log != nullptr)
        from += db2sys::sqlf("%U LF_, ", db2log::dataTable(conn, log).c_str());
    if (construct != nullptr) {
        // A null tables pointer is accepted only when num_tables is 0.
        if (construct->num_tables < 0 ||
            (construct->num_tables > 0 && construct->tables == nullptr))
            return DB_ENVELOPE_SYNTAX;
        where = db_leftjust_where_clause(construct->where);
        if (where != nullptr && db_query_check_clause(where) != 0)
            return DB_ENVELOPE_SYNTAX;
        // The clause is checked as the caller wrote it and only then rewritten for the state's
        // aliases. where then points into where_text, so that string must not change or go away
        // until the clause has been appended below.
        if (where != nullptr) {
            const int rc = db_summary_where(st, where, &where_text);
            if (rc != 0)
                return rc;
            where = where_text.c_str();
        }
        for (LONG i = 0; i < construct->num_tables; ++i) {
            const WCHAR* t = construct->tables[i];
            if (t == nullptr || db_query_check_name(t, 0) != 0)
                return DB_ENVELOPE_SYNTAX;
            WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
                  name[DB_TABLE_UNITS] = {0};
            db_parse_table_name(conn, t, conn->current_user, database, owner, name);
            // The layer's own table is appended after the loop. Listing it here as well would join
            // the table with itself and multiply the rows read.
            if (db_are_tables_equal(owner, name, nullptr, layer->owner, layer->table, nullptr))
                continue;
            // The upper-cased plain name with its comma is handed over as the entry's ordinary
            // form, beside the separator for an entry written as a filter.
            const int rc = db_summary_table(st, owner, name,
                                            db2sys::sqlf("%U, ", envUpper(t).c_str()), u",", &from);
            if (rc != 0)
                return rc;
        }
    }
    const WCHAR *o = layer->owner, *t = layer->table, *c = layer->spatial_column;
    // The index of the layer's table among the tables read through a filter, or negative when it
    // is read directly. It decides whether columns are qualified by an alias or by owner and
    // table.
    const int32_t own = db_summary_entry(st, o, t);
    // The shape as the statement names it (a nil shape has no extent: the
    // envelope it keeps is left out).
    std::u16string shape;
    // Under a filter the FROM list holds an alias in place of the table, so owner.table.column
    // would not resolve and each column is written as alias.column.
    if (own >= 0) {
        const int rc = db_summary_from(st, own, &from);
        if (rc != 0)
            return rc;
        const WCHAR* a = db_summary_alias(st, own);
        *sql = db2sys::sqlf("SELECT min(%s.ST_MinX(%U.%U)),min(%s.ST_MinY(%U.%U)),max(%s.ST_MaxX("
                            "%U.%U)),max(%s.ST_MaxY(%U.%U)),min(%s.ST_MinZ(%U.%U)),max(%s."
                            "ST_MaxZ(%U.%U)) FROM %U ",
                            kGseSchema, a, c, kGseSchema, a, c, kGseSchema, a, c, kGseSchema, a, c,
                            kGseSchema, a, c, kGseSchema, a, c, from.c_str());
        shape = db2sys::sqlf("%U.%U", a, c);
    } else {
        // Read directly, the table keeps its full name and columns are written as
        // owner.table.column. Both branches must select the same six aggregates in the same order,
        // because envRun reads them by position.
        from += db2sys::sqlf("%U.%U", o, t);
        *sql = db2sys::sqlf(
            "SELECT min(%s.ST_MinX(%U.%U.%U)),min(%s.ST_MinY(%U.%U.%U)),max(%s.ST_MaxX("
            "%U.%U.%U)),max(%s.ST_MaxY(%U.%U.%U)),min(%s.ST_MinZ(%U.%U.%U)),max(%s."
            "ST_MaxZ(%U.%U.%U)) FROM %U ",
            kGseSchema, o, t, c, kGseSchema, o, t, c, kGseSchema, o, t, c, kGseSchema, o, t, c,
            kGseSchema, o, t, c, kGseSchema, o, t, c, from.c_str());
        shape = db2sys::sqlf("%U.%U.%U", o, t, c);
    }
    *sql += db2sys::sqlf(" where %s.ZelEntity(%U) <> 0", kGseSchema, shape.c_str());
    *has_where = true;
    // The brackets keep an OR in the caller's clause from bypassing the other conditions: "a = 1
    // or b = 2" becomes "... <> 0 and (a = 1 or b = 2)".
    if (where != nullptr)
        *sql += db2sys::sqlf(" and (%U)", where);
    // The join is appended at the end of the statement, so its marker follows those of the
    // filters. That is the order in which envRun binds them, with the data id passed as the row
    // id.
    if (log != nullptr) {
        *sql += u" and ";
        // A log file with a data table of its own and no pool needs no data id to pick out its
        // rows. Otherwise the marker limits LF_ to the rows of this log file.
        const bool marker = !db2log::standaloneNoPool(log);
        if (marker)
            *sql += u" ( LF_.logfile_data_id = ? AND ";
        // The registered table may itself be read through a filter, in which case the join column
        // takes that alias, as the layer's columns do above.
        const int32_t target =
            db_summary_entry(st, log->registration.owner, log->registration.table);
        if (target >= 0)
            *sql +=
                db2sys::sqlf(" LF_.zel_row_id = %U.%U ", db_summary_alias(st, target), log_column);
        else
            *sql += db2sys::sqlf(" LF_.zel_row_id = %U.%U.%U ", log->registration.owner,
                                 log->registration.table, log_column);
        if (marker)
            *sql += u" )";
        if (data_marker != nullptr)
            *data_marker = marker;
    }
    return 0;
}

// The statement, or the code that stops it.
int envStatement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                 const ZE_SQL_CONSTRUCTW* construct, std::u16string* sql, bool* has_where,
                 DbSummaryState* st = nullptr) {
    // Building the text allocates strings; running out of memory becomes a result code here, so no
    // exception reaches the callers that work with codes.
    try {
        return envMakeSql(conn, layer, construct, sql, has_where, nullptr, nullptr, st);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The envelope of the layer's rows that the construct selects (of the one
// row with a row id), read with the statement the construct makes.
int envCompute(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
               const ZE_SQL_CONSTRUCTW* construct, const int32_t* row_id, double envelope[4],
               double* zmin, double* zmax, const char* who,
               const _DB_StateSelect* state = nullptr) {
    DbSummaryState st;
    db_summary_start(&st, conn, state);
    std::u16string sql;
    bool has_where = false;
    int rc = envStatement(conn, layer, construct, &sql, &has_where, &st);
    if (rc != 0)
        return rc;
    // Preset only after the statement was built: when a bad name or clause stops it, the caller's
    // outputs stay untouched.
    db_envelope_preset(envelope, zmin, zmax);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = envRun(conn, &def, sql.c_str(), row_id, envelope, zmin, zmax, who, &st);
    db_cli_free(&def);
    return rc;
}

} // namespace

// A point is not empty, since equal ends pass: 3, 4, 3, 4 gives 0. The preset envelope gives 1,
// because its minimum of 2^63 exceeds its maximum of 0. One inverted axis is enough.
int db_envelope_is_empty(const double envelope[4]) {
    return envelope[0] > envelope[2] || envelope[1] > envelope[3];
}

// Setting the minimum above the maximum is what db_envelope_is_empty recognises. Either z pointer
// may be null and is then skipped.
void db_envelope_preset(double envelope[4], double* zmin, double* zmax) {
    envelope[0] = envelope[1] = DB_ENVELOPE_EMPTY_MIN;
    envelope[2] = envelope[3] = 0.0;
    if (zmin != nullptr)
        *zmin = 0.0;
    if (zmax != nullptr)
        *zmax = 0.0;
}

int db_make_envelope_sql(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                         const ZE_SQL_CONSTRUCTW* construct, WCHAR** sql, int* has_where) {
    if (conn == nullptr || layer == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    *sql = nullptr;
    // Built in a local string first; the caller's pointer stays null unless the copy below
    // succeeds.
    std::u16string text;
    bool where = false;
    int rc = envStatement(conn, layer, construct, &text, &where);
    if (rc != 0)
        return rc;
    // The copy made by ZES_wstrdup passes to the caller, who has to release it.
    if ((*sql = ZES_wstrdup(text.c_str())) == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (has_where != nullptr)
        *has_where = where ? 1 : 0;
    return 0;
}

int DB_layer_calculate_envelope(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                int use_index, double envelope[4], double* zmin, double* zmax) {
    if (conn == nullptr || layer == nullptr || envelope == nullptr || zmin == nullptr ||
        zmax == nullptr)
        return ZE_INVALID_POINTER;
    // Drops the extended error of an earlier call, so whatever the connection reports afterwards
    // belongs to this one.
    DB_instance_clear_xerr(conn);
    DbSummaryState st;
    db_summary_start(&st, conn, state);
    // The spatial-index form reads the base table: a state reads its rows.
    if (use_index && st.sel == nullptr)
        return envSpix(conn, layer, envelope, zmin, zmax);
    // No row id is passed, so a marker in the construct's where clause would stay unbound; the row
    // form below exists for that case.
    return envCompute(conn, layer, construct, nullptr, envelope, zmin, zmax,
                      "DB_exec_get_envelope()", state);
}

int DB_layer_calculate_row_envelope(_DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                                    const ZE_SQL_CONSTRUCTW* construct, int use_index,
                                    double envelope[4], double* zmin, double* zmax,
                                    const int32_t* row_id) {
    if (stream == nullptr || stream->conn == nullptr || layer == nullptr || envelope == nullptr ||
        zmin == nullptr || zmax == nullptr || row_id == nullptr)
        return ZE_INVALID_POINTER;
    // The work runs on the stream's connection, and errors of both the stream and the connection
    // are cleared before it starts.
    _DB_ConnectionRecord* conn = stream->conn;
    DB_instance_clear_xerr(conn);
    DB_stream_clear_xerr(stream);
    if (use_index)
        return envSpix(conn, layer, envelope, zmin, zmax);
    // No state is passed on this path. The row id becomes the marker after any that filters bring.
    return envCompute(conn, layer, construct, row_id, envelope, zmin, zmax,
                      "DB_exec_get_row_envelope()");
}

int db_stream_exec_get_envelope(_DB_StreamRecord* stream, const WCHAR* sql, double envelope[4],
                                double* zmin, double* zmax) {
    if (stream == nullptr || stream->conn == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    // The outputs are not preset here: a caller that skips this sees its old values wherever an
    // aggregate is NULL.
    DB_CLI_DEF def;
    db_cli_init(stream->conn, &def);
    const int rc = envRun(stream->conn, &def, sql, nullptr, envelope, zmin, zmax,
                          "DB_exec_get_envelope()", nullptr, stream);
    db_cli_free(&def);
    return rc;
}

int DB_get_envelope_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* ids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax) {
    if (conn == nullptr || layer == nullptr || envelope == nullptr || zmin == nullptr ||
        zmax == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // Preset before the count is looked at, so an empty list returns 0 with the empty envelope and
    // no statement is run.
    db_envelope_preset(envelope, zmin, zmax);
    if (count <= 0)
        return 0;
    try {
        std::u16string sql;
        bool has_where = false;
        // Called without a state or log file, so the layer's table stands under its own name and
        // the id condition below can be written as owner.table.column.
        int rc = envMakeSql(conn, layer, construct, &sql, &has_where);
        if (rc != 0)
            return rc;
        ZE_REGINFO reg{};
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, layer->owner, layer->table, table);
        // The row-id column is known only from the table's registration. Without one there is
        // nothing to compare the ids with, and the answer is -186.
        if ((rc = db_registration_get_by_name(conn, table, &reg)) != 0)
            return rc;
        if (reg.rowid_column[0] == 0)
            return -186;
        if (db_query_check_name(reg.rowid_column, 0) != 0)
            return DB_ENVELOPE_SYNTAX;
        // The id condition joins the existing WHERE part with "and"; a second "where" would be a
        // syntax error.
        sql += has_where ? u" and " : u" where ";
        sql += db2sys::sqlf(" %U.%U.%U in (", layer->owner, layer->table, reg.rowid_column);
        // The ids are written as decimal literals, so nothing has to be bound. Each one leaves a
        // comma and the last comma is overwritten: ids 4 and 7 give "4,7," and then "4,7)". This
        // needs at least one id, which the count test above ensures.
        for (int32_t i = 0; i < count; ++i)
            sql += db2sys::sqlf("%d,", static_cast<int>(ids[i]));
        sql.back() = u')';
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        rc = envRun(conn, &def, sql.c_str(), nullptr, envelope, zmin, zmax,
                    "DB_exec_get_envelope()");
        db_cli_free(&def);
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_envelope_get_by_fids(_DB_ConnectionRecord*, _ZE_LayerRecord*, int32_t, const int32_t*,
                            const ZE_SQL_CONSTRUCTW*, double*, double*, double*) {
    return 0;
}

int DB_envelope_get_by_logfile(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, _ZE_LogFile* log,
                               const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                               double envelope[4], double* zmin, double* zmax) {
    if (conn == nullptr || layer == nullptr || log == nullptr || envelope == nullptr ||
        zmin == nullptr || zmax == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    try {
        DbSummaryState st;
        db_summary_start(&st, conn, state);
        std::u16string sql;
        bool has_where = false, marker = false;
        int rc = envMakeSql(conn, layer, construct, &sql, &has_where, log, &marker, &st);
        if (rc != 0)
            return rc;
        // As in envCompute, the outputs change only once the statement exists.
        db_envelope_preset(envelope, zmin, zmax);
        int32_t data_id = log->logfile_data_id;
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        // A data id is bound only when the statement has a marker for it. It has none when the log
        // file needs no id or when the state already reads it through its own filter; binding one
        // then would not match the statement.
        rc = envRun(conn, &def, sql.c_str(), marker ? &data_id : nullptr, envelope, zmin, zmax,
                    "DB_exec_get_envelope()", &st);
        db_cli_free(&def);
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
