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
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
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

// PostgreSQL's rows of a query, cells joined by '|', "<null>" for NULL.
std::vector<std::string> ditPgRows(const std::string& sql) {
    std::vector<std::string> rows;
    // A connection apart from the stream's sees only what the stream's connection has committed.
    PGconn* c = Db2TestDb::admin(Db2TestDb::get().host, Db2TestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c) << sql;
    // After a failed query the EXPECT above has reported it and the loop is not entered, so the
    // caller gets an empty vector.
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        std::string row;
        for (int j = 0; j < PQnfields(r); ++j)
            row += std::string(j ? "|" : "") + (PQgetisnull(r, i, j) ? "<null>" : PQgetvalue(r, i, j));
        rows.push_back(row);
    }
    PQclear(r);
    PQfinish(c);
    return rows;
}

// An open instance with one stream.
struct DitEnv {
    // Both pointers start null and the destructor tests them, so an environment whose constructor
    // returned early can still be torn down.
    _DB_ConnectionRecord* conn = nullptr;
    _DB_StreamRecord* s = nullptr;
    ZE_ERRLOG log{};
    std::string dir;
    // A constructor has no return value, so the result of the open is kept here for the test to
    // assert before it uses the stream.
    int open_rc = -1;

    DitEnv() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zeldb2insert.XXXXXX";
        dir = mkdtemp(tmpl);
        mkdir((dir + "/etc").c_str(), 0700);
        ZES_errlog_open_io(&log, dir.c_str(), "insert.log", "w");
        ZES_disable_zelerr_timestamp(&log);
        log.verbose = 1;
        const std::u16string d = w(Db2TestDb::get().database), p = w(Db2TestDb::get().password);
        DB_ServerLink none{};
        open_rc =
            DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &none, 0, &conn, &log);
        if (open_rc != 0)
            return;
        // The other settings stay zero. The limit of 100 lies above the 13 rows that the test
        // sends per environment, so filling up the array is not what writes them in buffered mode;
        // ditFill ends with a flush.
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 100;
        EXPECT_EQ(DB_stream_init(&s, conn, conn->current_user, "insert", &spec), 0);
    }
    // Taken down in reverse order: the stream before the connection it runs on, and the log last,
    // since the connection was opened with it.
    ~DitEnv() {
        if (s != nullptr) {
            DB_stream_close(s, 1, 1);
            DB_stream_free_record(s);
        }
        if (conn != nullptr)
            DB_instance_close(conn);
        ZES_errlog_close(&log);
        // With DIT_KEEP set in the environment the log stays, and the two rmdir calls then fail on
        // directories that are not empty, so the whole path is kept.
        if (getenv("DIT_KEEP") == nullptr) std::remove((dir + "/etc/insert.log").c_str());
        rmdir((dir + "/etc").c_str());
        rmdir(dir.c_str());
    }

    // Set-up and slots of an insert: 0 or the first failing code.
    int start(const char* table, const std::vector<ZE_COLUMN_DEFW>& defs, int buffered,
              const ZE_REGINFO* reg = nullptr) {
        std::vector<std::u16string> names;
        std::vector<WCHAR*> ptrs;
        for (const ZE_COLUMN_DEFW& d : defs)
            names.emplace_back(d.column_name);
        // A second loop, because names may reallocate while it grows and short strings keep their
        // text inside the string object. Pointers taken in the first loop could be left dangling.
        for (std::u16string& n : names)
            ptrs.push_back(&n[0]);
        int rc = DB_stream_init_insert_table(s, w(table).c_str(), reg, 0, SHORT(defs.size()),
                                             ptrs.data(), nullptr);
        if (rc == 0)
            rc = DB_stream_init_array_insert(s, SHORT(defs.size()), defs.data(), buffered);
        return rc;
    }
};

// Fields not set here are zero. The size is given for the character columns, where it is the
// width.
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

// The order is that of the values array in ditFill; the two must change together. One name is
// qualified, it_all.c_blob, so that form is covered too.
std::vector<ZE_COLUMN_DEFW> ditAllCols() {
    return {ditCol("c_int", ZE_INT32_TYPE),    ditCol("c_small", ZE_INT16_TYPE),
            ditCol("c_big", ZE_INT64_TYPE),    ditCol("c_real", ZE_FLOAT32_TYPE),
            ditCol("c_double", ZE_FLOAT64_TYPE), ditCol("c_str", ZE_STRING_TYPE, 12),
            ditCol("c_nstr", ZE_NSTRING_TYPE, 10), ditCol("c_uuid", ZE_UUID_TYPE, 38),
            ditCol("c_ts", ZE_DATE_TYPE),      ditCol("it_all.c_blob", ZE_BLOB_TYPE),
            ditCol("c_clob", ZE_CLOB_TYPE),    ditCol("c_nclob", ZE_NCLOB_TYPE)};
}

