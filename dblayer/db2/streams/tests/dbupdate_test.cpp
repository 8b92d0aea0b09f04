// Update streams and table deletes over plain tables on the test cluster:
// rows of a table of the engine's types updated by a where clause and by
// row id, NULLs and large objects among the values, compared with a twin
// table that PostgreSQL updates itself; rows deleted by where clause, by
// id lists of several statements and through delete streams, the rows left
// compared with a plain set; refusals.

#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2StreamEnv.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdelete_table.h"
#include "dbinsert.h"
#include "dbinstance_road.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using db2test::Db2TestDb;
using db2test::w;

namespace {

std::vector<std::string> dutPgRows(const std::string& sql) {
    return db2test::pgRowsOf(sql);
}

// An open instance with one stream.
struct DutEnv : db2test::Db2StreamEnv {
    DutEnv() : Db2StreamEnv("update") {}

    // A where-clause update's set-up and slots: 0 or the first failing code.
    int byWhere(const char* table, const std::vector<ZE_COLUMN_DEFW>& defs, const char* where,
                const ZE_REGINFO* reg = nullptr) {
        // The names own the text and ptrs points into it. The second loop starts only when names
        // is complete: a growing vector moves its strings, and short ones hold their characters
        // inside the object, so earlier pointers would dangle.
        std::vector<std::u16string> names;
        std::vector<WCHAR*> ptrs;
        for (const ZE_COLUMN_DEFW& d : defs)
            names.emplace_back(d.column_name);
        for (std::u16string& n : names)
            ptrs.push_back(&n[0]);
        // A null where stays a null clause, distinct from a blank one;
        // BlankWhereClauseUpdatesEveryRow tries both. Any other text is copied to writable memory,
        // which the parameter type asks for.
        WCHAR* clause = nullptr;
        if (where != nullptr)
            clause = ZES_wstrdup(w(where).c_str());
        int rc = DB_stream_init_update_table(s, reg, w(table).c_str(), SHORT(defs.size()),
                                             ptrs.data(), clause);
        // The slots build on the statement just set up, so they are made only if that worked, and
        // with the same column count. A refusal can come from either call.
        if (rc == 0)
            rc = DB_stream_init_update_buffer(s, SHORT(defs.size()), defs.data());
        return rc;
    }

    // A row update's set-up and slots.
    int byRow(const ZE_REGINFO& reg, int32_t row_id, const std::vector<ZE_COLUMN_DEFW>& defs) {
        // As in byWhere, the pointers are taken only after the last name is in place. The
        // definitions end with the row id column, whose value the execution expects last.
        std::vector<std::u16string> names;
        std::vector<WCHAR*> ptrs;
        for (const ZE_COLUMN_DEFW& d : defs)
            names.emplace_back(d.column_name);
        for (std::u16string& n : names)
            ptrs.push_back(&n[0]);
        int rc = DB_stream_init_set_row(s, &reg, row_id, SHORT(defs.size()), ptrs.data());
        if (rc == 0)
            rc = DB_stream_init_update_buffer(s, SHORT(defs.size()), defs.data());
        return rc;
    }
};

// Size matters for the text types; the others leave it at 0. The name may carry a table prefix, as
// dutSetCols shows.
ZE_COLUMN_DEFW dutCol(const char* name, LONG type, LONG size = 0) {
    ZE_COLUMN_DEFW d{};
    ZES_wstrcpy(d.column_name, w(name).c_str());
    d.zel_type = type;
    d.size = size;
    return d;
}

ZE_REGINFO dutReg(_DB_ConnectionRecord* conn, const char* table, LONG flags = 1) {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    r.id = 933;
    ZES_wstrcpy(r.database, conn->current_database);
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, w(table).c_str());
    // The default fits the tables of dutTables. Tests with another id column, or with none,
    // overwrite this field afterwards.
    ZES_wstrcpy(r.rowid_column, u"C_INT");
    r.flags = flags;
    return r;
}

