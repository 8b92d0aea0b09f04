// History archiving: the changes of a range of states folded into the
// history table of an archiving table (dbarchive.h).
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbarchive.h"
#include "dbarchive_stamp.h"
#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbs_generator.h"
#include "dbstate_select_lineage.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2arch;

namespace {

// Closes the open history rows of the rows changed or deleted in the range.
int closeHistoryRows(_DB_ConnectionRecord* conn, const std::u16string& sql, LONG archive_time,
                     const int64_t (&triples)[3][3]) {
    // The end date written here is the same archive time that the new versions get as their start,
    // so the periods of a row meet without a gap.
    SQL_TIMESTAMP_STRUCT when = localStamp(archive_time), open = openEnd();
    int64_t values[3][3];
    std::memcpy(values, triples, sizeof values);
    // Eleven markers are bound: two dates and three triples. The last one, t = 2 and v = 2, uses
    // ind[10].
    SQLLEN ind[12] = {0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &when,
                                sizeof when, &ind[0]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &open,
                                sizeof open, &ind[1]);
    // The triples go in the order in which the three subqueries appear in the statement, so each
    // subquery has to hold exactly three markers, for lineage name, state id and start id.
    for (int t = 0; t < 3; ++t)
        for (int v = 0; rc == 0 && v < 3; ++v)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &values[t][v], 0,
                                    &ind[2 + t * 3 + v]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // A range that only adds new rows has nothing to close, which is no error.
    if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS)
        rc = 0;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 1,
                         "DB_registered_table_archive_table Execute error (%d).\n", rc);
        ZES_print_zelerr(conn->error_log, 1, "SQL: %U\n", sql.c_str());
        db_cli_set_xerr(conn, &def);
    }
    db_cli_free(&def);
    return rc;
}

} // namespace

