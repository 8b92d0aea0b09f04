// Duplicate rows and redundant deletes entries (dbrepair_dups.h).
#include "dbrepair_dups.h"
#include "dbenv_flags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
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
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

using U16 = std::u16string;
// Finds rows that a version state sees more than once, and deletes entries that repeat an earlier
// delete, and repairs both. S_make_duplicate_query writes the query texts and dpSelect runs them
// into one vector per column. The duplicate repair uses two queries per state: a count finds the
// row ids, a log file carries them to a listing, and neighbouring listing rows become new deletes
// entries, inserted together after the last state. The redundant repair gathers its hits in a
// session table and deletes them in one statement. The two check functions only count. States and
// lineage names are parallel arrays: index i of both describes one version state.
constexpr int kDpBatch = 100;
constexpr const char16_t* kDpState = u"ZEL_STATE_ID";
constexpr const char16_t* kDpDelRow = u"ZEL_DELETES_ROW_ID";
constexpr const char16_t* kDpDeletedAt = u"DELETED_AT";

// A 64-bit value needs at most 20 characters with its sign, so 32 bytes are enough. The characters
// are plain ASCII, which is why each byte can be widened to one UTF-16 unit.
U16 dpNumber(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", v);
    return U16(b, b + std::strlen(b));
}

// The lines joined, each followed by a line feed when ZELPRETTYSQL is set.
U16 dpJoin(const std::vector<U16>& lines) {
    // Without the pretty setting nothing is put between the fragments, so each fragment must bring
    // the blanks that separate it from its neighbours.
    const bool pretty = db_env_pretty_sql();
    U16 out;
    for (const U16& l : lines)
        out += l + (pretty ? U16(u"\n") : U16());
    return out;
}

// Tells whether the data table of the log has to be filtered by its data id. The answer is false
// only when the standalone flag is set and the pool id is 0 or less; a standalone log with pool id
// 3 still counts as shared.
bool dpShared(const _ZE_LogFile* log) {
    return !((log->flags & DB_LOG_FLAG_STANDALONE) != 0 && log->logfile_pool_id <= 0);
}

// Names that go unquoted into the SQL: T is the base table, A the adds table, D the deletes table,
// O the schema of state_lineages, R the row id column and V the alias of the derived table.
struct DpNames {
    U16 T, A, D, O, R, V;
};

// The schema falls back to ZEL when the connection has none set. The alias contains the
// registration id, so id 12 gives V__12.
DpNames dpNames(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                const WCHAR* adds, const WCHAR* deletes) {
    DpNames n;
    n.T = table;
    n.A = adds;
    n.D = deletes;
    n.O = conn->instance_schema[0] != 0 ? U16(conn->instance_schema) : U16(u"ZEL");
    n.R = reg->rowid_column;
    n.V = u"V__" + dpNumber(reg->id);
    return n;
}

