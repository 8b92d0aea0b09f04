// Insert streams and row deletes over plain tables on the test cluster: a
// table of the engine's types filled row by row and through the buffered
// mode, with NULLs, texts cut to their width and large values, every row
// compared with PostgreSQL's own answer; row ids of a registered table drawn
// from its generator by two connections; rows deleted by id; refusals.

#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2StreamEnv.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdelete.h"
#include "dbinsert.h"
#include "dbinstance_road.h"
#include "dbname.h"
#include "dbs_generator.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using db2test::Db2TestDb;
using db2test::w;

namespace {

std::vector<std::string> ditPgRows(const std::string& sql) {
    return db2test::pgRowsOf(sql);
}

// An open instance with one stream.
struct DitEnv : db2test::Db2StreamEnv {
    DitEnv() : Db2StreamEnv("insert") {}

    // Set-up and slots of an insert: 0 or the first failing code.
    int start(const char* table, const std::vector<ZE_COLUMN_DEFW>& defs, int buffered,
              const ZE_REGINFO* reg = nullptr) {
        // The set-up takes pointers to writable names, so the column names are copied here; names
        // owns the text and ptrs only points into it.
        std::vector<std::u16string> names;
        std::vector<WCHAR*> ptrs;
        for (const ZE_COLUMN_DEFW& d : defs)
            names.emplace_back(d.column_name);
        // A second loop on purpose: growing the vector can move its strings, and a short string
        // keeps its text inside itself, so pointers are taken only once names is complete.
        for (std::u16string& n : names)
            ptrs.push_back(&n[0]);
        int rc = DB_stream_init_insert_table(s, w(table).c_str(), reg, 0, SHORT(defs.size()),
                                             ptrs.data(), nullptr);
        // The slots are built on the set-up's columns, so they are tried only after it succeeded;
        // a refused set-up returns its own code.
        if (rc == 0)
            rc = DB_stream_init_array_insert(s, SHORT(defs.size()), defs.data(), buffered);
        return rc;
    }
};

// The definition starts out zeroed, so the fields not named here are 0. A size of 0 is what the
// fixed-size types and large objects pass.
ZE_COLUMN_DEFW ditCol(const char* name, LONG type, LONG size = 0) {
    ZE_COLUMN_DEFW d{};
    ZES_wstrcpy(d.column_name, w(name).c_str());
    d.zel_type = type;
    d.size = size;
    return d;
}

// The table of every engine type a plain table takes.
const char* kDitTable =
    "DROP TABLE IF EXISTS zel.it_all; "
    "CREATE TABLE zel.it_all (c_int integer NOT NULL, c_small smallint, c_big bigint, "
    "c_real real, c_double double precision, c_str varchar(12), c_nstr sysibm.vargraphic, "
    "c_uuid varchar(38), c_ts timestamp, c_blob bytea, c_clob text, c_nclob text); "
    "ALTER TABLE zel.it_all OWNER TO zel";

// The order is that of the values array in ditFill and has to stay so, since values are matched to
// columns by position. The blob column is named with its table in front, so a qualified name goes
// through the set-up as well.
std::vector<ZE_COLUMN_DEFW> ditAllCols() {
    return {ditCol("c_int", ZE_INT32_TYPE),        ditCol("c_small", ZE_INT16_TYPE),
            ditCol("c_big", ZE_INT64_TYPE),        ditCol("c_real", ZE_FLOAT32_TYPE),
            ditCol("c_double", ZE_FLOAT64_TYPE),   ditCol("c_str", ZE_STRING_TYPE, 12),
            ditCol("c_nstr", ZE_NSTRING_TYPE, 10), ditCol("c_uuid", ZE_UUID_TYPE, 38),
            ditCol("c_ts", ZE_DATE_TYPE),          ditCol("it_all.c_blob", ZE_BLOB_TYPE),
            ditCol("c_clob", ZE_CLOB_TYPE),        ditCol("c_nclob", ZE_NCLOB_TYPE)};
}

// Inserts rows first..last through the stream; every fourth row is NULL
// but for its id; row 3 carries texts longer than their columns and large
// objects of 70000 bytes.
void ditFill(DitEnv& e, int first, int last) {
    for (int i = first; i <= last; ++i) {
        // NULL rows are multiples of four and big rows end in 3. A number ending in 3 is odd, so
        // no row is both. Rows 1 to 13 give NULLs at 4, 8 and 12 and big rows at 3 and 13.
        const bool nulls = i % 4 == 0;
        const bool big = i % 10 == 3;
        int32_t c_int = i;
        // Runs through negative values, zero at row 30 and positive ones, for example -29 at row 1
        // and 3 at row 33.
        int16_t c_small = int16_t(i - 30);
        // Already at row 1 the value is beyond a signed 32-bit integer, so a cut to 32 bits would
        // show in the comparison.
        int64_t c_big = int64_t(i) * 3000000019LL;
        // Halves and eighths are exact in binary. Row 1 holds 0.5 and 1250000000.125, which the
        // query scales by 10 and by 8 to the whole numbers 5 and 10000000001.
        float c_real = float(i) * 0.5f;
        double c_double = i * 1.25e9 + 0.125;
        std::u16string str = w(big ? "a text longer than twelve" : "s" + std::to_string(i));
        // The two letters outside ASCII show whether the text survives its conversion from UTF-16.
        std::u16string nstr = u"\u00e4\u00f6 " + w(std::to_string(i));
        std::u16string uuid = w("{" + std::to_string(i) + "-ABCD}");
        struct tm ts {};
        // The year counts from 1900 and the month from 0. Row 13 becomes 2021-02-14 13:07:59; the
        // day stays between 1 and 28, so it exists in every month.
        ts.tm_year = 121, ts.tm_mon = i % 12, ts.tm_mday = 1 + i % 28, ts.tm_hour = i % 24;
        ts.tm_min = 7, ts.tm_sec = 59;
        // Every byte of the blob is the row number, so the query can rebuild the expected content
        // from c_int alone. The clob does the same with a letter: row 13 repeats 'n'.
        std::string blob(big ? 70000 : size_t(i), char(i));
        // Both character large objects come from the server as UTF-16.
        std::u16string clob(big ? 70000 : size_t(i), char16_t(u'a' + i % 26));
        // Half as many units as in the big clob, because 35000 UTF-16 units are already 70000
        // bytes.
        std::u16string nclob(big ? 35000 : size_t(i), u'\u00df');
        // The lengths are in bytes, hence the doubling for the two UTF-16 texts below.
        ZE_BLOB_INFO b{LONG(blob.size()), &blob[0]};
        ZE_BLOB_INFO c{LONG(clob.size() * 2), reinterpret_cast<CHAR*>(&clob[0])};
        ZE_BLOB_INFO n{LONG(nclob.size() * 2), reinterpret_cast<CHAR*>(&nclob[0])};
        // These pointers lead to variables that end with this pass of the loop, while the flush
        // comes after it. In buffered mode the rows come out right only if the stream has taken
        // the values over by the time the call returns.
        void* values[] = {&c_int,   &c_small, &c_big, &c_real, &c_double, &str[0],
                          &nstr[0], &uuid[0], &ts,    &b,      &c,        &n};
        // Indicator 1 marks a NULL and 2 a value. The id column is NOT NULL and is also what the
        // rows are ordered by, so its indicator is put back to 2.
        std::vector<int16_t> ind(12, nulls ? 1 : 2);
        ind[0] = 2;
        // A failed ASSERT leaves only this function, which is why it returns void; the calling
        // test goes on and then fails on its comparison.
        ASSERT_EQ(DB_stream_execute_insert_table(e.s, ind.data(), values, 1, 0), 0) << i;
    }
    // Writes out what the buffered mode still holds. It is called for the row-by-row mode too,
    // where it must also return 0.
    ASSERT_EQ(DB_stream_flush_buffered_inserts(e.s), 0);
}

// What PostgreSQL must answer for rows first..last.
std::vector<std::string> ditExpected(int first, int last) {
    std::vector<std::string> rows;
    for (int i = first; i <= last; ++i) {
        if (i % 4 == 0) {
            std::string r = std::to_string(i);
            // The query returns 15 fields, and 14 of them follow the id. The comparisons of the
            // large objects are among them, because comparing NULL with a text gives NULL and not
            // false.
            for (int k = 0; k < 14; ++k)
                r += "|<null>";
            rows.push_back(r);
            continue;
        }
        const bool big = i % 10 == 3;
        char ts[32];
        std::snprintf(ts, sizeof ts, "2021-%02d-%02d %02d:07:59", i % 12 + 1, 1 + i % 28, i % 24);
        const size_t n = big ? 70000 : size_t(i);
        // Fields in the order of the query in ditActual, with the numbers in their scaled form. A
        // big row's text is cut to the column's 12 characters, "a text longe", and the lengths of
        // the character objects count characters, not bytes.
        rows.push_back(std::to_string(i) + "|" + std::to_string(i - 30) + "|" +
                       std::to_string(int64_t(i) * 3000000019LL) + "|" + std::to_string(i * 5) +
                       "|" + std::to_string(int64_t(i) * 10000000000LL + 1) + "|" +
                       (big ? "a text longe" : "s" + std::to_string(i)) + "|\u00e4\u00f6 " +
                       std::to_string(i) + "|{" + std::to_string(i) + "-ABCD}|" + ts + "|" +
                       std::to_string(n) + "|t|" + std::to_string(n) + "|t|" +
                       std::to_string(big ? 35000 : i) + "|t");
    }
    return rows;
}

// PostgreSQL's answer for the table's rows in the expected's form.
std::vector<std::string> ditActual() {
    // Scaling the floating-point columns to integers keeps the comparison free of how they are
    // printed. The large objects are checked on the server, so only a length and a "t" come back:
    // for row 3 the blob must equal the byte 03 repeated 70000 times. The order by id matters,
    // since the two vectors are compared element by element.
    return ditPgRows(
        "SELECT c_int, c_small, c_big, (c_real * 10)::int, (c_double * 8)::bigint, "
        "c_str, c_nstr, c_uuid, c_ts, length(c_blob), "
        "c_blob = decode(repeat(lpad(to_hex(c_int % 256), 2, '0'), length(c_blob)), 'hex'), "
        "length(c_clob), c_clob = repeat(chr(97 + c_int % 26), length(c_clob)), "
        "length(c_nclob) , c_nclob = repeat(U&'\\00df', length(c_nclob)) "
        "FROM zel.it_all ORDER BY c_int");
}

TEST(DbInsert, TypesRowByRowAndBufferedEqualWhatWasSent) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(kDitTable));
    // Both modes write into the same table under separate ids, 1 to 13 row by row and 21 to 33
    // buffered. Each range contains NULL rows and two big ones, so both modes meet the same cases.
    for (int buffered : {0, 1}) {
        // A new environment for each mode; it ends with the pass, so the table is read only after
        // both streams are gone.
        DitEnv e;
        ASSERT_EQ(e.open_rc, 0);
        ASSERT_EQ(e.start("zel.it_all", ditAllCols(), buffered), 0)
            << db2test::narrow(e.s->xerr.err_msg1) << db2test::narrow(e.s->xerr.err_msg2);
        // A second slot set-up changes nothing.
        ASSERT_EQ(DB_stream_init_array_insert(e.s, 12, ditAllCols().data(), buffered), 0);
        ditFill(e, buffered ? 21 : 1, buffered ? 33 : 13);
    }
    // The buffered rows follow the others in id order, as the query returns them.
    std::vector<std::string> want = ditExpected(1, 13), more = ditExpected(21, 33);
    want.insert(want.end(), more.begin(), more.end());
    EXPECT_EQ(ditActual(), want);
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.it_all");
}