// Twin tables of the engine's types, rows 1..10.
std::string dutTables(const std::string& name) {
    std::string sql;
    // Both tables get the same rows, so a later difference can come only from the updates. Row 3,
    // for example, has c_big 30, c_double 0.75, c_str 's3', c_ts 2020-01-04 and the single blob
    // byte 03.
    for (const std::string& t : {name, name + "_want"})
        sql += "DROP TABLE IF EXISTS zel." + t + "; CREATE TABLE zel." + t +
               " (c_int integer NOT NULL, c_small smallint, c_big bigint, c_double double "
               "precision, c_str varchar(12), c_nstr sysibm.vargraphic, c_ts timestamp, c_blob "
               "bytea, c_clob text, c_nclob text); ALTER TABLE zel." +
               t + " OWNER TO zel; INSERT INTO zel." + t +
               " SELECT i, i, i * 10, i / 4.0, 's' || i, 'n' || i, timestamp '2020-01-01' + i * "
               "interval '1 day', decode(lpad(to_hex(i), 2, '0'), 'hex'), 'c' || i, 'nc' || i "
               "FROM generate_series(1, 10) i; ";
    return sql;
}

std::vector<std::string> dutRows(const std::string& t) {
    // The blob and c_clob are compared by length and md5, which keeps a failure message readable
    // with values of 70000 characters. The ORDER BY is needed because PostgreSQL promises no row
    // order, least of all after updates.
    return dutPgRows("SELECT c_int, c_small, c_big, c_double, c_str, c_nstr, c_ts, "
                     "length(c_blob), md5(c_blob), length(c_clob), md5(c_clob), c_nclob FROM zel." +
                     t + " ORDER BY c_int");
}

std::vector<ZE_COLUMN_DEFW> dutSetCols() {
    // The order has to match the values array of the test that uses it. One name is qualified with
    // its table to show that this form is accepted, and c_int is left out because rows are found
    // and compared by it.
    return {dutCol("c_small", ZE_INT16_TYPE),      dutCol("c_big", ZE_INT64_TYPE),
            dutCol("c_double", ZE_FLOAT64_TYPE),   dutCol("ut_types.c_str", ZE_STRING_TYPE, 12),
            dutCol("c_nstr", ZE_NSTRING_TYPE, 10), dutCol("c_ts", ZE_DATE_TYPE),
            dutCol("c_blob", ZE_BLOB_TYPE),        dutCol("c_clob", ZE_CLOB_TYPE),
            dutCol("c_nclob", ZE_NCLOB_TYPE)};
}