// S_make_duplicate_query: the statement of a kind (an empty text for any
// other kind); log is the row-id log file of the listing.
U16 S_make_duplicate_query(_DB_ConnectionRecord* conn, const DpNames& n, int kind,
                           const _ZE_LogFile* log) {
    // The log is read for DB_DUP_LISTING alone; the callers pass null for the other kinds. Markers
    // always come in pairs, lineage name first and state id second, and dpSelect relies on that
    // order. A new condition must add a whole pair, and the marker counts given by the callers (6,
    // or 8 for the redundant query) must follow.
    const U16 S = kDpState, DR = kDpDelRow, DA = kDpDeletedAt, &T = n.T, &A = n.A, &D = n.D,
              &O = n.O, &R = n.R, &V = n.V;
    std::vector<U16> l;
    switch (kind) {
    // The first half yields the base rows with no deletes entry in the lineage, matched by row id
    // alone. The second yields the adds rows of the lineage and matches the deletes by row id and
    // state. UNION ALL is essential: UNION would merge equal ids and no group could exceed 1. The
    // unqualified ZEL_STATE_ID in the inner query belongs to the deletes table, while the a.
    // prefix reaches the outer row.
    case DB_DUP_COUNT:
        l = {u"SELECT " + V + u"." + R + u",COUNT(" + V + u"." + R + u") ",
             u"FROM (SELECT b." + R + u" ",
             u"FROM " + T + u" b ",
             u"WHERE NOT EXISTS ",
             u"(SELECT  " + DR + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN ",
             u"(SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?) AND ",
             u"b." + R + u" = ZEL_DELETES_ROW_ID)",
             u" UNION ALL ",
             u"SELECT a." + R + u" ",
             u"FROM " + A + u" a," + O + u".state_lineages sl ",
             u"WHERE NOT EXISTS ",
             u"(SELECT  " + DR + u"," + S + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN ",
             u"(SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?) AND ",
             u"a." + R + u" = ZEL_DELETES_ROW_ID AND a." + S + u" = " + S + u") AND ",
             u"a." + S + u" = sl.lineage_id AND ",
             u"sl.lineage_name = ? AND ",
             u"sl.lineage_id <= ?) " + V + u" ",
             u"GROUP BY " + V + u"." + R + u" ",
             u"HAVING COUNT(" + V + u"." + R + u") > 1"};
        break;
    // Selects the same rows with uncorrelated subqueries. The adds half compares the pair of row
    // id and state as one row value, in the column order of the subquery.
    case DB_DUP_COUNT_NOT_IN:
        l = {u"SELECT " + V + u"." + R + u",COUNT(" + V + u"." + R + u") ",
             u"FROM (SELECT b." + R + u" ",
             u"FROM " + T + u" b ",
             u"WHERE b." + R + u" NOT IN ",
             u"(SELECT " + DR + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN ",
             u"(SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?)) ",
             u"UNION ALL ",
             u"SELECT a." + R + u" ",
             u"FROM " + A + u" a," + O + u".state_lineages sl ",
             u"WHERE (a." + R + u",a." + S + u") NOT IN ",
             u"(SELECT  " + DR + u"," + S + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN ",
             u"(SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?)) AND ",
             u"a." + S + u" = sl.lineage_id AND ",
             u"sl.lineage_name = ? AND ",
             u"sl.lineage_id <= ?) " + V + u" ",
             u"GROUP BY " + V + u"." + R + u" ",
             u"HAVING COUNT(" + V + u"." + R + u") > 1"};
        break;
    // Base rows are listed with the constant state 0, so they sort behind each copy from the adds
    // table, whose states are above it. The order by row id, then state descending, puts the
    // copies of one row next to each other, which db_fix_duplicate_rows needs for its pairing.
    case DB_DUP_LISTING: {
        WCHAR data[DB_NAME_OUT_UNITS];
        db_make_logfile_data_table_name(conn, log, log->logfile_data_db, log->logfile_data_owner,
                                        data);
        const U16 L = data;
        const bool shared = dpShared(log);
        // A shared data table holds ids under several data ids; without this condition the listing
        // would also take in rows that belong to other logs.
        const U16 filter = u" WHERE " + L + u".logfile_data_id = " + dpNumber(log->logfile_data_id);
        // The list stops right after the log table name because the optional filter has to go
        // there, inside the derived table. DISTINCT keeps an id that was logged twice from
        // doubling its rows in the join, which would look like another copy.
        l = {u"SELECT " + V + u"." + R + u"," + V + u"." + S + u" ",
             u"FROM (SELECT b." + R + u",0 " + S + u" ", u"FROM " + T + u" b, ",
             u"(SELECT DISTINCT zel_row_id ", u"FROM " + L + u" "};
        if (shared)
            l.push_back(filter);
        for (const U16& s : std::vector<U16>{
                 u") LF_ ", u"WHERE b." + R + u" NOT IN ", u"(SELECT  " + DR + u" ",
                 u"FROM " + D + u" ", u"WHERE " + DA + u" IN ", u"(SELECT l.lineage_id ",
                 u"FROM " + O + u".state_lineages l ", u"WHERE l.lineage_name = ? AND ",
                 u"l.lineage_id <= ?)) AND ", u"LF_.zel_row_id = b." + R + u" ", u"UNION ALL ",
                 u"SELECT a." + R + u",a." + S + u" ",
                 u"FROM " + A + u" a," + O + u".state_lineages sl, ",
                 u"(SELECT DISTINCT zel_row_id ", u"FROM " + L + u" "})
            l.push_back(s);
        // The log is joined once in each half of the union, so the filter is needed a second time.
        if (shared)
            l.push_back(filter);
        for (const U16& s : std::vector<U16>{
                 u") LF_ ", u"WHERE (a." + R + u",a." + S + u") NOT IN ",
                 u"(SELECT  " + DR + u"," + S + u" ", u"FROM " + D + u" ", u"WHERE " + DA + u" IN ",
                 u"(SELECT l.lineage_id ", u"FROM " + O + u".state_lineages l ",
                 u"WHERE l.lineage_name = ? AND ", u"l.lineage_id <= ?)) AND ",
                 u"a." + S + u" = sl.lineage_id AND ", u"sl.lineage_name = ? AND ",
                 u"sl.lineage_id <= ? AND ", u"LF_.zel_row_id = a." + R + u") " + V + u" ",
                 u"ORDER BY " + V + u"." + R + u" ASC," + V + u"." + S + u" DESC"})
            l.push_back(s);
        break;
    }
    // The inner dels set holds deletes that go with a new copy: an adds row with the same row id
    // exists at the state of the delete, or the delete is at state 0 and the row is in the base
    // table. An entry d is redundant when dels has the same row id and state with a smaller
    // DELETED_AT. With an adds row 5 at state 7 and entries for row 5, state 3, deleted at 7 and
    // at 9, the entry at 9 is returned.
    case DB_DUP_REDUNDANT: {
        const U16 lineage = u"(SELECT l.lineage_id ";
        // The column order (deleted at, row id, state) is relied on by the INSERT in
        // S_delete_redundant_deletes. An entry can come back several times, once for each earlier
        // delete it matches.
        l = {u"SELECT d." + DA + u", d." + DR + u", d." + S + u" ",
             u"FROM (SELECT " + DA + u"," + DR + u"," + S + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN (SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?)) d, ",
             u"(SELECT dsec." + DA + u", dsec." + DR + u", dsec." + S + u" ",
             u"FROM (SELECT " + DA + u"," + DR + u"," + S + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN (SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?)) dsec, ",
             u"(SELECT " + R + u"," + S + u" ",
             u"FROM " + A + u" ",
             u"WHERE " + S + u" IN (SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?)) asec ",
             u"WHERE dsec." + DR + u" = asec." + R + u" AND ",
             u"dsec." + DA + u" = asec." + S + u" ",
             u"UNION ALL ",
             u"SELECT dsec2." + DA + u", dsec2." + DR + u", dsec2." + S + u" ",
             u"FROM (SELECT " + DA + u"," + DR + u"," + S + u" ",
             u"FROM " + D + u" ",
             u"WHERE " + DA + u" IN (SELECT l.lineage_id ",
             u"FROM " + O + u".state_lineages l ",
             u"WHERE l.lineage_name = ? AND ",
             u"l.lineage_id <= ?)) dsec2, ",
             T + u" b ",
             u"WHERE dsec2." + DR + u" = b." + R + u" AND ",
             u"dsec2." + DA + u" = 0) dels ",
             u"WHERE d." + DR + u" = dels." + DR + u" AND ",
             u"d." + S + u" = dels." + S + u" AND ",
             u"d." + DA + u" > dels." + DA};
        (void)lineage;
        break;
    }
    // An unknown kind leaves the list empty, and the joined text is empty too.
    default:
        break;
    }
    return dpJoin(l);
}

