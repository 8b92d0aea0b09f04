// Duplicate rows and redundant delete entries of multiversioned tables.
#include "dbstate_tree_dups.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbstate_select_int.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::VNU;

namespace dbstdups {

using dbadm::logf;

// The negative values are results handed to callers. The last two are Oracle error numbers that
// the code compares with what the statement calls return: 1403 is no data found and 1406 is a
// truncated column value.
enum {
    kDupDbmsError = -51,
    kDupNoMemory = -12,
    kDupBadArgument = -66,
    kNoData = 1403,
    kTruncated = 1406,
};

// The business-table branches of forms 1 to 3 take a row as deleted by the
// delete entries of its base version (ZEL_STATE_ID 0) alone, as the version
// filters read it: a missing entry of the base version then shows as a
// duplicate also in the states below the one that lost it.
const char* const kForm1[] = {
    "SELECT {V}.{R},COUNT({V}.{R}) ",
    "FROM (SELECT b.{R} ",
    "FROM {T} b ",
    "WHERE NOT EXISTS ",
    "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN ",
    "(SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1) AND ",
    "b.{R} = ZEL_DELETES_ROW_ID AND ZEL_STATE_ID = 0)",
    " UNION ALL ",
    "SELECT a.{R} ",
    "FROM {A} a,{O}.state_lineages sl ",
    "WHERE NOT EXISTS ",
    "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN ",
    "(SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1) AND ",
    "a.{R} = ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = ZEL_STATE_ID) AND ",
    "a.ZEL_STATE_ID = sl.lineage_id AND ",
    "sl.lineage_name = :bind_value2 AND ",
    "sl.lineage_id <= :bind_value1) {V} ",
    "GROUP BY {V}.{R} ",
    "HAVING COUNT({V}.{R}) > 1",
};

// The same two columns and the same rule as form 1, with NOT IN in place of NOT EXISTS, so a
// change of the visibility rule has to be made in both. The two differ on nulls: one null row id
// in the subquery would make NOT IN keep no row at all, while NOT EXISTS ignores it.
const char* const kForm3[] = {
    "SELECT {V}.{R},COUNT({V}.{R}) ",
    "FROM (SELECT b.{R} ",
    "FROM {T} b ",
    "WHERE b.{R} NOT IN ",
    "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID ",
    "FROM {D} ",
    "WHERE ZEL_STATE_ID = 0 AND DELETED_AT IN ",
    "(SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) ",
    "UNION ALL ",
    "SELECT a.{R} ",
    "FROM {A} a,{O}.state_lineages sl ",
    "WHERE (a.{R},a.ZEL_STATE_ID) NOT IN ",
    "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN ",
    "(SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) AND ",
    "a.ZEL_STATE_ID = sl.lineage_id AND ",
    "sl.lineage_name = :bind_value2 AND ",
    "sl.lineage_id <= :bind_value1) {V} ",
    "GROUP BY {V}.{R} ",
    "HAVING COUNT({V}.{R}) > 1",
};

// Form 2; a null line stands for the data-id line of a log file whose data
// table it shares with others.
const char* const kLogDataLine = " WHERE {L}.logfile_data_id = {I}";
// The ORDER BY is part of the contract with tripleOfVersion, which compares neighbouring rows
// only. The versions of one row id must be adjacent and come with the highest state first. The
// business row is given state 0, so it sorts after the adds rows with positive states. DISTINCT
// keeps an id that the log file holds twice from doubling its versions.
const char* const kForm2[] = {
    "SELECT {V}.{R},{V}.ZEL_STATE_ID ",
    "FROM (SELECT b.{R},0 ZEL_STATE_ID ",
    "FROM {T} b, ",
    "(SELECT /*+ USE_HASH ({H}) */ DISTINCT zel_row_id ",
    "FROM {L} ",
    nullptr,
    ") LF_ ",
    "WHERE b.{R} NOT IN ",
    "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID ",
    "FROM {D} ",
    "WHERE ZEL_STATE_ID = 0 AND DELETED_AT IN ",
    "(SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) AND ",
    "LF_.zel_row_id = b.{R} ",
    "UNION ALL ",
    "SELECT a.{R},a.ZEL_STATE_ID ",
    "FROM {A} a,{O}.state_lineages sl, ",
    "(SELECT /*+ USE_HASH ({H}) */ DISTINCT zel_row_id ",
    "FROM {L} ",
    nullptr,
    ") LF_ ",
    "WHERE (a.{R},a.ZEL_STATE_ID) NOT IN ",
    "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN ",
    "(SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) AND ",
    "a.ZEL_STATE_ID = sl.lineage_id AND ",
    "sl.lineage_name = :bind_value2 AND ",
    "sl.lineage_id <= :bind_value1 AND ",
    "LF_.zel_row_id = a.{R}) {V} ",
    "ORDER BY {V}.{R} ASC,{V}.ZEL_STATE_ID DESC",
};

// Finds delete entries made superfluous by an earlier entry for the same row version. The earlier
// one counts only if its own state also added the row, or if it was made at state 0 and the
// business table holds the row. Example: version 3 of row 7 is deleted at 5 and again at 8, and
// the adds table has row 7 with state 5; the entry (8,7,3) is returned because 8 > 5. The column
// order DELETED_AT, row id, state is relied on by both users of this form.
const char* const kForm4[] = {
    "SELECT d.DELETED_AT, d.ZEL_DELETES_ROW_ID, d.ZEL_STATE_ID ",
    "FROM (SELECT DELETED_AT,ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN (SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) d, ",
    "(SELECT dsec.DELETED_AT, dsec.ZEL_DELETES_ROW_ID, dsec.ZEL_STATE_ID ",
    "FROM (SELECT DELETED_AT,ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN (SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) dsec, ",
    "(SELECT {R},ZEL_STATE_ID ",
    "FROM {A} ",
    "WHERE ZEL_STATE_ID IN (SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) asec ",
    "WHERE dsec.ZEL_DELETES_ROW_ID = asec.{R} AND ",
    "dsec.DELETED_AT = asec.ZEL_STATE_ID ",
    "UNION ALL ",
    "SELECT dsec2.DELETED_AT, dsec2.ZEL_DELETES_ROW_ID, dsec2.ZEL_STATE_ID ",
    "FROM (SELECT DELETED_AT,ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
    "FROM {D} ",
    "WHERE DELETED_AT IN (SELECT l.lineage_id ",
    "FROM {O}.state_lineages l ",
    "WHERE l.lineage_name = :bind_value2 AND ",
    "l.lineage_id <= :bind_value1)) dsec2, ",
    "{T} b ",
    "WHERE dsec2.ZEL_DELETES_ROW_ID = b.{R} AND ",
    "dsec2.DELETED_AT = 0) dels ",
    "WHERE d.ZEL_DELETES_ROW_ID = dels.ZEL_DELETES_ROW_ID AND ",
    "d.ZEL_STATE_ID = dels.ZEL_STATE_ID AND ",
    "d.DELETED_AT > dels.DELETED_AT",
};

// The values the braces of a template stand for.
struct Values {
    // Holds "V__" and a signed 32-bit number, at most 14 units and the terminator.
    WCHAR alias[24];
    // The five pointers are borrowed from the registration, the connection and the caller's
    // arguments, so they must stay valid until the last line is built. The arrays hold text made
    // for the query itself.
    const WCHAR* rowid;
    const WCHAR* table;
    const WCHAR* adds;
    const WCHAR* deletes;
    const WCHAR* owner;
    // This and the two arrays below are filled for the log file form only; the templates of the
    // other forms use none of {L}, {H} and {I}.
    WCHAR data[DB_NAME_OUT_UNITS];
    WCHAR hint[DB_LOG_HINT_UNITS];
    WCHAR data_id[24];
};

// Null means that the key has no value, and addLine then leaves the braces in the text as they
// stand. A new placeholder needs a case here as well as a field in Values.
const WCHAR* valueOf(const Values& v, char key) {
    switch (key) {
    case 'V':
        return v.alias;
    case 'R':
        return v.rowid;
    case 'T':
        return v.table;
    case 'A':
        return v.adds;
    case 'D':
        return v.deletes;
    case 'O':
        return v.owner;
    case 'L':
        return v.data;
    case 'H':
        return v.hint;
    case 'I':
        return v.data_id;
    default:
        return nullptr;
    }
}

// One builder line: the template with its braces filled, then the line end.
int addLine(SQLStringBuilder* sb, const char* line, const Values& v) {
    // Plain text is gathered here and written out just before a value, because template text is
    // narrow and values are wide and each goes through its own append call. "FROM {T} b " becomes
    // three appends: "FROM ", the table name, " b ".
    std::string literal;
    for (const char* p = line; *p != 0; ++p) {
        // The test of p[1] against the terminator has to come before p[2] is read, or a line
        // ending in a single brace would be read past its end.
        if (p[0] == '{' && p[1] != 0 && p[2] == '}') {
            const WCHAR* value = valueOf(v, p[1]);
            if (value != nullptr) {
                int rc = db_SQLstring_concat(sb, literal.c_str());
                if (rc == 0)
                    rc = db_SQLstring_concatW(sb, value);
                if (rc != 0)
                    return rc;
                literal.clear();
                // Skips the key and the closing brace together with the loop's own step.
                p += 2;
                continue;
            }
        }
        literal.push_back(*p);
    }
    const int rc = db_SQLstring_concat(sb, literal.c_str());
    return rc != 0 ? rc : db_SQLstring_eol(sb);
}

// The array length is deduced from the template, so lines can be added to or taken from a form
// without keeping a count in step.
template <size_t N>
int addLines(SQLStringBuilder* sb, const char* const (&lines)[N], const Values& v,
             bool data_id_line) {
    for (const char* line : lines) {
        // A null entry is either dropped or replaced by the data-id condition. Form 2 has two of
        // them, one in each branch, and both follow the same flag, so the two branches read the
        // same set of log rows.
        if (line == nullptr) {
            if (!data_id_line)
                continue;
            line = kLogDataLine;
        }
        const int rc = addLine(sb, line, v);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// A descriptor of the id-array select: the connection's cached one, or one
// of the call's own.
struct IdsStatement {
    // The object owns ids only while cached is false; a cached descriptor belongs to the
    // connection and outlives the call. It must not be copied, since two destructors would then
    // delete the same descriptor.
    _DB_ConnectionRecord* conn;
    DB_RepairIds* ids = nullptr;
    bool cached = false;
    ~IdsStatement() {
        // The statement is freed only if it is still marked prepared. failStatement clears that
        // mark after freeing it, which keeps this from freeing it a second time.
        if (!cached && ids != nullptr) {
            if (ids->prepared)
                db_sda_free(&ids->sda);
            delete ids;
        }
    }
};

// The first byte of an Oracle VARNUM is its length. A slot of length zero, as left by the clearing
// before each fetch, and a number that cannot be converted both read as 0, so the caller cannot
// tell them from a real 0.
int64_t toInt64(const uint8_t* varnum) {
    int64_t v = 0;
    if (varnum[0] == 0 || db_varnumber_to_int64(varnum, &v) == 0)
        return 0;
    return v;
}

// A failure of a prepared statement: recorded, the statement freed (the
// cached one's flags cleared).
int failStatement(IdsStatement& st) {
    // The error is read from the statement before the statement is freed. With prepared and flags
    // back at 0, a cached descriptor stays on the connection and the next call prepares it afresh.
    dberr(st.conn, db_sda_oci_error(&st.ids->sda));
    db_sda_free(&st.ids->sda);
    st.ids->prepared = 0;
    st.ids->flags = 0;
    return kDupDbmsError;
}

// The rows of form 2 of one version: row ids with the states of their
// visible versions (newest first).
struct Visible {
    std::vector<int64_t> rows, states;
};

using Triple = std::tuple<int32_t, int64_t, int64_t>; // row id, newer, older

// The qualified names the queries of a table take.
struct TableNames {
    const WCHAR* table;
    const WCHAR* adds;
    const WCHAR* deletes;
};

int checkVersions(const int64_t* state_ids, const int64_t* lineage_names, int32_t count) {
    // No versions at all is valid even with null arrays: the query is still built, but the loops
    // of the callers do not run.
    if (count < 0 || (count > 0 && (state_ids == nullptr || lineage_names == nullptr)))
        return kDupBadArgument;
    return 0;
}

// The common start of the loops over versions: the count cleared, the
// arguments checked, the query of the form built (*sql new, or null).
int versionQuery(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const WCHAR* table,
                 const WCHAR* adds_table, const WCHAR* deletes_table, const int64_t* state_ids,
                 const int64_t* lineage_names, int32_t count, int32_t* out, int form, WCHAR** sql) {
    *sql = nullptr;
    // Cleared before any check, so a caller that gets an error back finds 0 rather than an old
    // count.
    if (out != nullptr)
        *out = 0;
    if (conn == nullptr || r == nullptr || table == nullptr || adds_table == nullptr ||
        deletes_table == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = checkVersions(state_ids, lineage_names, count);
    if (rc != 0)
        return rc;
    // On success the caller owns *sql and releases it with std::free. No log file is passed, so
    // DB_DUP_FORM_LOG_ROWS would be refused here; tripleOfVersion builds that form itself.
    return S_make_duplicate_query(conn, r, table, adds_table, deletes_table, form, nullptr, sql);
}

// The delete entries of the duplicates of one version.
int tripleOfVersion(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const TableNames& n,
                    const int64_t* dups, int32_t dup_count, int64_t state, int64_t lineage,
                    std::vector<Triple>& kept) {
    // The duplicate ids go into a temporary log file so that form 2 can join to them, instead of
    // carrying them in the statement text. From the moment it is open, each path has to reach
    // DB_log_delete below.
    _ZE_LogFile log;
    int rc = S_open_duplicate_rowid_logfile(conn, r, n.table, dups, dup_count, &log);
    if (rc != 0)
        return rc;
    WCHAR* sql = nullptr;
    rc = S_make_duplicate_query(conn, r, n.table, n.adds, n.deletes, DB_DUP_FORM_LOG_ROWS, &log,
                                &sql);
    // DB_IDS_OWN is required here. This runs between two uses of the connection's cached statement
    // in db_fix_duplicate_rows, and both queries have two columns and two binds. With a cached
    // mode the shape check would pass and the duplicate count query would run in place of form 2.
    int64_t *ids = nullptr, *states = nullptr;
    int32_t rows = 0;
    if (rc == 0)
        rc = S_select_ids_into_arrays(conn, sql, 2, 2, state, lineage, DB_IDS_OWN, &ids, &states,
                                      nullptr, &rows);
    std::free(sql);
    // Deleting the log file may change the connection's error record, so the record is put back
    // afterwards and the caller sees the error of the query, if there was one.
    const ZE_ERRORW saved = conn->xerr;
    DB_log_delete(conn, log.logfile_name);
    conn->xerr = saved;
    try {
        for (int32_t k = 0; rc == 0 && k + 1 < rows; ++k) {
            // Each neighbouring pair of the same row id gives one triple of row id, newer state
            // and older state. Row 7 visible with states 9, 5 and 0 gives (7,9,5) and (7,5,0):
            // each version is to be deleted by the one just above it, not all of them by the
            // newest.
            if (ids[k + 1] != ids[k])
                continue;
            const Triple t(static_cast<int32_t>(ids[k]), states[k], states[k + 1]);
            // The same pair shows up again in each later version that inherits it. Since kept is
            // shared by all versions of the run, searching it first keeps one delete entry from
            // being inserted several times.
            if (std::find(kept.begin(), kept.end(), t) == kept.end())
                kept.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        rc = kDupNoMemory;
    }
    std::free(ids);
    std::free(states);
    return rc;
}

} // namespace dbstdups

using namespace dbstdups;

// Builds the text of one query form for one table. On success *sql is a heap string that the
// caller releases with std::free; on failure it is null. The state id and the lineage name stay
// bind variables, so one text serves all versions of the table.
int S_make_duplicate_query(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const WCHAR* table,
                           const WCHAR* adds_table, const WCHAR* deletes_table, int form,
                           const _ZE_LogFile* log_file, WCHAR** sql) {
    if (sql == nullptr)
        return ZE_INVALID_POINTER;
    *sql = nullptr;
    if (conn == nullptr || r == nullptr || table == nullptr || adds_table == nullptr ||
        deletes_table == nullptr)
        return ZE_INVALID_POINTER;
    Values v{};
    ZES_wsprintf(v.alias, "V__%d", static_cast<int>(r->id));
    v.rowid = r->rowid_column;
    v.table = table;
    v.adds = adds_table;
    v.deletes = deletes_table;
    v.owner = conn->instance_owner;
    bool data_id_line = false;
    // Only this form reads a log file. A standalone log file has a data table to itself and needs
    // no filter; otherwise the data-id line restricts the shared table to this log file's rows.
    if (form == DB_DUP_FORM_LOG_ROWS) {
        if (log_file == nullptr)
            return kDupBadArgument;
        db_make_logfile_data_table_name(conn, log_file, conn->session_user, v.data);
        const int rc = db_make_logdata_table_for_index_hint(conn, log_file, v.hint);
        if (rc != 0)
            return rc;
        ZES_wsprintf(v.data_id, "%d", static_cast<int>(log_file->logfile_data_id));
        data_id_line = (log_file->flags & DB_LOG_FLAG_STANDALONE) == 0;
    }
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    int rc = 0;
    switch (form) {
    case DB_DUP_FORM_IDS:
        rc = addLines(&sb, kForm1, v, false);
        break;
    case DB_DUP_FORM_LOG_ROWS:
        rc = addLines(&sb, kForm2, v, data_id_line);
        break;
    case DB_DUP_FORM_IDS_NOT_IN:
        rc = addLines(&sb, kForm3, v, false);
        break;
    case DB_DUP_FORM_REDUNDANT:
        rc = addLines(&sb, kForm4, v, false);
        break;
    default:
        break;
    }
    if (rc != 0) {
        // The builder's text is released by hand on failure, since ownership passes to the caller
        // only at the very end.
        std::free(sb.text);
        return rc;
    }
    // A form that none of the cases matches appends nothing. The caller then gets an empty string
    // instead of null, so success always comes with a string to free.
    if (sb.text == nullptr) {
        sb.text = static_cast<WCHAR*>(std::calloc(1, sizeof(WCHAR)));
        if (sb.text == nullptr)
            return kDupNoMemory;
    }
    *sql = sb.text;
    return 0;
}

// Has to be called once a loop over versions is done, also after an error. While the descriptor
// stays on the connection, S_select_ids_into_arrays goes on running its statement for any query
// with the same number of columns and binds. Calling it with nothing cached does nothing.
void S_release_cached_id_statement(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->repair_ids == nullptr)
        return;
    if (conn->repair_ids->prepared)
        db_sda_free(&conn->repair_ids->sda);
    delete conn->repair_ids;
    conn->repair_ids = nullptr;
}

// Runs a query of one to three number columns and returns each column as its own array, allocated
// with malloc and owned by the caller. With a cached mode the statement is prepared on the first
// call and only rebound later. The text in sql is then not looked at again, so a caller that
// changes to another query must release the cached statement first.
int S_select_ids_into_arrays(_DB_ConnectionRecord* conn, const WCHAR* sql, int columns, int binds,
                             int64_t bind1, int64_t bind2, int statement_mode, int64_t** column1,
                             int64_t** column2, int64_t** column3, int32_t* rows) {
    int64_t** out[3] = {column1, column2, column3};
    // Cleared before the argument checks, so callers can free the arrays without looking at the
    // result code.
    for (int64_t** o : out)
        if (o != nullptr)
            *o = nullptr;
    if (rows != nullptr)
        *rows = 0;
    if (conn == nullptr || sql == nullptr || rows == nullptr)
        return ZE_INVALID_POINTER;
    if (columns < 1 || columns > 3 || binds < 0 || binds > 2)
        return kDupBadArgument;
    for (int c = 0; c < columns; ++c)
        if (out[c] == nullptr)
            return ZE_INVALID_POINTER;
    const bool cached = statement_mode == DB_IDS_CACHED || statement_mode == DB_IDS_CACHED_NOT_IN ||
                        statement_mode == DB_IDS_CACHED_REDUNDANT;
    IdsStatement st{conn};
    st.cached = cached;
    if (cached) {
        if (conn->repair_ids == nullptr) {
            conn->repair_ids = new (std::nothrow) DB_RepairIds();
            if (conn->repair_ids == nullptr)
                return kDupNoMemory;
        }
        st.ids = conn->repair_ids;
    } else {
        st.ids = new (std::nothrow) DB_RepairIds();
        if (st.ids == nullptr)
            return kDupNoMemory;
    }
    DB_RepairIds* ids = st.ids;
    // With at most two binds the product and the sum give each combination its own number: 2
    // columns and 2 binds give 10, 3 columns and 2 binds give 14. It tells shapes apart, not
    // texts: forms 1 and 3 both give 10.
    const int32_t shape = columns * 4 + binds;
    if (ids->prepared && ids->flags != shape)
        return kDupBadArgument; // the cached statement was made for another query
    // The column and bind buffers are registered by address once, at preparation. They therefore
    // live in the descriptor and not on the stack, and later runs only overwrite their contents.
    if (!ids->prepared) {
        db_sda_init(conn, &ids->sda);
        ids->sda.ndfn_cols = columns;
        ids->sda.nbnd_cols = binds;
        const int rc = db_sda_prepare_stmt(&ids->sda, sql);
        if (rc != 0) {
            // prepared is still 0 here, so neither the destructor nor
            // S_release_cached_id_statement frees this statement again.
            db_sda_free(&ids->sda);
            return rc;
        }
        ids->prepared = 1;
        ids->flags = shape;
        for (int c = 0; c < columns; ++c)
            if (db_sda_define_array_by_pos(&ids->sda, c + 1, ids->columns[c], DB_VARNUM_SLOT, VNU,
                                           nullptr, nullptr, DB_VARNUM_SLOT, nullptr) != 0)
                return failStatement(st);
        static const char* const kBindNames[2] = {":bind_value1", ":bind_value2"};
        for (int b = 0; b < binds; ++b)
            if (db_sda_bind_by_name(&ids->sda, kBindNames[b], ids->binds[b], DB_VARNUM_SLOT, VNU,
                                    nullptr, nullptr) != 0)
                return failStatement(st);
    }
    // The templates take the state id as :bind_value1 and the lineage name as :bind_value2, so the
    // callers pass them in that order. Both are int64_t, and a swap would compile and quietly read
    // the wrong lineage.
    db_int64_to_varnumber(bind1, ids->binds[0]);
    db_int64_to_varnumber(bind2, ids->binds[1]);

    std::vector<int64_t> values[3];
    int32_t before = 0;
    try {
        for (bool first = true;; first = false) {
            // Old numbers of the previous batch must not remain in slots that the next fetch
            // leaves alone.
            std::memset(ids->columns, 0, sizeof ids->columns);
            int rc = first ? db_sda_execute_and_fetch(&ids->sda, DB_RepairIds::kRows)
                           : db_sda_fetch(&ids->sda, DB_RepairIds::kRows);
            // A truncated value does not end the read; the batch is taken as it was fetched.
            if (rc == kTruncated)
                rc = 0;
            if (rc != 0 && rc != kNoData)
                return failStatement(st);
            // The row count is a running total over the whole execution, so the size of this batch
            // is the difference to the last total. If kRows were 100, totals of 100 and then 130
            // would mean batches of 100 and 30.
            const int32_t total = db_sda_get_rpc(&ids->sda);
            const int32_t fresh = total - before;
            before = total;
            for (int32_t i = 0; i < fresh && i < DB_RepairIds::kRows; ++i)
                for (int c = 0; c < columns; ++c)
                    values[c].push_back(toInt64(ids->columns[c][i]));
            // A short batch is the last one, which saves a further fetch. When the number of rows
            // is an exact multiple of kRows, one more fetch follows, brings nothing new and ends
            // the loop.
            if (rc == kNoData || fresh < DB_RepairIds::kRows)
                break;
        }
    } catch (const std::bad_alloc&) {
        return kDupNoMemory;
    }
    const size_t n = values[0].size();
    // With no rows the arrays stay null and *rows stays 0, which is a success. They are copied out
    // of the vectors because the callers release them with std::free.
    if (n > 0) {
        for (int c = 0; c < columns; ++c) {
            *out[c] = static_cast<int64_t*>(std::malloc(n * sizeof(int64_t)));
            if (*out[c] == nullptr) {
                // All or nothing: columns already copied are released too, and those not reached
                // yet are still null, which free accepts.
                for (int k = 0; k < columns; ++k) {
                    std::free(*out[k]);
                    *out[k] = nullptr;
                }
                return kDupNoMemory;
            }
            std::memcpy(*out[c], values[c].data(), n * sizeof(int64_t));
        }
    }
    *rows = static_cast<int32_t>(n);
    return 0;
}

// On success the caller has to remove the log file again with DB_log_delete, by the name left in
// *log.
int S_open_duplicate_rowid_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* r,
                                   const WCHAR* table, const int64_t* row_ids, int32_t count,
                                   _ZE_LogFile* log) {
    if (conn == nullptr || r == nullptr || table == nullptr || log == nullptr ||
        (count > 0 && row_ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    // A table log file of the registration (flags 2 and 8) holding the low
    // 32 bits of each id.
    try {
        std::vector<LONG> low(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            low[static_cast<size_t>(i)] = static_cast<LONG>(row_ids[i]);
        return S_create_row_logfile(conn, r, low.data(), count, log);
    } catch (const std::bad_alloc&) {
        return kDupNoMemory;
    }
}

// Adds count delete entries with one array execute and commits them. Entry i says that the version
// of row_ids[i] made in older_states[i] was deleted in newer_states[i]. The two state arrays have
// the same type, so their order in the call needs care. Nothing is committed if the statement
// fails.
int S_insert_delete_entries(_DB_ConnectionRecord* conn, const WCHAR* deletes_table,
                            const int64_t* row_ids, const int64_t* older_states,
                            const int64_t* newer_states, int32_t count) {
    if (conn == nullptr || deletes_table == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return 0;
    if (row_ids == nullptr || older_states == nullptr || newer_states == nullptr)
        return ZE_INVALID_POINTER;
    // These buffers are bound by address and read when the statement executes, so they must not be
    // resized or released between the binds and the execute.
    std::vector<uint8_t> older, newer;
    std::vector<int32_t> rows;
    try {
        older.resize(static_cast<size_t>(count) * DB_VARNUM_SLOT);
        newer.resize(static_cast<size_t>(count) * DB_VARNUM_SLOT);
        rows.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return kDupNoMemory;
    }
    for (int32_t i = 0; i < count; ++i) {
        db_int64_to_varnumber(older_states[i], &older[static_cast<size_t>(i) * DB_VARNUM_SLOT]);
        db_int64_to_varnumber(newer_states[i], &newer[static_cast<size_t>(i) * DB_VARNUM_SLOT]);
        // The row id is bound as a 4-byte integer, whereas the states go as full 64-bit numbers,
        // so row ids have to fit in 32 bits.
        rows[static_cast<size_t>(i)] = static_cast<int32_t>(row_ids[i]);
    }
    const std::u16string sql =
        dbadm::sqlf("INSERT INTO %U (%s,%s,%s) VALUES (:d1,:d2,:d3)", deletes_table, "ZEL_STATE_ID",
                    "ZEL_DELETES_ROW_ID", "DELETED_AT");
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 3;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    // Each step runs only if the one before succeeded, and the single block below records the
    // first failure.
    if (rc == 0)
        rc = db_sda_bind_array_of_struct(&sda, ":d1", older.data(), DB_VARNUM_SLOT, VNU, nullptr,
                                         nullptr, DB_VARNUM_SLOT, 0, 0);
    if (rc == 0)
        rc = db_sda_bind_array_of_struct(&sda, ":d2", rows.data(), 4, INT, nullptr, nullptr, 4, 0,
                                         0);
    if (rc == 0)
        rc = db_sda_bind_array_of_struct(&sda, ":d3", newer.data(), DB_VARNUM_SLOT, VNU, nullptr,
                                         nullptr, DB_VARNUM_SLOT, 0, 0);
    if (rc != 0) {
        logf(conn, "S_insert_deletes_entries.\n");
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return kDupDbmsError;
    }
    rc = db_sda_execute_stmt(&sda, static_cast<uint32_t>(count), DB_EXEC_DEFAULT);
    if (rc != 0) {
        // Copied out before the statement is freed, since the code is logged and the whole record
        // is stored on the connection.
        const DB_OCI_ERROR e = db_sda_oci_error(&sda);
        logf(conn, "S_insert_deletes_entries OCI Execute error (%d).\n", static_cast<int>(e.code));
        dberr(conn, e);
        db_sda_free(&sda);
        return kDupDbmsError;
    }
    db_sda_free(&sda);
    rc = db_transaction_commit(conn);
    if (rc != 0) {
        logf(conn, "S_insert_delete_entries Error (%d) when commiting changes to %U.\n", rc,
             deletes_table);
        return rc;
    }
    return 0;
}

// Restores missing delete entries in two phases: the pairs are collected over all versions, then
// inserted together. Example: row 7 is in the business table and in the adds table with state 5,
// but its delete is missing. Form 1 counts it twice at state 9, form 2 lists states 5 and 0, and
// the entry inserted has ZEL_STATE_ID 0, row 7 and DELETED_AT 5. The business row is then hidden
// from state 5 on in that lineage.
int db_fix_duplicate_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const WCHAR* table,
                          const WCHAR* adds_table, const WCHAR* deletes_table,
                          const int64_t* state_ids, const int64_t* lineage_names, int32_t count,
                          int32_t* recreated) {
    // The variable's presence alone decides, whatever its value. The query form and the statement
    // mode are both chosen from this flag and have to agree.
    const bool not_in = std::getenv("ZELREPAIR_USE_NOT_IN_QRY") != nullptr;
    WCHAR* sql = nullptr;
    int rc =
        versionQuery(conn, r, table, adds_table, deletes_table, state_ids, lineage_names, count,
                     recreated, not_in ? DB_DUP_FORM_IDS_NOT_IN : DB_DUP_FORM_IDS, &sql);
    if (rc != 0)
        return rc;
    const TableNames names{table, adds_table, deletes_table};
    std::vector<Triple> kept;
    for (int32_t i = 0; i < count && rc == 0; ++i) {
        int64_t *dups = nullptr, *counts = nullptr;
        int32_t n = 0;
        rc = S_select_ids_into_arrays(conn, sql, 2, 2, state_ids[i], lineage_names[i],
                                      not_in ? DB_IDS_CACHED_NOT_IN : DB_IDS_CACHED, &dups, &counts,
                                      nullptr, &n);
        // The second column is fetched because the query returns it; only the ids are used
        // further.
        std::free(counts);
        if (rc == 0 && n > 0) {
            logf(conn,
                 "Mvdata Repair: %d duplicates found in %U at state %lld, lineage name %lld.\n",
                 static_cast<int>(n), table, static_cast<long long>(state_ids[i]),
                 static_cast<long long>(lineage_names[i]));
            rc = tripleOfVersion(conn, r, names, dups, n, state_ids[i], lineage_names[i], kept);
        }
        std::free(dups);
    }
    std::free(sql);
    S_release_cached_id_statement(conn);
    // An error in any version stops the run before anything is inserted, and with no pairs found
    // there is nothing to commit. In both cases *recreated keeps the 0 set at the start.
    if (rc != 0 || kept.empty())
        return rc;
    std::vector<int64_t> rows, newer, older;
    try {
        for (const Triple& t : kept) {
            rows.push_back(std::get<0>(t));
            newer.push_back(std::get<1>(t));
            older.push_back(std::get<2>(t));
        }
    } catch (const std::bad_alloc&) {
        return kDupNoMemory;
    }
    rc = S_insert_delete_entries(conn, deletes_table, rows.data(), older.data(), newer.data(),
                                 static_cast<int32_t>(kept.size()));
    if (rc == 0)
        *recreated = static_cast<int32_t>(kept.size());
    return rc;
}

// Removes what S_check_for_redundant_deletes counts, with the same query placed inside a DELETE.
// All versions run in one transaction that is committed at the end, and *removed is set only after
// the commit.
int S_delete_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const WCHAR* table,
                               const WCHAR* adds_table, const WCHAR* deletes_table,
                               const int64_t* state_ids, const int64_t* lineage_names,
                               int32_t count, int32_t* removed) {
    WCHAR* query = nullptr;
    int rc = versionQuery(conn, r, table, adds_table, deletes_table, state_ids, lineage_names,
                          count, removed, DB_DUP_FORM_REDUNDANT, &query);
    if (rc != 0)
        return rc;
    std::u16string sql;
    try {
        // The three columns must be in the order of the query's select list, since IN compares
        // them by position.
        sql = dbadm::sqlf("DELETE FROM %U WHERE (%s,%s,%s) IN (%U)", deletes_table, "DELETED_AT",
                          "ZEL_DELETES_ROW_ID", "ZEL_STATE_ID", query);
    } catch (const std::bad_alloc&) {
        std::free(query);
        return kDupNoMemory;
    }
    std::free(query);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 2;
    rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    // Bound once by address before the loop; each round only rewrites the contents before it
    // executes.
    uint8_t binds[2][DB_VARNUM_SLOT] = {};
    if (db_sda_bind_by_name(&sda, ":bind_value1", binds[0], DB_VARNUM_SLOT, VNU, nullptr,
                            nullptr) != 0 ||
        db_sda_bind_by_name(&sda, ":bind_value2", binds[1], DB_VARNUM_SLOT, VNU, nullptr,
                            nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return kDupDbmsError;
    }
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        db_int64_to_varnumber(state_ids[i], binds[0]);
        db_int64_to_varnumber(lineage_names[i], binds[1]);
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        // No data found means that this version had nothing to remove and is no failure.
        if (rc != 0 && rc != kNoData) {
            dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            return kDupDbmsError;
        }
        // Here the counts can simply be added up: an entry removed for one version is gone when
        // the next one runs, so it is not counted twice.
        total += db_sda_get_rpc(&sda);
    }
    db_sda_free(&sda);
    rc = db_transaction_commit(conn);
    if (rc != 0) {
        logf(conn, "S_delete_redundant_deletes Error (%d) when commiting changes to %U.\n", rc,
             deletes_table);
        return rc;
    }
    *removed = total;
    return 0;
}

// Counts the redundant entries without changing the tables.
int S_check_for_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* r,
                                  const WCHAR* table, const WCHAR* adds_table,
                                  const WCHAR* deletes_table, const int64_t* state_ids,
                                  const int64_t* lineage_names, int32_t count, int32_t* found) {
    WCHAR* sql = nullptr;
    int rc = versionQuery(conn, r, table, adds_table, deletes_table, state_ids, lineage_names,
                          count, found, DB_DUP_FORM_REDUNDANT, &sql);
    if (rc != 0)
        return rc;
    // Nothing is removed between versions, so the same entry is found again from each later state
    // of its lineage. The set counts it once: (8,7,3) seen from states 8 and 9 adds one to the
    // result.
    std::set<std::tuple<int64_t, int64_t, int64_t>> kept;
    for (int32_t i = 0; i < count && rc == 0; ++i) {
        int64_t *at = nullptr, *row = nullptr, *state = nullptr;
        int32_t n = 0;
        rc = S_select_ids_into_arrays(conn, sql, 3, 2, state_ids[i], lineage_names[i],
                                      DB_IDS_CACHED_REDUNDANT, &at, &row, &state, &n);
        // The exception is caught inside the loop so that the three arrays of this round are still
        // freed; the error code then ends the loop.
        try {
            for (int32_t k = 0; rc == 0 && k < n; ++k)
                kept.emplace(at[k], row[k], state[k]);
        } catch (const std::bad_alloc&) {
            rc = kDupNoMemory;
        }
        std::free(at);
        std::free(row);
        std::free(state);
    }
    std::free(sql);
    S_release_cached_id_statement(conn);
    if (rc == 0)
        *found = static_cast<int32_t>(kept.size());
    return rc;
}