TEST(DbUpdate, RowsByWhereClauseAndByRowIdEqualPostgresOwnUpdate) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(dutTables("ut_types")));
    {
        // The block bounds the life of the instance: it ends after the commit and before the twin
        // tables are compared and dropped.
        DutEnv e;
        ASSERT_EQ(e.open_rc, 0);
        // Rows 3..5 take every value, a text cut to its width and large
        // objects of 70000 bytes; a second execution sets them again.
        ASSERT_EQ(e.byWhere("zel.ut_types", dutSetCols(), "  WHERE c_int BETWEEN 3 AND 5"), 0)
            << db2test::narrow(e.s->xerr.err_msg1);
        int16_t c_small = -7;
        // Too large for 32 bits, so a value cut on its way would show in the comparison.
        int64_t c_big = 9000000000123LL;
        double c_double = 2.5;
        std::u16string str = u"a text longer than twelve", nstr = u"\u00e4\u00f6 x";
        struct tm ts {};
        // struct tm counts years from 1900 and months from 0, so 122 and 2 mean March 2022; the
        // twin table gets '2022-03-04 05:06:07'.
        ts.tm_year = 122, ts.tm_mon = 2, ts.tm_mday = 4, ts.tm_hour = 5, ts.tm_min = 6;
        ts.tm_sec = 7;
        // Both character large objects come from the server as UTF-16.
        std::string blob(70000, 'x');
        std::u16string clob(70000, u'y'), nclob(3, u'\u00df');
        // Lengths are in bytes. The blob has 70000, but the character objects hold two bytes per
        // UTF-16 unit: 140000 for clob and 6 for nclob.
        ZE_BLOB_INFO b{LONG(blob.size()), &blob[0]};
        ZE_BLOB_INFO c{LONG(clob.size() * 2), reinterpret_cast<CHAR*>(&clob[0])};
        ZE_BLOB_INFO n{LONG(nclob.size() * 2), reinterpret_cast<CHAR*>(&nclob[0])};
        // One pointer per column in the order of dutSetCols: numbers and the date by address,
        // texts by their first character, large objects through a ZE_BLOB_INFO.
        void* values[] = {&c_small, &c_big, &c_double, &str[0], &nstr[0], &ts, &b, &c, &n};
        std::vector<int16_t> ind(9, 0);
        ASSERT_EQ(DB_stream_execute_update_table(e.s, ind.data(), values, 0), 0)
            << db2test::narrow(e.s->xerr.err_msg1);
        // No new set-up in between: one set-up serves several executions, and the large objects
        // have to be sent in full each time.
        ASSERT_EQ(DB_stream_execute_update_table(e.s, ind.data(), values, 0), 0);
        // Row 9 becomes NULL everywhere but its id.
        ASSERT_EQ(e.byWhere("zel.ut_types", dutSetCols(), "c_int = 9"), 0);
        // An indicator of 1 means NULL, and the value behind it is ignored; the same values array
        // can therefore be passed again.
        std::vector<int16_t> nulls(9, 1);
        ASSERT_EQ(DB_stream_execute_update_table(e.s, nulls.data(), values, 0), 0);
        // No row selected.
        ASSERT_EQ(e.byWhere("zel.ut_types", dutSetCols(), "c_int > 100"), 0);
        // Matching no row is reported by a code of its own and not by 0, so callers can tell it
        // from a successful update.
        EXPECT_EQ(DB_stream_execute_update_table(e.s, ind.data(), values, 0), DB_NO_ROWS_UPDATED);
        // Rows by id, the id the last value whatever its column is called;
        // an id that no row has, and a NULL id, update nothing.
        const ZE_REGINFO reg = dutReg(e.conn, "UT_TYPES");
        ASSERT_EQ(e.byRow(reg, -1,
                          {dutCol("c_str", ZE_STRING_TYPE, 12), dutCol("c_blob", ZE_BLOB_TYPE),
                           dutCol("objectid", ZE_INT32_TYPE)}),
                  0);
        // Row 1 takes a text and a blob, row 2 a text and a NULL blob. No row has the id 77, and 0
        // stands for the case where the id itself is NULL.
        for (int32_t id : {1, 2, 77, 0}) {
            std::u16string label = w("row " + std::to_string(id));
            // Id 1 gives 1000 bytes of 'b', which is what the twin table is set to; row 2's bytes
            // are made but not stored, because its indicator says NULL.
            std::string bytes(size_t(id) * 1000, char('a' + id));
            ZE_BLOB_INFO lob{LONG(bytes.size()), &bytes[0]};
            void* row[] = {&label[0], &lob, &id};
            const int16_t row_ind[] = {0, int16_t(id == 2 ? 1 : 0), int16_t(id == 0 ? 1 : 0)};
            EXPECT_EQ(DB_stream_execute_update_row(e.s, row_ind, row, 1, u"C_INT", 0),
                      id == 77 || id == 0 ? DB_NO_ROWS_UPDATED : 0)
                << id;
        }
        // The comparison reads through another connection, and PostgreSQL shows it committed rows
        // only.
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
    }
    // The same changes written as plain SQL. 'a text longe' is the first 12 characters of the
    // longer text, the width of c_str.
    ASSERT_TRUE(Db2TestDb::get().exec(
        "UPDATE zel.ut_types_want SET c_small = -7, c_big = 9000000000123, c_double = 2.5, "
        "c_str = 'a text longe', c_nstr = U&'\\00e4\\00f6 x', c_ts = '2022-03-04 05:06:07', "
        "c_blob = convert_to(repeat('x', 70000), 'UTF8'), c_clob = repeat('y', 70000), "
        "c_nclob = repeat(U&'\\00df', 3) WHERE c_int BETWEEN 3 AND 5; "
        "UPDATE zel.ut_types_want SET c_small = NULL, c_big = NULL, c_double = NULL, c_str = "
        "NULL, c_nstr = NULL, c_ts = NULL, c_blob = NULL, c_clob = NULL, c_nclob = NULL WHERE "
        "c_int = 9; "
        "UPDATE zel.ut_types_want SET c_str = 'row 1', c_blob = convert_to(repeat('b', 1000), "
        "'UTF8') WHERE c_int = 1; "
        "UPDATE zel.ut_types_want SET c_str = 'row 2', c_blob = NULL WHERE c_int = 2"));
    EXPECT_EQ(dutRows("ut_types"), dutRows("ut_types_want"));
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.ut_types; DROP TABLE IF EXISTS "
                          "zel.ut_types_want");
}