// Works in a fixed order: look up the archive and the history's columns, copy XML documents and
// rasters, close the history rows that the range supersedes, insert the new versions, and last
// carry over the id generators. The caller passes three subqueries, each with its text and three
// values. A failing step ends the work, and nothing done before it is undone here.
int DB_registered_table_archive_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* archiving_reg,
                                      LONG archive_time, const _DB_ListSubquery* subqueries) {
    if (conn == nullptr || archiving_reg == nullptr || subqueries == nullptr)
        return ZE_INVALID_POINTER;
    for (int i = 0; i < 3; ++i)
        if (subqueries[i].sql == nullptr)
            return ZE_INVALID_POINTER;
    // 1. Names.
    WCHAR adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS], table[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, *archiving_reg, adds);
    regmv::deletesName(conn, *archiving_reg, deletes);
    regmv::fullName(*archiving_reg, table);
    // 2. The archive, the history registration and its columns.
    if (conn->server_link.CB_archive_find == nullptr ||
        conn->server_link.CB_registration_get_by_name == nullptr)
        return ZE_FAILURE;
    // The callbacks are cast to these signatures without a check, so the functions registered in
    // server_link have to match them exactly.
    typedef int (*ArchiveFind)(void* ctx, const WCHAR* archiving, const WCHAR* history,
                               _ZE_ArchiveInfo* archive);
    typedef int (*ByName)(void* ctx, const WCHAR* table, ZE_REGINFO* reg);
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    // The history name is passed as null, as it is what the look-up has to find from the archiving
    // table's name.
    int rc = reinterpret_cast<ArchiveFind>(conn->server_link.CB_archive_find)(
        conn->server_link.server_ctx, table, nullptr, &archive);
    if (rc != 0)
        return rc;
    // Forces a terminator, since the name is used as a string from here on.
    archive.history_table[DB_ARCHIVE_TABLE_UNITS - 1] = 0;
    ZE_REGINFO history;
    std::memset(&history, 0, sizeof history);
    rc = reinterpret_cast<ByName>(conn->server_link.CB_registration_get_by_name)(
        conn->server_link.server_ctx, archive.history_table, &history);
    if (rc != 0)
        return rc;
    void* list = nullptr;
    int16_t count = 0;
    // Once the list is held, the later returns go through done, which frees it.
    rc = db_get_reg_cols_list(conn, archive.history_table, &list, &count);
    if (rc != 0)
        return rc;
    // 3. The business columns.
    std::vector<const WCHAR*> names;
    const ZE_COLUMNINFO* cols = static_cast<const ZE_COLUMNINFO*>(list);
    // Keeps the columns that are copied as they are. The two dates and the history's row id are
    // left out because S_history_table_insert appends them itself, and a column may be named only
    // once in an INSERT.
    for (int16_t i = 0; i < count; ++i) {
        if ((cols[i].flags & 0x1) != 0 ||
            ZES_wstrcasecmp(cols[i].column, archive.from_date_name) == 0 ||
            ZES_wstrcasecmp(cols[i].column, archive.to_date_name) == 0 ||
            ZES_wstrcasecmp(cols[i].column, history.rowid_column) == 0)
            continue;
        // The pointers lead into the list, so the list has to outlive the insert that reads the
        // names.
        names.push_back(cols[i].column);
    }
    auto done = [&](int code) {
        db_free_reg_cols_list(conn, count, list);
        return code;
    };
    if (names.empty())
        return done(ZE_INVALID_POINTER);
    // 4. The new versions: the adds of the range not deleted again in the
    // same state within the range.
    const std::u16string a = adds, d = deletes, rid = archiving_reg->rowid_column,
                         s1 = subqueries[0].sql, s2 = subqueries[1].sql, s3 = subqueries[2].sql;
    // Starts with a space and FROM because the users of this text put it straight after a select
    // list. It holds the markers of s1, then of s2. Take row 7 added in state 12: if the deletes
    // table has row id 7 with ZEL_STATE_ID 12 and a DELETED_AT that s2 returns, the version was
    // gone again within the range and does not reach the history.
    const std::u16string from =
        u" FROM " + a + u" a, (" + s1 + u") SL WHERE a.ZEL_STATE_ID = SL.lineage_id AND  NOT " +
        u"EXISTS (SELECT * FROM (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM " + d + u", (" + s2 +
        u") SL2 WHERE DELETED_AT = SL2.lineage_id ) d WHERE a." + rid +
        u" = d.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = d.ZEL_STATE_ID)";
    // 5. The parameter triples.
    int64_t triples[3][3];
    for (int i = 0; i < 3; ++i) {
        triples[i][0] = subqueries[i].lineage_name;
        triples[i][1] = subqueries[i].state_id;
        triples[i][2] = subqueries[i].start_id;
    }
    // The XML documents of the new versions.
    if ((history.flags & DB_MV_REG_XML) != 0) {
        // Six values are enough here, as the clause contains the first two subqueries and not the
        // third.
        rc = db2arch::copyHistoryXmls(conn, *archiving_reg, history, from.c_str(),
                                      {triples[0][0], triples[0][1], triples[0][2], triples[1][0],
                                       triples[1][1], triples[1][2]});
        if (rc != 0)
            return done(rc);
    }
    // Their rasters.
    if ((history.flags & DB_MV_REG_RASTER) != 0) {
        // The flag true asks for the copy that skips rasters the history already holds.
        rc = db2arch::copyHistoryRasters(conn, *archiving_reg, history, from.c_str(),
                                         {triples[0][0], triples[0][1], triples[0][2],
                                          triples[1][0], triples[1][1], triples[1][2]},
                                         true);
        if (rc != 0)
            return done(rc);
    }
    // Closing the history rows.
    const std::u16string hist = archive.history_table, to = archive.to_date_name;
    // The row ids to close come from two sets. The first is the rows with a new version in the
    // range; the second is the rows deleted in the range without an add of the same row in the
    // deleting state. Row 7 deleted and added in state 15 is a change and left to the first set;
    // row 8 deleted in 15 with no add there is in the second. The history has to carry the
    // archiving table's row id column under the same name.
    const std::u16string close =
        u"UPDATE " + hist + u" SET " + to + u" = ? WHERE " + to + u" = ? AND " + rid +
        u" IN (SELECT " + rid + u" FROM " + a + u" a, (" + s1 +
        u") SL WHERE a.ZEL_STATE_ID = SL.lineage_id AND NOT EXISTS (SELECT * FROM (SELECT "
        u"ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM " +
        d + u" WHERE  DELETED_AT IN (" + s2 + u")) d WHERE a." + rid +
        u" = d.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = d.ZEL_STATE_ID) UNION ALL SELECT "
        u"ZEL_DELETES_ROW_ID FROM " +
        d + u", (" + s3 +
        u") SL2 WHERE DELETED_AT = SL2.lineage_id AND DELETED_AT NOT IN (SELECT a.ZEL_STATE_ID "
        u"FROM " +
        a + u" a WHERE a." + rid + u" = ZEL_DELETES_ROW_ID))";
    // Has to run before the insert. The new versions carry the same row ids and the open end date,
    // so afterwards this update would close them as well.
    rc = closeHistoryRows(conn, close, archive_time, triples);
    if (rc != 0)
        return done(rc);
    // The new versions.
    const int64_t values[DB_ARCHIVE_VALUE_COUNT] = {triples[0][0], triples[0][1], triples[0][2],
                                                    triples[1][0], triples[1][1], triples[1][2]};
    // Numbers the new versions with the history's own row ids and stamps them from archive_time to
    // the open end.
    rc = S_history_table_insert(conn, static_cast<int32_t>(names.size()), names.data(),
                                archive.from_date_name, archive.to_date_name, from.c_str(),
                                archiving_reg, &history, archive_time, values);
    if (rc != 0)
        return done(rc);
    // The id generators but the row ids.
    WCHAR hid[DB_NAME_OUT_UNITS], aid[DB_NAME_OUT_UNITS];
    db_make_id_table_name(history.id, history.database[0] ? history.database : nullptr,
                          history.owner, hid);
    db_make_id_table_name(archiving_reg->id,
                          archiving_reg->database[0] ? archiving_reg->database : nullptr,
                          archiving_reg->owner, aid);
    WCHAR sql[4 * DB_NAME_OUT_UNITS + 256];
    // The generator values of the archiving table replace those of the history for each id type
    // both tables have. Row ids are left out because the history draws its own, and the archiving
    // table's counters would make it hand out ids already in use. The IN test keeps types that the
    // archiving table lacks from being set to null.
    ZES_wsprintf(sql,
                 "UPDATE %U as h SET (base_id,num_ids,last_id) = (SELECT base_id,num_ids,last_id "
                 "FROM %U a WHERE h.id_type = a.id_type) WHERE h.id_type in (SELECT id_type FROM "
                 "%U) AND h.id_type <> %d",
                 hid, aid, aid, static_cast<int>(DB_ID_TYPE_ROW));
    // The history may have no other id types, so a statement that touches no row counts as
    // success.
    rc = db_execute_ddlsql(conn, sql, 1, 0);
    if (rc == 0 || rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS)
        return done(0);
    ZES_print_zelerr(conn->error_log, 1,
                     "DB_registered_table_archive_table: %d\nError populating history's I table.\n",
                     rc);
    return done(rc);
}
