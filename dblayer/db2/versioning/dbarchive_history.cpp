// History archiving: the copy of rows into a history table (dbarchive.h).
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbarchive.h"
#include "dbarchive_stamp.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbregistry_io_mv.h"
#include "dbs_generator.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace db2arch {

// The stamp is in the process's local time zone, so the same t gives another stamp under another
// zone. tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 becomes 2024 and 3.
// The fraction stays 0 from the empty initialiser.
SQL_TIMESTAMP_STRUCT localStamp(LONG t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm lt;
    localtime_r(&tt, &lt);
    SQL_TIMESTAMP_STRUCT s{};
    s.year = static_cast<SQLSMALLINT>(lt.tm_year + 1900);
    s.month = static_cast<SQLUSMALLINT>(lt.tm_mon + 1);
    s.day = static_cast<SQLUSMALLINT>(lt.tm_mday);
    s.hour = static_cast<SQLUSMALLINT>(lt.tm_hour);
    s.minute = static_cast<SQLUSMALLINT>(lt.tm_min);
    s.second = static_cast<SQLUSMALLINT>(lt.tm_sec);
    return s;
}

// closeHistoryRows finds the current versions by comparing their end date with this value for
// equality, so the rows have to be written with the identical stamp. The fraction counts
// nanoseconds: 999999000 is .999999, the six digits that a 26-character timestamp holds.
SQL_TIMESTAMP_STRUCT openEnd() {
    SQL_TIMESTAMP_STRUCT s{};
    s.year = 9999;
    s.month = 12;
    s.day = 31;
    s.hour = 23;
    s.minute = 59;
    s.second = 59;
    s.fraction = 999999000;
    return s;
}

} // namespace db2arch

using namespace db2arch;

namespace {

// Markers of a statement text (the texts copied here hold no quoted '?').
int32_t markerCount(const std::u16string& text) {
    int32_t n = 0;
    for (char16_t c : text)
        n += c == u'?' ? 1 : 0;
    return n;
}

// One block of the copy: the rows numbered first_row .. last_row of the
// query (ordered by the archiving row id) inserted with the history row ids
// from first_id on. The rows inserted, or a negative code.
struct BlockInsert {
    _DB_ConnectionRecord* conn;
    std::u16string text;
    // Counts the markers of the from clause alone; in the statement they stand between the two
    // dates and the two row bounds.
    int32_t from_markers;
    // Borrowed from the caller; has to hold DB_ARCHIVE_VALUE_COUNT entries, which run copies.
    const int64_t* values;
    SQL_TIMESTAMP_STRUCT from_date, to_date;

    // Row n of the query gets the id n + offset. With first_id 5001 and first_row 1001 the offset
    // is 4000, so row 1001 becomes 5001 and row 1400 becomes 5400.
    int run(int64_t first_id, int64_t first_row, int64_t last_row, int64_t* rows) {
        int64_t offset = first_id - first_row, low = first_row, high = last_row;
        int64_t from_values[DB_ARCHIVE_VALUE_COUNT];
        std::memcpy(from_values, values, sizeof from_values);
        SQLLEN ind[DB_ARCHIVE_VALUE_COUNT + 8] = {0};
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, text.c_str());
        // The bind calls take no position, so their order has to follow the markers in the text:
        // offset, from date, to date, the from clause's values, low, high.
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &offset, 0, &ind[0]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &from_date,
                                    sizeof from_date, &ind[1]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &to_date,
                                    sizeof to_date, &ind[2]);
        // A clause with more markers than there are values starts over at the first value.
        for (int32_t i = 0; rc == 0 && i < from_markers; ++i)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                    &from_values[i % DB_ARCHIVE_VALUE_COUNT], 0, &ind[3]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &low, 0, &ind[4]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &high, 0, &ind[5]);
        // A failed prepare or bind gives DB_CLI_ERR_DBMS whatever the code was and leaves *rows
        // untouched; a failed execute further down returns its own code.
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 1, "S_history_table_insert: %d, %U\n", rc,
                             def.message);
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return DB_CLI_ERR_DBMS;
        }
        rc = db_cli_execute_stmt(&def, 1);
        *rows = 0;
        if (rc == 0) {
            // This count tells the caller whether the block was filled or the query ran out of
            // rows.
            SQLLEN n = 0;
            SQLRowCount(def.hstmt, &n);
            *rows = n;
        } else if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS) {
            // An empty block is an ordinary end of the copy: *rows stays 0 and the caller stops.
            rc = 0;
        } else {
            ZES_print_zelerr(conn->error_log, 1, "S_history_table_insert: %U\n", text.c_str());
            db_cli_set_xerr(conn, &def);
        }
        db_cli_free(&def);
        return rc;
    }
};

} // namespace