TEST(DbUpdate, BlankWhereClauseUpdatesEveryRow) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(dutTables("ut_all")));
    {
        DutEnv e;
        ASSERT_EQ(e.open_rc, 0);
        // The cast gives the list one element type, without which it could not be deduced. The
        // three forms are no clause, blanks only, and the word where with nothing after it.
        for (const char* where : {static_cast<const char*>(nullptr), "   ", " where  "}) {
            ASSERT_EQ(e.byWhere("zel.ut_all", {dutCol("c_str", ZE_STRING_TYPE, 12)}, where), 0);
            std::u16string v = u"every";
            void* values[] = {&v[0]};
            const int16_t ind[] = {0};
            // All passes write the same text, so the final count cannot tell them apart; the 0
            // here, in place of DB_NO_ROWS_UPDATED, shows that each one found rows.
            EXPECT_EQ(DB_stream_execute_update_table(e.s, ind, values, 0), 0);
        }
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
    }
    EXPECT_EQ(dutPgRows("SELECT count(*) FROM zel.ut_all WHERE c_str = 'every'"),
              std::vector<std::string>{"10"});
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.ut_all; DROP TABLE IF EXISTS zel.ut_all_want");
}

TEST(DbUpdate, RefusalsLeaveTheTableAsItWas) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(dutTables("ut_ref")));
    // Taken before the instance opens; after all refusals the table has to give exactly these rows
    // again.
    const std::vector<std::string> before = dutRows("ut_ref");
    {
        DutEnv e;
        ASSERT_EQ(e.open_rc, 0);
        const ZE_COLUMN_DEFW str = dutCol("c_str", ZE_STRING_TYPE, 12);
        struct Case {
            const char* table;
            std::vector<ZE_COLUMN_DEFW> cols;
            const char* where;
            int rc; // of the set-up, or of the execution when the set-up gives 0
        };
        // Types that cannot be set come first, with a separate code for XML, then names and
        // clauses that are not plain ones, then objects that do not exist. The clause "c_int = 1)
        // OR (1 = 1" is refused although it has as many opening as closing parentheses, since it
        // closes one before opening any.
        const Case cases[] = {
            {"zel.ut_ref", {dutCol("c_str", 0)}, nullptr, DB_INSERT_BAD_TYPE},
            {"zel.ut_ref", {dutCol("c_str", 16)}, nullptr, DB_INSERT_BAD_TYPE},
            {"zel.ut_ref", {dutCol("c_str", ZE_SHAPE_TYPE)}, nullptr, DB_INSERT_BAD_TYPE},
            {"zel.ut_ref", {dutCol("c_str", ZE_RASTER_TYPE)}, nullptr, DB_INSERT_BAD_TYPE},
            {"zel.ut_ref", {dutCol("c_str", ZE_XML_TYPE)}, nullptr, DB_XML_COLUMN_NOT_FOUND},
            {"zel.ut_ref; DROP TABLE x", {str}, nullptr, DB_INSERT_NAME_SYNTAX},
            {"zel.ut_ref",
             {dutCol("c_str = 'x' --", ZE_STRING_TYPE, 12)},
             nullptr,
             DB_INSERT_NAME_SYNTAX},
            {"zel.ut_ref", {str}, "1 = 1; DROP TABLE zel.ut_ref", DB_INSERT_NAME_SYNTAX},
            {"zel.ut_ref", {str}, "c_int = 1) OR (1 = 1", DB_INSERT_NAME_SYNTAX},
            {"zel.ut_no_such_table", {str}, nullptr, ZE_TABLE_NOEXIST},
            {"zel.ut_ref", {dutCol("no_such_col", ZE_STRING_TYPE, 12)}, nullptr, ZE_ATTR_NOEXIST},
        };
        std::u16string v = u"changed";
        void* values[] = {&v[0]};
        const int16_t ind[] = {0};
        for (const Case& c : cases) {
            // The execution runs only if the set-up accepted the case, so the expected code may
            // come from either stage, and the table does not fix which.
            int rc = e.byWhere(c.table, c.cols, c.where);
            if (rc == 0)
                rc = DB_stream_execute_update_table(e.s, ind, values, 0);
            EXPECT_EQ(rc, c.rc) << c.table << " " << (c.where ? c.where : "");
            // After a failed statement PostgreSQL refuses further ones until the transaction is
            // rolled back; without this, one case would spoil the code of the next.
            ASSERT_EQ(db_transaction_rollback(e.conn), 0);
        }
        // A table with XML columns is set up here, and a layer's table
        // without a layers catalogue is updated as a table (tables with a
        // raster column are updated through the client's tests).
        for (LONG flags : {5, 0x2001}) {
            const int want = 0;
            // Only the set-up is tried with these registrations. Nothing is executed, so the table
            // keeps its rows.
            const ZE_REGINFO reg = dutReg(e.conn, "UT_REF", flags);
            EXPECT_EQ(e.byWhere("zel.ut_ref", {str}, nullptr, &reg), want);
            EXPECT_EQ(e.byRow(reg, -1, {str, dutCol("c_int", ZE_INT32_TYPE)}), want);
        }
        ZE_REGINFO none = dutReg(e.conn, "UT_REF");
        // Without the name of a row id column there is nothing to find a row by; the delete by ids
        // gives the same -186.
        none.rowid_column[0] = 0;
        EXPECT_EQ(e.byRow(none, -1, {str, dutCol("c_int", ZE_INT32_TYPE)}), -186);
        // A log descriptor while the log system is not started (-44):
        // refused before any row is touched.
        ASSERT_EQ(e.byWhere("zel.ut_ref", {str}, nullptr), 0);
        EXPECT_EQ(DB_stream_execute_update_table(e.s, ind, values, 3), -44);
    }
    // Also shows that the update with a log descriptor stopped early: otherwise 'changed' would
    // stand in c_str.
    EXPECT_EQ(dutRows("ut_ref"), before);
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.ut_ref; DROP TABLE IF EXISTS zel.ut_ref_want");
}