// A registered table with its generator I932 (row ids from 1).
const char* kDitRegistered =
    "DROP TABLE IF EXISTS zel.it_reg; DROP TABLE IF EXISTS zel.I932; "
    "CREATE TABLE zel.it_reg (objectid integer NOT NULL UNIQUE, label varchar(20)); "
    "ALTER TABLE zel.it_reg OWNER TO zel; "
    "CREATE TABLE zel.I932 (id_type INTEGER NOT NULL, base_id INTEGER NOT NULL, num_ids "
    "INTEGER NOT NULL, last_id INTEGER, CONSTRAINT I932_pk PRIMARY KEY (id_type, num_ids, "
    "base_id)); ALTER TABLE zel.I932 OWNER TO zel; INSERT INTO zel.I932 VALUES (2, 1, -1, 1)";

// The id ties the registration to its side tables: 932 gives zel.I932 for the generator and
// zel.A932 for the adds table. The default flags describe a plain registered table; the tests add
// further bits for the other kinds.
ZE_REGINFO ditReg(_DB_ConnectionRecord* conn, LONG flags = 1) {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    r.id = 932;
    ZES_wstrcpy(r.database, conn->current_database);
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, u"IT_REG");
    ZES_wstrcpy(r.rowid_column, u"OBJECTID");
    r.flags = flags;
    return r;
}