// Inserts rows first..last through the stream; every fourth row is NULL
// but for its id; row 3 carries texts longer than their columns and large
// objects of 70000 bytes.
void ditFill(DitEnv& e, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const bool nulls = i % 4 == 0;
        // Picks 3, 13, 23 and 33 from the ranges the test fills. None is a multiple of 4, so no
        // big row is lost to the NULLs.
        const bool big = i % 10 == 3;
        int32_t c_int = i;
        int16_t c_small = int16_t(i - 30);
        // The factor is above the 32-bit signed range, so even row 1 shows whether all of the
        // bigint arrives.
        int64_t c_big = int64_t(i) * 3000000019LL;
        // Halves, and the 0.125 of the next value, are exact in binary. That lets ditActual scale
        // them to whole numbers: times 10 gives i * 5, times 8 gives i * 10000000000 + 1.
        float c_real = float(i) * 0.5f;
        double c_double = i * 1.25e9 + 0.125;
        std::u16string str = w(big ? "a text longer than twelve" : "s" + std::to_string(i));
        std::u16string nstr = u"\u00e4\u00f6 " + w(std::to_string(i));
        std::u16string uuid = w("{" + std::to_string(i) + "-ABCD}");
        struct tm ts {};
        // tm_year counts from 1900 and tm_mon from 0, so row 13 is 2021-02-14 13:07:59.
        ts.tm_year = 121, ts.tm_mon = i % 12, ts.tm_mday = 1 + i % 28, ts.tm_hour = i % 24;
        ts.tm_min = 7, ts.tm_sec = 59;
        std::string blob(big ? 70000 : size_t(i), char(i));
        std::string clob(big ? 70000 : size_t(i), char('a' + i % 26));
        std::u16string nclob(big ? 35000 : size_t(i), u'\u00df');
        // Lengths are in bytes, hence the doubling for UTF-16: 35000 characters are 70000 bytes.
        // The infos point into strings of this pass of the loop, which are gone by the flush, so
        // buffered mode relies on the stream having taken the values over when the call returns.
        ZE_BLOB_INFO b{LONG(blob.size()), &blob[0]};
        ZE_BLOB_INFO c{LONG(clob.size()), &clob[0]};
        ZE_BLOB_INFO n{LONG(nclob.size() * 2), reinterpret_cast<CHAR*>(&nclob[0])};
        void* values[] = {&c_int, &c_small, &c_big, &c_real, &c_double, &str[0],
                          &nstr[0], &uuid[0], &ts, &b, &c, &n};
        // Indicator 1 sends NULL and 2 sends the value. The id is set back to 2 because c_int is
        // NOT NULL and the rows are ordered by it.
        std::vector<int16_t> ind(12, nulls ? 1 : 2);
        ind[0] = 2;
        ASSERT_EQ(DB_stream_execute_insert_table(e.s, ind.data(), values, 1, 0), 0) << i;
    }
    ASSERT_EQ(DB_stream_flush_buffered_inserts(e.s), 0);
}

// What PostgreSQL must answer for rows first..last.
std::vector<std::string> ditExpected(int first, int last) {
    std::vector<std::string> rows;
    for (int i = first; i <= last; ++i) {
        if (i % 4 == 0) {
            std::string r = std::to_string(i);
            // The query has 15 columns. The lengths and comparisons of NULL objects are NULL as
            // well, so 14 cells follow the id.
            for (int k = 0; k < 14; ++k)
                r += "|<null>";
            rows.push_back(r);
            continue;
        }
        const bool big = i % 10 == 3;
        char ts[32];
        std::snprintf(ts, sizeof ts, "2021-%02d-%02d %02d:07:59", i % 12 + 1, 1 + i % 28, i % 24);
        const size_t n = big ? 70000 : size_t(i);
        // Row 5 reads 5|-25|15000000095|25|50000000001|s5|äö 5|{5-ABCD}|2021-06-06
        // 05:07:59|5|t|5|t|5|t. In a big row the text is cut to its first 12 characters, and the
        // last length is 35000 because PostgreSQL counts characters there, not bytes.
        rows.push_back(std::to_string(i) + "|" + std::to_string(i - 30) + "|" +
                       std::to_string(int64_t(i) * 3000000019LL) + "|" + std::to_string(i * 5) +
                       "|" + std::to_string(int64_t(i) * 10000000000LL + 1) + "|" +
                       (big ? "a text longe" : "s" + std::to_string(i)) + "|\u00e4\u00f6 " +
                       std::to_string(i) + "|{" + std::to_string(i) + "-ABCD}|" + ts + "|" +
                       std::to_string(n) + "|t|" + std::to_string(n) +
                       "|t|" + std::to_string(big ? 35000 : i) + "|t");
    }
    return rows;
}

// PostgreSQL's answer for the table's rows in the expected's form.
std::vector<std::string> ditActual() {
    // The server rebuilds each large object from the id and compares it in place, so a cell is a
    // length and a t instead of 70000 bytes. Row 13 expects the byte 0d and the letter n repeated.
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
    for (int buffered : {0, 1}) {
        // One environment per mode: its stream and connection are closed at the end of the pass,
        // before the rows are read. The modes use separate id ranges, so both sets stand in the
        // table together.
        DitEnv e;
        ASSERT_EQ(e.open_rc, 0);
        ASSERT_EQ(e.start("zel.it_all", ditAllCols(), buffered), 0) << db2test::narrow(e.s->xerr.err_msg1) << db2test::narrow(e.s->xerr.err_msg2);
        // A second slot set-up changes nothing.
        ASSERT_EQ(DB_stream_init_array_insert(e.s, 12, ditAllCols().data(), buffered), 0);
        ditFill(e, buffered ? 21 : 1, buffered ? 33 : 13);
    }
    std::vector<std::string> want = ditExpected(1, 13), more = ditExpected(21, 33);
    want.insert(want.end(), more.begin(), more.end());
    EXPECT_EQ(ditActual(), want);
    Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.it_all");
}
} // namespace