// The repair statement slot of a series: prepared by its first state.
struct DpSlot {
    // The definition starts zeroed because the destructor frees it even when no state was
    // processed and nothing was prepared.
    DB_CLI_DEF def{};
    bool prepared = false;
    ~DpSlot() { db_cli_free(&def); }
};

// S_select_ids_into_arrays: the rows of the statement (columns 1 to 3 as
// 64-bit integers), its markers bound as pairs (first, second). slot null:
// a private statement.
int dpSelect(_DB_ConnectionRecord* conn, DpSlot* slot, const U16& text, int columns, int markers,
             int64_t first, int64_t second, std::vector<std::vector<int64_t>>* out) {
    // There is one vector per column from the start, so a caller can read column 0 after a success
    // without rows.
    out->assign(columns, {});
    DpSlot own;
    DpSlot* s = slot != nullptr ? slot : &own;
    int rc = 0;
    // A slot that is already prepared is only closed and stripped of its old parameters, so a run
    // over many states parses the text once. The text must therefore stay the same for the life of
    // a slot.
    if (!s->prepared) {
        db_cli_init(conn, &s->def);
        rc = db_cli_prepare_stmt(&s->def, text.c_str());
        s->prepared = rc == 0;
    } else {
        db_cli_close(&s->def);
        db_cli_reset_bind_params(&s->def);
    }
    // The result buffers and the parameter pair live on this stack frame. That is why columns and
    // markers are bound anew on every call, even for a reused statement. The array has three rows,
    // so columns must not exceed 3.
    int64_t values[3][kDpBatch];
    SQLLEN inds[3][kDpBatch];
    int64_t pair[2] = {first, second};
    // Neither the define nor the bind call takes a position, so the order of the calls decides the
    // column or marker. The counter has to go back to 0 or a reused statement would go on after
    // the columns of the previous call.
    s->def.define_count = 0;
    for (int c = 0; rc == 0 && c < columns; ++c)
        rc = db_cli_define_by_pos(&s->def, SQL_C_SBIGINT, values[c], 0, inds[c]);
    // Even markers get the first value and odd ones the second: with 6 markers, 0, 2 and 4 are the
    // lineage name and 1, 3 and 5 the state id.
    for (int m = 0; rc == 0 && m < markers; ++m)
        rc = db_cli_bind_by_pos(&s->def, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                &pair[markers == 1 ? 0 : m % 2], 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&s->def, kDpBatch);
    while (rc == 0) {
        rc = db_cli_fetch(&s->def);
        if (rc != 0)
            break;
        // The last batch can be shorter than the array, so only the reported rows are copied. A
        // result of 250 rows arrives as 100, 100 and 50.
        const SQLULEN rows = db_cli_get_num_rows(&s->def);
        for (SQLULEN r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                (*out)[c].push_back(values[c][r]);
    }
    // Both codes mean a normal end, with or without rows. The statement is closed but stays
    // prepared for the next state.
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        db_cli_close(&s->def);
        return 0;
    }
    // The error is taken from the statement before it is freed. Clearing the flag makes a later
    // call prepare again, and the cleared output has no columns left, so callers must test the
    // result before they touch column 0.
    db_cli_set_xerr(conn, &s->def);
    db_cli_free(&s->def);
    s->prepared = false;
    out->clear();
    return ZE_DBMS_ERROR;
}