// Two connections draw row ids in turn from one generator and insert under them. The set ids
// mirrors the table: it takes each inserted id, loses each deleted one, and at the end must match
// the table row for row.
TEST(DbInsert, RegisteredRowIdsFromTheGeneratorAreUniqueAndRowsDeleteById) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(kDitRegistered));
    std::set<int> ids;
    {
        DitEnv a, b;
        ASSERT_EQ(a.open_rc, 0);
        ASSERT_EQ(b.open_rc, 0);
        const std::vector<ZE_COLUMN_DEFW> cols = {ditCol("objectid", ZE_INT32_TYPE),
                                                  ditCol("label", ZE_STRING_TYPE, 20)};
        for (DitEnv* e : {&a, &b}) {
            // Made per connection because the registration carries the name of that connection's
            // database.
            const ZE_REGINFO reg = ditReg(e->conn);
            ASSERT_EQ(e->start("zel.it_reg", cols, 1, &reg), 0);
        }
        WCHAR gen[DB_NAME_OUT_UNITS] = {0};
        db_make_id_table_name(932, a.conn->current_database, u"ZEL", gen);
        // The connections alternate, so a range handed out twice would show at once, either as an
        // id already in the set or as a breach of the UNIQUE column.
        for (int round = 0; round < 4; ++round)
            for (DitEnv* e : {&a, &b}) {
                DBS_GeneratorRange r{e->conn, DB_ID_TYPE_ROW, gen, 5, 0, 0};
                ASSERT_EQ(DBS_generator_get_range(&r), 0);
                // The loop runs over the ids obtained, which is the count the generator reports,
                // and not over the 5 asked for.
                for (int32_t id = r.first; id < r.first + r.obtained; ++id) {
                    std::u16string label = w("row " + std::to_string(id));
                    void* values[] = {&id, &label[0]};
                    const int16_t ind[] = {2, 2};
                    ASSERT_EQ(DB_stream_execute_insert_table(e->s, ind, values, 1, 0), 0) << id;
                    // The second member is false when the id was already in the set, that is, when
                    // the generator repeated itself.
                    EXPECT_TRUE(ids.insert(id).second) << id;
                }
            }
        // Both streams are buffered, so their rows must be written out before the deletes can look
        // for them.
        for (DitEnv* e : {&a, &b})
            ASSERT_EQ(DB_stream_flush_buffered_inserts(e->s), 0);
        // Deletes by id: a row of each connection's, then an id no row has.
        const ZE_REGINFO reg = ditReg(a.conn);
        const int first = *ids.begin(), last = *ids.rbegin();
        EXPECT_EQ(DB_stream_delete_row(a.s, &reg, first), 0);
        EXPECT_EQ(DB_stream_delete_row(a.s, &reg, last), 0);
        // The first delete is not committed yet, but its own transaction already sees the row
        // gone.
        EXPECT_EQ(DB_stream_delete_row(a.s, &reg, first), DB_DELETE_ROW_NOT_FOUND);
        EXPECT_EQ(DB_stream_delete_row(a.s, &reg, 999999), DB_DELETE_ROW_NOT_FOUND);
        ASSERT_EQ(db_transaction_commit(a.conn), 0);
        // The set follows the two deletes that succeeded; the refused calls below leave it alone,
        // so the final comparison also shows that they removed no row.
        ids.erase(first);
        ids.erase(last);
        // Without a row-id column the DELETE has nothing to compare the id with, so the call is
        // refused.
        ZE_REGINFO none = reg;
        none.rowid_column[0] = 0;
        EXPECT_EQ(DB_stream_delete_row(a.s, &none, 3), DB_INSERT_NO_ROWID_COL);
        // A registration that names a raster column the instance does not
        // know: the lookup's failure, the row kept.
        ZE_REGINFO raster = reg;
        raster.flags |= 0x40;
        // Aims at a row that exists, so a delete that went ahead regardless would be missed in the
        // final comparison. Only failure is demanded, not a particular code.
        EXPECT_NE(DB_stream_delete_row(a.s, &raster, *std::next(ids.begin())), 0);
        ZE_REGINFO bad = reg;
        // As part of a DELETE this text would be a condition of its own and match every row. It
        // has to be refused as a name before it gets into a statement.
        ZES_wstrcpy(bad.rowid_column, u"OBJECTID = OBJECTID OR 1");
        EXPECT_EQ(DB_stream_delete_row(a.s, &bad, 3), DB_INSERT_NAME_SYNTAX);
    }
    std::vector<std::string> want;
    // A std::set runs in ascending order, which is the order the query asks for.
    for (int id : ids)
        want.push_back(std::to_string(id) + "|row " + std::to_string(id));
    EXPECT_EQ(ditPgRows("SELECT objectid, label FROM zel.it_reg ORDER BY objectid"), want);
    // Four rounds of two connections with 5 ids each make 40 rows, less the two deleted. The count
    // holds only if the generator gave the full 5 every time.
    EXPECT_EQ(ids.size(), 38u);
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.it_reg; DROP TABLE IF EXISTS zel.I932");
}