// Copies in blocks because each row needs an id from the history's row id generator and the number
// of rows is not known beforehand. Each pass draws a range of ids, inserts up to that many rows
// and ends the copy when the block comes up short.
int S_history_table_insert(_DB_ConnectionRecord* conn, int32_t column_count,
                           const WCHAR* const* column_names, const WCHAR* from_column,
                           const WCHAR* to_column, const WCHAR* from_clause,
                           const ZE_REGINFO* archiving_reg, const ZE_REGINFO* history_reg,
                           LONG archive_time, const int64_t* values) {
    if (conn == nullptr || column_count <= 0 || column_names == nullptr || from_column == nullptr ||
        to_column == nullptr || from_clause == nullptr || archiving_reg == nullptr ||
        history_reg == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    if (history_reg->rowid_column[0] == 0)
        return ZE_INVALID_POINTER;
    std::u16string list;
    for (int32_t i = 0; i < column_count; ++i) {
        if (column_names[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (i > 0)
            list += u", ";
        list += column_names[i];
    }
    // Each block numbers the rows afresh, so this order decides which rows fall into which block.
    const std::u16string order =
        archiving_reg->rowid_column[0] != 0 ? archiving_reg->rowid_column : column_names[0];
    const std::u16string from = from_clause;
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(*history_reg, table);
    // For columns A, B the text reads INSERT INTO history (A, B, row id, from, to) SELECT A, B,
    // zel_rn + ?, ?, ? FROM (the numbered query) WHERE zel_rn BETWEEN ? AND ?. The from clause is
    // pasted in as it is and has to bring its own FROM.
    BlockInsert block{conn,
                      u"INSERT INTO " + std::u16string(table) + u" (" + list + u", " +
                          history_reg->rowid_column + u", " + from_column + u", " + to_column +
                          u") SELECT " + list + u", zel_rn + ?, ?, ? FROM (SELECT " + list +
                          u", ROW_NUMBER() OVER (ORDER BY " + order + u") AS zel_rn " + from +
                          u") zel_q WHERE zel_rn BETWEEN ? AND ?",
                      markerCount(from),
                      values,
                      localStamp(archive_time),
                      openEnd()};
    WCHAR id_table[DB_NAME_OUT_UNITS];
    db_make_id_table_name(history_reg->id,
                          history_reg->database[0] ? history_reg->database : nullptr,
                          history_reg->owner, id_table);
    int64_t next_row = 1;
    for (;;) {
        DBS_GeneratorRange range{conn, DB_ID_TYPE_ROW, id_table, DB_ARCHIVE_ID_BLOCK, 0, 0};
        int rc = DBS_generator_get_range(&range);
        if (rc != 0)
            return rc;
        // With no ids obtained next_row would not advance and the loop would not end.
        if (range.obtained <= 0)
            return ZE_FAILURE;
        int64_t rows = 0;
        rc = block.run(range.first, next_row, next_row + range.obtained - 1, &rows);
        // A full block may have more rows behind it. When the row count is an exact multiple of
        // the block, one more pass inserts nothing and gives its whole range back.
        if (rc != 0 || rows < range.obtained) {
            // The unused ids are the tail of the range. With first 5001, 1000 obtained and 400
            // rows inserted, left is 600 and the ids from 5401 on go back.
            const int32_t left =
                rc != 0 ? range.obtained : range.obtained - static_cast<int32_t>(rows);
            // Giving the ids back uses the same connection, so the insert's error is put aside and
            // restored for the caller.
            const ZE_ERRORW kept = conn->xerr;
            DBS_generator_return_range(conn, DB_ID_TYPE_ROW, id_table, left,
                                       range.first + range.obtained - left);
            conn->xerr = kept;
            return rc;
        }
        next_row += range.obtained;
    }
}