// S_insert_delete_entries: (row id, newer state, older state) into D,
// committed.
int dpInsertEntries(_DB_ConnectionRecord* conn, const U16& deletes,
                    const std::vector<std::tuple<int32_t, int64_t, int64_t>>& entries) {
    // The fixed text takes 72 units, so the extra 96 cover it and the terminator beside the
    // longest table name.
    WCHAR sql[DB_NAME_OUT_UNITS + 96];
    ZES_wsprintf(sql, "INSERT INTO %U (%s,%s,%s) VALUES (?,?,?)", deletes.c_str(), "ZEL_STATE_ID",
                 "ZEL_DELETES_ROW_ID", "DELETED_AT");
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "S_insert_deletes_entries.\n");
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    int64_t older = 0, newer = 0;
    int32_t row = 0;
    // The bind order follows the column list: state, row id, deleted at. The older copy is the one
    // being hidden and the newer state is where it is deleted, so the entry (5, 9, 7) writes state
    // 7, row 5, deleted at 9.
    rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &older, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &row, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &newer, 0, nullptr);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    // The parameters are bound by address, so assigning the three variables is enough to change
    // the values for the next execution.
    for (const auto& [r, n, o] : entries) {
        row = r;
        newer = n;
        older = o;
        rc = db_cli_execute_stmt(&def, 1);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_insert_deletes_entries CLI Execute error (%d).\n", rc);
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
    }
    db_cli_free(&def);
    // One commit covers the whole set; a failed insert returns before reaching it.
    rc = db_commit_ddlsql(conn);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_insert_delete_entries Error (%d) when commiting changes to %U.\n", rc,
                         deletes.c_str());
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// Only the presence of the variable counts; an empty value also selects the NOT IN form.
int dpCountKind() {
    return std::getenv("ZELREPAIR_USE_NOT_IN_QRY") != nullptr ? DB_DUP_COUNT_NOT_IN : DB_DUP_COUNT;
}

} // namespace