// First set-ups that must fail with their own code, then rows that the server itself turns down.
// One stream serves them all, so a refusal must also leave it fit for the next set-up.
TEST(DbInsert, RefusalsLeaveTheTableAsItWas) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DROP TABLE IF EXISTS zel.it_ref; CREATE TABLE zel.it_ref (n integer NOT NULL UNIQUE, "
        "label varchar(8)); ALTER TABLE zel.it_ref OWNER TO zel"));
    DitEnv e;
    ASSERT_EQ(e.open_rc, 0);
    const ZE_COLUMN_DEFW n = ditCol("n", ZE_INT32_TYPE), label = ditCol("label", ZE_STRING_TYPE, 8);
    struct Case {
        const char* table;
        std::vector<ZE_COLUMN_DEFW> cols;
        int rc;
    };
    ZE_COLUMN_DEFW missing = ditCol("no_such_col", ZE_INT32_TYPE);
    ZE_COLUMN_DEFW type0 = ditCol("label", 0), type16 = ditCol("label", 16);
    // The quoted name would close the column list and turn the rest of the statement into a
    // comment. The shape type is refused because no layer registration comes with it.
    ZE_COLUMN_DEFW shape = ditCol("label", ZE_SHAPE_TYPE), quoted = ditCol("n) --", ZE_INT32_TYPE);
    // The largest signed 32-bit width: a slot of that size, with room for a terminator, no longer
    // fits 32-bit arithmetic, so it is expected to be refused as a bad type.
    ZE_COLUMN_DEFW huge = ditCol("label", ZE_STRING_TYPE, 0x7fffffff);
    const Case cases[] = {
        {"zel.it_no_such_table", {n}, ZE_TABLE_NOEXIST},
        {"zel.it_ref", {n, missing}, ZE_ATTR_NOEXIST},
        {"zel.it_ref", {n, type0}, DB_INSERT_BAD_TYPE},
        {"zel.it_ref", {n, type16}, DB_INSERT_BAD_TYPE},
        {"zel.it_ref", {n, shape}, DB_INSERT_BAD_TYPE},
        {"zel.it_ref; DROP TABLE x", {n}, DB_INSERT_NAME_SYNTAX},
        {"zel.it_ref", {quoted}, DB_INSERT_NAME_SYNTAX},
        {"zel.it_ref", {n, huge}, DB_INSERT_BAD_TYPE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.start(c.table, c.cols, 0), c.rc) << c.table;
    // A layer's table without a layers catalogue is written as a table.
    ZE_REGINFO layer = ditReg(e.conn, 5);
    EXPECT_EQ(e.start("zel.it_ref", {n, label}, 0, &layer), 0);
    // A value the column cannot take, and a duplicate key, fail the row only.
    ZE_COLUMN_DEFW as_text = ditCol("n", ZE_STRING_TYPE, 8);
    // The text type for an integer column passes the set-up, since the mismatch only shows when
    // the server gets the value "seven".
    ASSERT_EQ(e.start("zel.it_ref", {as_text, label}, 0), 0);
    std::u16string word = u"seven", l = u"x";
    void* bad[] = {&word[0], &l[0]};
    const int16_t ind[] = {2, 2};
    EXPECT_EQ(DB_stream_execute_insert_table(e.s, ind, bad, 0, 0), DB_CLI_ERR_DBMS);
    // The diagnostic must be on the connection as well as in the return code.
    EXPECT_NE(e.conn->xerr.err_msg1[0], 0);
    // PostgreSQL accepts no further statement in a transaction that has failed, so it is rolled
    // back before the stream is used again.
    ASSERT_EQ(db_transaction_rollback(e.conn), 0);
    ASSERT_EQ(e.start("zel.it_ref", {n, label}, 0), 0);
    int32_t one = 1;
    void* row[] = {&one, &l[0]};
    // Passes 1 where the duplicate below passes 0. The row expected at the end shows that this
    // insert outlives the rollback after the duplicate.
    EXPECT_EQ(DB_stream_execute_insert_table(e.s, ind, row, 1, 0), 0);
    EXPECT_EQ(DB_stream_execute_insert_table(e.s, ind, row, 0, 0), DB_CLI_ERR_DBMS);
    ASSERT_EQ(db_transaction_rollback(e.conn), 0);
    EXPECT_EQ(ditPgRows("SELECT n, label FROM zel.it_ref"), std::vector<std::string>{"1|x"});
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.it_ref");
}