std::vector<std::string> dutLeft(const std::set<int>& ids) {
    std::vector<std::string> rows;
    // A std::set iterates in ascending numeric order, which matches the ORDER BY n of the query it
    // is compared with.
    for (int id : ids)
        rows.push_back(std::to_string(id));
    return rows;
}

TEST(DbTableDelete, ByWhereClauseIdListsAndStreamsLeaveThePlainSet) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DROP TABLE IF EXISTS zel.ut_del; CREATE TABLE zel.ut_del (n integer NOT NULL); ALTER "
        "TABLE zel.ut_del OWNER TO zel; INSERT INTO zel.ut_del SELECT generate_series(1, 400)"));
    // A model of the table: each delete that should succeed is repeated on this set, and the rows
    // are compared with it at the end.
    std::set<int> left;
    for (int i = 1; i <= 400; ++i)
        left.insert(i);
    {
        DutEnv e;
        ASSERT_EQ(e.open_rc, 0);
        // The clause may begin with blanks and the word WHERE, or go without them as in the call
        // further down.
        EXPECT_EQ(DB_stream_delete_where(e.s, u"zel.ut_del", u"  WHERE n <= 10"), 0);
        for (int i = 1; i <= 10; ++i)
            left.erase(i);
        EXPECT_EQ(DB_stream_delete_where(e.s, u"zel.ut_del", u"n > 1000"), DB_NO_ROWS_DELETED);
        // 301 ids in three statements, one of them deleted before.
        ZE_REGINFO reg = dutReg(e.conn, "UT_DEL");
        // dutReg names C_INT, which this table does not have; its only column is n.
        ZES_wstrcpy(reg.rowid_column, u"N");
        // Id 5 went with the first delete, and 12 to 311 are 300 more. Id 11 is in neither delete,
        // so it has to survive.
        std::vector<int32_t> ids = {5};
        for (int32_t i = 12; i <= 311; ++i)
            ids.push_back(i);
        // One id without a row does not spoil the result: 0 is returned as long as some row was
        // deleted.
        EXPECT_EQ(DB_stream_delete_by_ids(e.s, &reg, ids.data(), int32_t(ids.size())), 0);
        for (int32_t id : ids)
            left.erase(id);
        std::vector<int32_t> none;
        for (int32_t i = 1000; i <= 1200; ++i)
            none.push_back(i);
        // Here none of the 201 ids exists, so no statement deletes anything and the call says so.
        EXPECT_EQ(DB_stream_delete_by_ids(e.s, &reg, none.data(), int32_t(none.size())),
                  DB_NO_ROWS_DELETED);
        // An empty list is a success, unlike a list without matches, and the id pointer may then
        // be null.
        EXPECT_EQ(DB_stream_delete_by_ids(e.s, &reg, nullptr, 0), 0);
        // A delete stream run twice: the second finds nothing left.
        ASSERT_EQ(
            DB_stream_init_delete_table(e.s, u"zel.ut_del", u"where mod(n, 2) = 0 AND n < 340"), 0);
        EXPECT_EQ(DB_stream_execute_delete_table(e.s, nullptr), 0);
        EXPECT_EQ(DB_stream_execute_delete_table(e.s, nullptr), DB_NO_ROWS_DELETED);
        // The smaller even numbers are gone already, so the stream removes just the 14 from 312 to
        // 338.
        for (int i = 312; i < 340; i += 2)
            left.erase(i);
        // Refusals delete nothing.
        ZE_REGINFO no_id = reg;
        no_id.rowid_column[0] = 0;
        EXPECT_EQ(DB_stream_delete_by_ids(e.s, &no_id, ids.data(), 1), -186);
        EXPECT_EQ(DB_stream_delete_where(e.s, u"zel.ut_del", u"1 = 1; DROP TABLE zel.ut_del"),
                  DB_INSERT_NAME_SYNTAX);
        EXPECT_EQ(DB_stream_delete_where(e.s, u"zel.ut_del WHERE 1 = 1 --", nullptr),
                  DB_INSERT_NAME_SYNTAX);
        EXPECT_EQ(DB_stream_init_delete_table(e.s, u"zel.ut_del", u"n = 1) OR (1 = 1"),
                  DB_INSERT_NAME_SYNTAX);
        // The set-up does not look for the table; that it is missing comes out only when the
        // stream is executed.
        ASSERT_EQ(DB_stream_init_delete_table(e.s, u"zel.ut_no_such_table", nullptr), 0);
        EXPECT_EQ(DB_stream_execute_delete_table(e.s, nullptr), ZE_TABLE_NOEXIST);
        // The deletes made earlier have to outlast the failed statement just above. Left are 11,
        // the odd numbers from 313 to 339 and 340 to 400, which makes 76 rows.
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
        EXPECT_EQ(dutPgRows("SELECT n FROM zel.ut_del ORDER BY n"), dutLeft(left));
        // No clause: every row.
        EXPECT_EQ(DB_stream_delete_where(e.s, u"zel.ut_del", u"   "), 0);
        // The blank clause before has emptied the table, so the null clause, which also selects
        // every row, finds none.
        EXPECT_EQ(DB_stream_delete_where(e.s, u"zel.ut_del", nullptr), DB_NO_ROWS_DELETED);
        ASSERT_EQ(db_transaction_commit(e.conn), 0);
    }
    EXPECT_EQ(dutPgRows("SELECT count(*) FROM zel.ut_del"), std::vector<std::string>{"0"});
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.ut_del");
}

} // namespace