// The entries of all states are collected first and inserted after the loop, so the queries for
// later states still see the deletes table as it was at the start.
int db_fix_duplicate_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                          const WCHAR* adds, const WCHAR* deletes, const int64_t* states,
                          const int64_t* lineage_names, int32_t count, int32_t* recreated) {
    const DpNames n = dpNames(conn, reg, table, adds, deletes);
    const U16 counting = S_make_duplicate_query(conn, n, dpCountKind(), nullptr);
    DpSlot slot;
    std::vector<std::tuple<int32_t, int64_t, int64_t>> entries;
    // Versions with a common lineage find the same pair of copies. The set keeps such a triple
    // from being inserted twice, while the vector keeps the order of discovery.
    std::set<std::tuple<int32_t, int64_t, int64_t>> known;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<std::vector<int64_t>> dup;
        int rc = dpSelect(conn, &slot, counting, 2, 6, lineage_names[i], states[i], &dup);
        if (rc != 0)
            return rc;
        if (dup[0].empty())
            continue;
        ZES_print_zelerr(conn->error_log, 0,
                         "Mvdata Repair: %d duplicates found in %U at state %lld, lineage name "
                         "%lld.\n",
                         static_cast<int>(dup[0].size()), table, static_cast<long long>(states[i]),
                         static_cast<long long>(lineage_names[i]));
        // The duplicated ids into a log file for the listing.
        _ZE_LogFile log;
        std::memset(&log, 0, sizeof log);
        ZES_loginfo_initialize(&log);
        rc = DB_log_make_name(conn, log.logfile_name);
        if (rc != 0)
            return rc;
        ZES_wstrncpy(log.table_name, reg->table, ZE_LOGFILE_NAME_UNITS - 1);
        log.registration_id = reg->id;
        log.registration = *reg;
        log.flags |= DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
        LONG fd = -1;
        rc = DB_log_open(conn, &log, 1, &fd);
        if (rc != 0)
            return rc;
        std::vector<LONG> ids(dup[0].begin(), dup[0].end());
        rc = DB_log_add_id_list(conn, fd, ids.data(), static_cast<LONG>(ids.size()));
        // The log is closed even when adding the ids failed, and the first of the two errors is
        // the one returned.
        const int closed = DB_log_close(conn, fd);
        if (rc == 0)
            rc = closed;
        std::vector<std::vector<int64_t>> listing;
        if (rc == 0)
            rc = dpSelect(conn, nullptr, S_make_duplicate_query(conn, n, DB_DUP_LISTING, &log), 2,
                          6, lineage_names[i], states[i], &listing);
        // The log is deleted after success and failure alike. The error record is kept aside so
        // that the clean-up cannot replace the error of the listing.
        const ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log.logfile_name);
        conn->xerr = saved;
        if (rc != 0)
            return rc;
        // Each pair of neighbours with the same row id gives one entry, in which the newer state
        // deletes the next older copy. Copies of row 5 at 9, 7 and 0 give (5, 9, 7) and (5, 7, 0).
        // The test adds 1 to k because subtracting from the unsigned size of an empty listing
        // would wrap.
        for (size_t k = 0; k + 1 < listing[0].size(); ++k) {
            if (listing[0][k] != listing[0][k + 1])
                continue;
            const auto e = std::make_tuple(static_cast<int32_t>(listing[0][k]), listing[1][k],
                                           listing[1][k + 1]);
            if (known.insert(e).second)
                entries.push_back(e);
        }
    }
    if (!entries.empty()) {
        const int rc = dpInsertEntries(conn, n.D, entries);
        if (rc != 0)
            return rc;
    }
    // The count is optional and is set only on success.
    if (recreated != nullptr)
        *recreated = static_cast<int32_t>(entries.size());
    return 0;
}