// Checks only the text that is built, so it needs no database and runs without the cluster.
TEST(DbInsert, ShapeWriterCallByGeometryTypeAndSpatialReference) {
    struct Case {
        int type;
        int32_t srid;
        const char* text;
    };
    // The spatial reference becomes a third argument only from 2000000000 to 2000001000, both
    // included. The cases sit on both ends and just outside them: 1999999999 and 2000001001 get
    // the call with two arguments.
    const Case cases[] = {
        {1, 1, "DB2GSE.PointFromZel(cast (? as blob(4M)),cast (? as varchar(255)))"},
        {0, 1, "DB2GSE.GeometryFromZel(cast (? as blob(4M)),cast (? as varchar(255)))"},
        {3, 1, "DB2GSE.LineFromZel(cast (? as blob(4M)),cast (? as varchar(255)))"},
        {5, 1999999999, "DB2GSE.PolyFromZel(cast (? as blob(4M)),cast (? as varchar(255)))"},
        {6, 1, "DB2GSE.GeometryCollectionFromZel(cast (? as blob(4M)),cast (? as varchar(255)))"},
        {7, 2000000000,
         "DB2GSE.MPointFromZel(cast (? as blob(4M)),cast (? as varchar(255)),2000000000)"},
        {9, 2000001000,
         "DB2GSE.MLineFromZel(cast (? as blob(4M)),cast (? as varchar(255)),2000001000)"},
        {11, 2000001001, "DB2GSE.MPolyFromZel(cast (? as blob(4M)),cast (? as varchar(255)))"},
    };
    for (const Case& c : cases) {
        SQLStringBuilder b{};
        // The builder is reset before its first use and freed in every pass, so no text carries
        // over from one case to the next.
        db_SQLstring_reset(&b);
        ASSERT_EQ(db_shape_writer_text(c.type, c.srid, &b), 0);
        EXPECT_EQ(db2test::narrow(b.text), c.text);
        db_SQLstring_free(&b);
    }
    SQLStringBuilder b{};
    db_SQLstring_reset(&b);
    // The values next to the accepted ones, 11 being the highest type above and 0 the lowest; both
    // must be refused and not fall back to the general geometry call.
    EXPECT_EQ(db_shape_writer_text(12, 1, &b), DB_INSERT_BAD_TYPE);
    EXPECT_EQ(db_shape_writer_text(-1, 1, &b), DB_INSERT_BAD_TYPE);
    db_SQLstring_free(&b);
}

// Three rules in one row: a column of width 0 gets NULL whatever text is sent, an empty text in a
// column with a width stays an empty text, and a full timestamp is cut to what a date or a time
// column holds.
TEST(DbInsert, TextsOfNoWidthAreNullEmptyTextsStayEmptyDatesFitTheirColumns) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DROP TABLE IF EXISTS zel.it_txt; CREATE TABLE zel.it_txt (n integer, a varchar(8), "
        "b varchar(8), c sysibm.vargraphic, d date, t time); ALTER TABLE zel.it_txt OWNER TO zel"));
    {
        DitEnv e;
        ASSERT_EQ(e.open_rc, 0);
        ASSERT_EQ(e.start("zel.it_txt",
                          {ditCol("n", ZE_INT32_TYPE), ditCol("a", ZE_STRING_TYPE, 0),
                           ditCol("b", ZE_STRING_TYPE, 8), ditCol("c", ZE_NSTRING_TYPE, 0),
                           ditCol("d", ZE_DATE_TYPE), ditCol("t", ZE_DATE_TYPE)},
                          0),
                  0);
        int32_t n = 1;
        // Columns a and c have size 0 and are sent real texts with indicator 2, so a NULL in the
        // table can only come from the width. Column b has a width of 8 and is sent nothing but a
        // terminator.
        std::u16string a = u"dropped", b = u"", c = u"gone";
        struct tm when {};
        // December is month 11 here. The same structure goes to both columns: d must keep
        // 1999-12-31 and t 23:59:58.
        when.tm_year = 99, when.tm_mon = 11, when.tm_mday = 31, when.tm_hour = 23;
        when.tm_min = 59, when.tm_sec = 58;
        void* values[] = {&n, &a[0], &b[0], &c[0], &when, &when};
        const int16_t ind[] = {2, 2, 2, 2, 2, 2};
        ASSERT_EQ(DB_stream_execute_insert_table(e.s, ind, values, 1, 0), 0);
    }
    // Asking for b = '' tells an empty text from a NULL: the first answers t, the second would
    // answer <null>.
    EXPECT_EQ(ditPgRows("SELECT n, a, b = '', c, d, t FROM zel.it_txt"),
              std::vector<std::string>{"1|<null>|t|<null>|1999-12-31|23:59:58"});
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.it_txt");
}