// Hits of all states are staged in a temporary table first, so the deletes table is not changed
// while the query that reads it is still being run for other states.
int S_delete_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                               const WCHAR* table, const WCHAR* adds, const WCHAR* deletes,
                               const int64_t* states, const int64_t* lineage_names, int32_t count,
                               int32_t* removed) {
    *removed = 0;
    const DpNames n = dpNames(conn, reg, table, adds, deletes);
    const U16 redundant = S_make_duplicate_query(conn, n, DB_DUP_REDUNDANT, nullptr);
    const U16 temp = u"SESSION.t" + dpNumber(reg->id);
    const U16 cols = U16(kDpDeletedAt) + u", " + kDpDelRow + u", " + kDpState;
    // WHERE 1 = 2 and DEFINITION ONLY copy the column types without rows. WITH REPLACE allows the
    // table to be declared again in the same session, and ON COMMIT PRESERVE ROWS keeps a commit
    // from emptying it before the final delete.
    U16 sql = u"DECLARE GLOBAL TEMPORARY TABLE " + temp + u" AS (SELECT " + kDpDeletedAt + u", " +
              kDpDelRow + u" , " + kDpState + u" FROM " + n.D +
              u" WHERE 1 = 2 ) DEFINITION ONLY WITH REPLACE ON COMMIT PRESERVE ROWS ";
    int rc = db_odbc_execute_ddlsql(conn, sql.c_str(), 1, 1);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_delete_redundant_deletes (): Error creating temporary table with SQL "
                         "(%U).\n",
                         sql.c_str());
        return rc;
    }
    const U16 insert = u"INSERT INTO " + temp + u" (" + cols + u") " + redundant;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, insert.c_str());
    int64_t pair[2] = {0, 0};
    for (int32_t i = 0; rc == 0 && i < count; ++i) {
        pair[0] = lineage_names[i];
        pair[1] = states[i];
        db_cli_reset_bind_params(&def);
        // The redundant query has four lineage subqueries, hence eight markers.
        for (int m = 0; rc == 0 && m < 8; ++m)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &pair[m % 2], 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // A state without redundant entries is no failure; without this line it would end the loop
        // and skip the states after it.
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc == 0) {
        // All three columns are compared, so the earlier delete of the same row version stays. An
        // entry staged more than once does no harm, because IN only asks whether it is present.
        sql = u"DELETE FROM " + n.D + u" WHERE (" + cols + u") IN (SELECT " + cols + u" FROM " +
              temp + u")";
        rc = db_odbc_execute_ddlsql(conn, sql.c_str(), 1, 0);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_delete_redundant_deletes Error(%d)  whendeleting redundant data "
                             "from deletes table (%U).\n",
                             rc, n.D.c_str());
        } else {
            *removed = conn->last_row_count;
            rc = db_commit_ddlsql(conn);
            if (rc != 0)
                ZES_print_zelerr(conn->error_log, 0,
                                 "S_delete_redundant_deletes Error (%d) when commiting changes to "
                                 "deletes table (%U).\n",
                                 rc, n.D.c_str());
        }
    }
    // The temporary table is dropped on failure too, and the saved error record outlives the drop.
    const ZE_ERRORW saved = conn->xerr;
    DB_table_drop(conn, temp.c_str());
    conn->xerr = saved;
    return rc;
}

// The sum is taken per state: a row id duplicated in the view of two states adds 2, and one with
// three copies in a single state adds 1.
int S_check_for_duplicates(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                           const WCHAR* adds, const WCHAR* deletes, const int64_t* states,
                           const int64_t* lineage_names, int32_t count, int32_t* duplicates) {
    *duplicates = 0;
    const DpNames n = dpNames(conn, reg, table, adds, deletes);
    const U16 counting = S_make_duplicate_query(conn, n, dpCountKind(), nullptr);
    DpSlot slot;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<std::vector<int64_t>> dup;
        const int rc = dpSelect(conn, &slot, counting, 2, 6, lineage_names[i], states[i], &dup);
        if (rc != 0)
            return rc;
        *duplicates += static_cast<int32_t>(dup[0].size());
    }
    return 0;
}

int S_check_for_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* table, const WCHAR* adds, const WCHAR* deletes,
                                  const int64_t* states, const int64_t* lineage_names,
                                  int32_t count, int32_t* redundant) {
    *redundant = 0;
    const DpNames n = dpNames(conn, reg, table, adds, deletes);
    const U16 text = S_make_duplicate_query(conn, n, DB_DUP_REDUNDANT, nullptr);
    DpSlot slot;
    // The set removes repeats within one state and between states that share a lineage, so the
    // result is a number of entries, not of hits.
    std::set<std::tuple<int64_t, int64_t, int64_t>> distinct;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<std::vector<int64_t>> rows;
        const int rc = dpSelect(conn, &slot, text, 3, 8, lineage_names[i], states[i], &rows);
        if (rc != 0)
            return rc;
        for (size_t k = 0; k < rows[0].size(); ++k)
            distinct.emplace(rows[0][k], rows[1][k], rows[2][k]);
    }
    *redundant = static_cast<int32_t>(distinct.size());
    return 0;
}