// The set-up names the business table zel.it_reg, yet the rows must arrive in zel.A932, found
// through the registration's id and the state.
TEST(DbInsert, VersionedRowsGoToTheAddsTableWithTheirState) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DROP TABLE IF EXISTS zel.A932; CREATE TABLE zel.A932 (objectid integer NOT NULL, "
        "label varchar(20), zel_state_id bigint NOT NULL); ALTER TABLE zel.A932 OWNER TO zel"));
    {
        DitEnv e;
        ASSERT_EQ(e.open_rc, 0);
        const ZE_REGINFO reg = ditReg(e.conn, 1 | 8);
        std::u16string c0 = u"objectid", c1 = u"label";
        WCHAR* names[] = {&c0[0], &c1[0]};
        // Needs more than 32 bits; cut to 32 it would read back as 705032711.
        const int64_t state = 5000000007LL;
        // Only the two client columns are named. The stream supplies zel_state_id itself, and the
        // column is NOT NULL, so a forgotten state would fail the insert.
        ASSERT_EQ(DB_stream_init_insert_table(e.s, u"zel.it_reg", &reg, state, 2, names, nullptr),
                  0);
        const std::vector<ZE_COLUMN_DEFW> cols = {ditCol("objectid", ZE_INT32_TYPE),
                                                  ditCol("label", ZE_STRING_TYPE, 20)};
        ASSERT_EQ(DB_stream_init_array_insert(e.s, 2, cols.data(), 0), 0);
        for (int32_t id : {4, 9}) {
            std::u16string label = w("v" + std::to_string(id));
            void* values[] = {&id, &label[0]};
            // Row 9 is sent a label but marked NULL, and the indicator wins over the value.
            const int16_t ind[] = {2, id == 9 ? int16_t(1) : int16_t(2)};
            ASSERT_EQ(DB_stream_execute_insert_table(e.s, ind, values, 1, 0), 0);
        }
        ASSERT_EQ(DB_stream_flush_buffered_inserts(e.s), 0);
        // A state without its registration names no adds table.
        EXPECT_EQ(
            DB_stream_init_insert_table(e.s, u"zel.it_reg", nullptr, state, 2, names, nullptr),
            ZE_INVALID_POINTER);
    }
    EXPECT_EQ(ditPgRows("SELECT objectid, label, zel_state_id FROM zel.A932 ORDER BY 1"),
              (std::vector<std::string>{"4|v4|5000000007", "9|<null>|5000000007"}));
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.A932");
}

} // namespace
