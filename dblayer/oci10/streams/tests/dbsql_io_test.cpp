// SQL streams against the test cluster through the DB_ functions: a
// caller's select read in arrays across buffer boundaries (every row once,
// in order, with the values that went in, NULLs included), DML statements,
// re-execution, and large values (LONG RAW, BLOB, CLOB) read back byte for
// byte; parse and fetch failures on the fake and fault drivers.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbarray.h"
#include "dbarray_fetch.h"
#include "dbcache.h"
#include "dbinsert.h"
#include "dbmisc_io.h"
#include "dbrowlock_io.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace oradrv;
using dbtest::LayerConn;

namespace sqlio {

// The layer on the test database with its fetch-buffer pools.
struct PgLayer {
    // Declared first and so destroyed last: the destructor body below still finds the connection
    // alive when it frees the pools.
    LayerConn c;
    // The connection is given a pointer to this member, so a PgLayer has to stay where it was
    // built while the connection is in use.
    _ZE_ServerInfoRecord config{};
    // Stays false when the connect fails or the pool heads cannot be allocated. A constructor
    // returns no status, so each test asserts this before it touches the layer.
    bool ok = false;
    PgLayer() {
        if (dbtest::connectPg(c) != 0)
            return;
        db_get_unicode_env(c.get());
        // NUMBER(18) columns are 64-bit integers (INT64TYPES).
        config.int64_types = 1;
        // Set before the pools and before a stream describes anything: the tests expect NUMBER(18)
        // to be described as ZE_INT64_TYPE, which depends on the int64_types setting above.
        c->server_config = &config;
        ok = db_buffer_pool_heads_alloc(c.get()) == 0;
    }
    // Streams are declared after the PgLayer in the tests, so they are destroyed first and the
    // pools go only when no stream is left to use them.
    ~PgLayer() { db_buffer_pools_free(c.get(), nullptr); }
    _DB_ConnectionRecord* get() { return c.get(); }
    _DB_ConnectionRecord* operator->() { return c.get(); }
};

// Returns the status instead of checking it. Callers ignore it for DROP TABLE, since the table may
// not exist, and assert that it is 0 for CREATE and INSERT.
int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    return db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
}

// Only the two limits that decide how many rows fit one fetch vary between tests: the row count of
// the arrays and the bytes of the buffer. Fields not set here are zero from the value
// initialisation.
DB_STREAM_SPEC specOf(int arraySize, int attributeBytes) {
    DB_STREAM_SPEC s{};
    s.min_size = 16384;
    s.max_size = 32768;
    s.min_objects = 200;
    s.max_array_size = arraySize;
    s.attribute_bytes = attributeBytes;
    s.shape_point_bytes = 400000;
    return s;
}

// A stream of the layer, freed with the test.
struct SqlIoTestStream {
    // Null until the init succeeds, which is what the destructor and the tests' ASSERT_NE on it
    // rely on.
    _DB_StreamRecord* s = nullptr;
    WCHAR user[16] = u"POSTGRES";
    SqlIoTestStream(_DB_ConnectionRecord* conn, DB_STREAM_SPEC spec) {
        DB_STREAM_LABEL label{};
        std::strcpy(label.text, "1_1");
        // A fatal gtest assertion cannot be used in a constructor, so a failed init is only
        // recorded here and the test has to look at the pointer itself.
        EXPECT_EQ(DB_stream_init(&s, conn, user, label, spec), 0);
    }
    ~SqlIoTestStream() {
        if (s) {
            // Two steps in this order: the first releases what the stream holds and needs the
            // record intact, the second gives back the record itself.
            DB_stream_free(s);
            std::free(s);
        }
    }
    _DB_StreamRecord* operator->() { return s; }
};

// The caller's row: one value per column as the server allocates it.
struct Row {
    // A copy of the description, so the array that the describe call allocated can be freed as
    // soon as the Row exists.
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<std::vector<char>> storage;
    // Pointers into the buffers of storage, in column order, in the form the fetch call takes.
    // Copying a Row would leave the copy pointing into the buffers of the source.
    std::vector<void*> values;
    // One indicator per column, filled by the fetch: the tests expect 1 for NULL and 2 for a
    // value. The bind indicators of a direct insert are different, -1 and 0.
    std::vector<SHORT> inds;
    explicit Row(int16_t count, const ZE_COLUMN_DEFW* d) : defs(d, d + count) {
        storage.resize(size_t(count));
        values.resize(size_t(count));
        inds.resize(size_t(count));
        for (int16_t i = 0; i < count; ++i) {
            // Eight bytes hold the widest plain number read here, a double or a 64-bit integer,
            // and the narrower ones too.
            size_t bytes = 8;
            switch (defs[size_t(i)].zel_type) {
            case ZE_STRING_TYPE:
            case ZE_NSTRING_TYPE:
            case ZE_UUID_TYPE:
                // Leaves ample room for UTF-16 text with its terminator: a size of 40 gives 164
                // bytes, where 40 units and a terminator take 82.
                bytes = 4 * size_t(defs[size_t(i)].size) + 4;
                break;
            case ZE_DATE_TYPE:
                bytes = sizeof(struct tm);
                break;
            case ZE_BLOB_TYPE:
            case ZE_CLOB_TYPE:
            case ZE_NCLOB_TYPE:
                // The header and one full segment share a single allocation, so the data pointer
                // of the header can refer to the bytes right behind it.
                bytes = sizeof(ZE_BLOB_INFO) + DB_BLOB_SEGMENT_BYTES;
                break;
            default:
                break;
            }
            // Starting from zeros, text that was never written reads as an empty string and not as
            // stray memory.
            storage[size_t(i)].assign(bytes, '\0');
            values[size_t(i)] = storage[size_t(i)].data();
            if (bytes > sizeof(ZE_BLOB_INFO) + 8) {
                auto* b = reinterpret_cast<ZE_BLOB_INFO*>(storage[size_t(i)].data());
                b->blob_buffer = storage[size_t(i)].data() + sizeof(ZE_BLOB_INFO);
                b->blob_length = DB_BLOB_SEGMENT_BYTES;
            }
        }
    }
    // Copies the bytes out, so the char buffer needs no particular alignment or type. T must fit
    // the column's buffer, and the indicator has to be looked at first, because a NULL column
    // yields whatever the buffer holds.
    template <typename T> T get(int i) const {
        T v;
        std::memcpy(&v, storage[size_t(i)].data(), sizeof v);
        return v;
    }
    // Reads up to the terminator, so it suits only columns delivered as UTF-16 text.
    std::u16string text(int i) const {
        return std::u16string(reinterpret_cast<const char16_t*>(storage[size_t(i)].data()));
    }
    // Refers to the buffer itself, so the next fetched row may change what the reference shows.
    const ZE_BLOB_INFO& blob(int i) const {
        return *reinterpret_cast<const ZE_BLOB_INFO*>(storage[size_t(i)].data());
    }
};

// The next row of the stream into the caller's row: 0, -4 at the end, or
// the failure; row_id as DB_stream_fetch_row gives it.
int nextRow(SqlIoTestStream& st, Row& row, LONG* rowId = nullptr) {
    return DB_stream_fetch_row(st.s, 0, row.values.data(), row.inds.data(), nullptr, rowId);
}

// Prepare, describe and execute a select: the caller's row, or none.
std::unique_ptr<Row> openSelect(SqlIoTestStream& st, const std::u16string& sql,
                                bool execute = true) {
    // The checks here are non-fatal ones because a function that returns a value cannot use
    // ASSERT. Failure reaches the caller as a null pointer instead.
    EXPECT_EQ(DB_stream_prepare_sql(st.s, sql.c_str(), 1), 0);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    // The describe has to come before the execute: the caller's buffers are sized from the
    // definitions, and the execute is then handed those buffers.
    int rc = DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr);
    EXPECT_EQ(rc, 0);
    // Covers both a failed describe and a statement without columns, so no Row is ever built from
    // a null or empty definition array.
    if (rc != 0 || count <= 0)
        return nullptr;
    auto row = std::make_unique<Row>(count, defs);
    std::free(defs);
    // Switched off by the memory test, which runs the execute itself while allocations are made to
    // fail.
    if (execute) {
        EXPECT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, row->values.data()), 0);
    }
    return row;
}

// ---- The table of every column type -------------------------------------------------

constexpr int kTypeColumns = 10;
// The column order is shared by the select, the indicator arrays of insertTypes and the column
// numbers in expectTypeRows, so a column added or moved here has to be changed in all of them,
// along with kTypeColumns.
const char16_t* kTypesTable =
    u"CREATE TABLE fetch_types (id NUMBER(10) NOT NULL, n16 NUMBER(4), n32 NUMBER(9), "
    u"f32 NUMBER(6,2), f64 NUMBER(15,4), x NUMBER, s VARCHAR2(40), ns NVARCHAR2(20), d DATE, "
    u"i64 NUMBER(18))";
// The ordering is essential: the expected values are computed from a row's position, which equals
// its id only when the rows arrive sorted.
const char16_t* kTypesSelect =
    u"SELECT id, n16, n32, f32, f64, x, s, ns, d, i64 FROM fetch_types ORDER BY id";

// The id is never NULL. The other columns are NULL in every fifth row, shifted by one from column
// to column: row 0 has a NULL only in column 5, row 1 in columns 4 and 9. Each row therefore mixes
// NULLs and values.
bool isNullAt(int row, int column) {
    return column > 0 && (row + column) % 5 == 0;
}
// Runs from -999 to 999 and so fits NUMBER(4): row 0 gives -999, row 999 gives 0.
int16_t n16Of(int r) {
    return int16_t(r % 1999 - 999);
}
int32_t n32Of(int r) {
    // Row 0 gives -400000000 and row 400 gives 1200, so larger tables hold both signs within nine
    // digits. The product is a plain int and would overflow from row 2148 on, far above the 500
    // rows used here.
    return r * 1000003 % 999999937 - 400000000;
}
double f32Of(int r) {
    // Quarter steps are exact both in two decimals and in binary, so the float read back can be
    // compared for equality: row 1 gives -299.75.
    return (r % 3000) * 0.25 - 300;
}
double f64Of(int r) {
    // The step 1.0625 is 17/16, exact in binary and in the column's four decimals: row 1 gives
    // -16.4375. This too allows an exact comparison.
    return r * 1.0625 - 17.5;
}
double xOf(int r) {
    // A large value with a fraction for the NUMBER column without precision: row 1 gives
    // 35000000000.5.
    return r * 3.5e10 + 0.5;
}
std::u16string sOf(int r) {
    // Accented letters show whether characters outside ASCII survive the trip. With three digits
    // the text has 11 UTF-16 units, well inside the 40 of the column.
    return u"row " + dbtest::W(std::to_string(r).c_str()) + u" \u00e9t\u00e9";
}
std::u16string nsOf(int r) {
    // Starts with a character outside Latin-1, for the national character set column. Row 3 gives
    // that character followed by 21.
    return u"\u4e2d" + dbtest::W(std::to_string(r * 7).c_str());
}
int64_t i64Of(int r) {
    // Every value lies far outside 32 bits, so a column read through a 32-bit integer cannot
    // match: row 0 gives -4000000000000000 and row 1 is 123456789012 higher.
    return int64_t(r) * 123456789012LL - 4000000000000000LL;
}
struct tm dateOf(int r) {
    struct tm t {};
    // The tm year counts from 1900 and the month from 0, and days stop at 28 so that every month
    // has them. Row 13 becomes 14 February 2013, 13:13:31.
    t.tm_year = 100 + r % 50;
    t.tm_mon = r % 12;
    t.tm_mday = 1 + r % 28;
    t.tm_hour = r % 24;
    t.tm_min = r % 60;
    t.tm_sec = (r * 7) % 60;
    return t;
}

// Inserts rows 0..n-1 with one array insert.
void insertTypes(_DB_ConnectionRecord* conn, int n) {
    // The test without rows needs just the empty table; there would be nothing to bind or execute
    // for it.
    if (n == 0)
        return;
    const size_t rows = static_cast<size_t>(n);
    std::vector<int32_t> id(rows), n32(rows);
    std::vector<int16_t> n16(rows);
    std::vector<double> f32(rows), f64(rows), x(rows);
    // Text lies in one flat array with a fixed slot per row, 40 units for s and 20 for ns. The
    // bind calls below give the same widths in bytes, 80 and 40, and the two have to agree for the
    // rows to be found.
    std::vector<char16_t> s(rows * 40), ns(rows * 20);
    std::vector<uint16_t> sLen(rows), nsLen(rows);
    std::vector<uint8_t> d(rows * 7);
    // Each number gets a slot of 24 bytes, the width given in the bind of :i64.
    std::vector<uint8_t> i64(rows * 24);
    std::vector<int16_t> ind[kTypeColumns];
    for (auto& v : ind)
        v.assign(rows, 0);
    for (int r = 0; r < n; ++r) {
        id[size_t(r)] = r;
        n16[size_t(r)] = n16Of(r);
        n32[size_t(r)] = n32Of(r);
        f32[size_t(r)] = f32Of(r);
        f64[size_t(r)] = f64Of(r);
        x[size_t(r)] = xOf(r);
        std::u16string a = sOf(r), b = nsOf(r);
        std::memcpy(&s[size_t(r) * 40], a.data(), a.size() * 2);
        // Lengths are counted in bytes, not characters: the text of row 12 has 10 units, so 20 is
        // stored. The slot behind the text is zero and must not be taken as part of the value.
        sLen[size_t(r)] = uint16_t(a.size() * 2);
        std::memcpy(&ns[size_t(r) * 20], b.data(), b.size() * 2);
        nsLen[size_t(r)] = uint16_t(b.size() * 2);
        struct tm t = dateOf(r);
        db_zel_date_to_dbms(&t, &d[size_t(r) * 7]);
        db_int64_to_varnumber(i64Of(r), &i64[size_t(r) * 24]);
        // Column 0 is left out because id is bound without an indicator. Here -1 marks a NULL and
        // 0 a value, unlike the 1 and 2 that a stream's fetch reports.
        for (int c = 1; c < kTypeColumns; ++c)
            ind[c][size_t(r)] = isNullAt(r, c) ? -1 : 0;
    }
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = kTypeColumns;
    // A fatal assertion leaves only this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO fetch_types (id, n16, n32, f32, f64, x, s, "
                                        u"ns, d, i64) VALUES (:id, :n16, :n32, :f32, :f64, :x, "
                                        u":s, :ns, :d, :i64)"),
              0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":id", id.data(), 4, ext::INT, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":n16", n16.data(), 2, ext::INT, ind[1].data(), nullptr),
              0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":n32", n32.data(), 4, ext::INT, ind[2].data(), nullptr),
              0);
    // The column is read back as a 4-byte float but bound as an 8-byte double, like the other two
    // floating columns.
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":f32", f32.data(), 8, ext::FLT, ind[3].data(), nullptr),
              0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":f64", f64.data(), 8, ext::FLT, ind[4].data(), nullptr),
              0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":x", x.data(), 8, ext::FLT, ind[5].data(), nullptr), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":s", s.data(), 80, ext::CHR, ind[6].data(), sLen.data()),
              0);
    // Needed for both text binds, as their arrays hold UTF-16. The maximum is given in bytes, and
    // the last argument differs: 1 for the VARCHAR2 column, 2 for the NVARCHAR2 one.
    ASSERT_EQ(db_sda_set_bind_unicode_attrs(conn, &sda, 80, 0, ":s", 0, 1), 0);
    ASSERT_EQ(
        db_sda_bind_by_name(&sda, ":ns", ns.data(), 40, ext::CHR, ind[7].data(), nsLen.data()), 0);
    ASSERT_EQ(db_sda_set_bind_unicode_attrs(conn, &sda, 40, 0, ":ns", 0, 2), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":d", d.data(), 7, ext::DAT, ind[8].data(), nullptr), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":i64", i64.data(), 24, ext::VNU, ind[9].data(), nullptr),
              0);
    // The binds were given addresses, so the vectors have to stay alive and must not be resized
    // before this call, which sends all n rows at once.
    ASSERT_EQ(db_sda_execute_nrows(&sda, uint32_t(n)), 0);
    // The count of processed rows shows that the array went in whole; a partial insert would
    // otherwise look like a fetch that loses rows.
    EXPECT_EQ(sda.rpc, n);
    db_sda_free(&sda);
}

// A new fetch_types table holding rows 0..n-1.
void freshTypes(_DB_ConnectionRecord* conn, int n) {
    // The result is ignored on purpose: the table exists only if an earlier run ended before its
    // own cleanup.
    ddl(conn, u"DROP TABLE fetch_types");
    ASSERT_EQ(ddl(conn, kTypesTable), 0);
    insertTypes(conn, n);
}

// Every row of the select, in order, against what went in.
void expectTypeRows(SqlIoTestStream& st, Row& row, int n) {
    // Counts the rows delivered and is also the id expected next. A repeated, skipped or misplaced
    // row fails the id comparison, and rows missing at the end fail the count after the loop.
    int got = 0;
    LONG rowId = 0;
    for (;;) {
        int rc = nextRow(st, row, &rowId);
        if (rc == -4)
            break;
        // Has to be fatal: any status other than 0 and -4 would otherwise keep the loop running on
        // a failed stream.
        ASSERT_EQ(rc, 0) << "row " << got;
        // The select is plain text and not a layer query, so the stream is expected to report -1
        // in place of a row id.
        EXPECT_EQ(rowId, -1);
        const int r = got++;
        SCOPED_TRACE(r);
        ASSERT_EQ(row.inds[0], 2);
        ASSERT_EQ(row.get<int32_t>(0), r);
        for (int c = 1; c < kTypeColumns; ++c)
            EXPECT_EQ(row.inds[size_t(c)], isNullAt(r, c) ? 1 : 2) << "column " << c;
        // Values are compared only where one was stored; the buffer of a NULL column is not looked
        // at, here or in the columns below.
        if (!isNullAt(r, 1)) {
            EXPECT_EQ(row.get<int16_t>(1), n16Of(r));
        }
        if (!isNullAt(r, 2)) {
            EXPECT_EQ(row.get<int32_t>(2), n32Of(r));
        }
        if (!isNullAt(r, 3)) {
            EXPECT_EQ(row.get<float>(3), float(f32Of(r)));
        }
        if (!isNullAt(r, 4)) {
            EXPECT_EQ(row.get<double>(4), f64Of(r));
        }
        if (!isNullAt(r, 5)) {
            // The value passed through a decimal NUMBER without fixed scale, so a few units in the
            // last place are tolerated, unlike for the two exact columns before it.
            EXPECT_DOUBLE_EQ(row.get<double>(5), xOf(r));
        }
        if (!isNullAt(r, 6)) {
            EXPECT_EQ(row.text(6), sOf(r));
        }
        if (!isNullAt(r, 7)) {
            EXPECT_EQ(row.text(7), nsOf(r));
        }
        if (!isNullAt(r, 9)) {
            EXPECT_EQ(row.get<int64_t>(9), i64Of(r));
        }
        if (!isNullAt(r, 8)) {
            // Only the six fields that dateOf sets are compared. Comparing the whole struct would
            // also take in members such as the weekday, for which there is no expected value.
            struct tm want = dateOf(r), have = row.get<struct tm>(8);
            EXPECT_EQ(have.tm_year, want.tm_year);
            EXPECT_EQ(have.tm_mon, want.tm_mon);
            EXPECT_EQ(have.tm_mday, want.tm_mday);
            EXPECT_EQ(have.tm_hour, want.tm_hour);
            EXPECT_EQ(have.tm_min, want.tm_min);
            EXPECT_EQ(have.tm_sec, want.tm_sec);
        }
    }
    EXPECT_EQ(got, n);
    // After the end the stream stays finished.
    EXPECT_EQ(nextRow(st, row), -4);
}

} // namespace sqlio

using namespace sqlio;

// Runs the same table and checks with different limits on rows and bytes per fetch, so the end of
// a batch falls before, on and after the last row. The result has to be the same in every case.
TEST(DbSqlIo, ArrayFetchDeliversEveryRowOnceInOrderAcrossBatches) {
    ORA_NEED_PG();
    struct Case {
        int rows, arraySize, attributeBytes;
    } cases[] = {
        {251, 250, 1000000}, // a full batch of 250, then one row
        {500, 250, 1000000}, // two full batches, then an empty fetch
        {250, 250, 1000000}, // exactly one batch
        {251, 250, 3000},    // a small buffer: batches of a few rows
        {500, 100, 50000},   // the array size caps the batch
        {0, 250, 50000},     // no rows at all
        {7, 1, 100},         // a buffer smaller than one row: one row at a time
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << " rows, array " << k.arraySize << ", "
                                        << k.attributeBytes << " bytes");
        // A connection of its own: its pool's first buffer has the case's size.
        PgLayer db;
        ASSERT_TRUE(db.ok);
        ASSERT_NO_FATAL_FAILURE(freshTypes(db.get(), k.rows));
        // Declared after the layer, so the stream is freed before the pools and the connection at
        // the end of each round.
        SqlIoTestStream st(db.get(), specOf(k.arraySize, k.attributeBytes));
        ASSERT_NE(st.s, nullptr);
        auto row = openSelect(st, kTypesSelect);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->defs.size(), size_t(kTypeColumns));
        // The described types decide how wide each buffer of the Row is and which type
        // expectTypeRows reads, so a wrong type is reported here before it shows up as a wrong
        // value.
        EXPECT_EQ(row->defs[1].zel_type, ZE_INT16_TYPE);
        EXPECT_EQ(row->defs[2].zel_type, ZE_INT32_TYPE);
        EXPECT_EQ(row->defs[3].zel_type, ZE_FLOAT32_TYPE);
        EXPECT_EQ(row->defs[4].zel_type, ZE_FLOAT64_TYPE);
        EXPECT_EQ(row->defs[5].zel_type, ZE_FLOAT64_TYPE);
        EXPECT_EQ(row->defs[6].zel_type, ZE_STRING_TYPE);
        EXPECT_EQ(row->defs[7].zel_type, ZE_NSTRING_TYPE);
        EXPECT_EQ(row->defs[8].zel_type, ZE_DATE_TYPE);
        EXPECT_EQ(row->defs[9].zel_type, ZE_INT64_TYPE);
        // The case's batch size: never above the array size, and below the
        // row count where the case means to cross batches.
        EXPECT_GE(st->rows_per_fetch, 1);
        EXPECT_LE(st->rows_per_fetch, k.arraySize);
        // With at most 49 rows per fetch, the 251 rows need six fetches or more, so this case
        // really does cross buffers.
        if (k.attributeBytes == 3000) {
            EXPECT_LT(st->rows_per_fetch, 50);
        }
        expectTypeRows(st, *row, k.rows);
        ddl(db.get(), u"DROP TABLE fetch_types");
    }
}

// Executing a second time in the middle of the rows has to drop the old position, including rows
// already fetched into the buffer but not yet handed out.
TEST(DbSqlIo, ExecutingAgainReadsTheRowsAgainWithoutANewPrepare) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    ASSERT_NO_FATAL_FAILURE(freshTypes(db.get(), 30));
    SqlIoTestStream st(db.get(), specOf(250, 2000));
    auto row = openSelect(st, kTypesSelect);
    ASSERT_NE(row, nullptr);
    // Half the rows, then execute again: the rows start over.
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(nextRow(st, *row), 0);
    // Fifteen rows were read, ids 0 to 14, so the stream stands in the middle of its 30 rows.
    EXPECT_EQ(row->get<int32_t>(0), 14);
    // No prepare or describe comes in between, and the same buffers are passed again. If the old
    // position survived, expectTypeRows would see id 15 where it expects 0.
    ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, row->values.data()), 0);
    expectTypeRows(st, *row, 30);
    ddl(db.get(), u"DROP TABLE fetch_types");
}

TEST(DbSqlIo, DmlStatementsRunAtExecuteAndTheirRowsChange) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    ASSERT_NO_FATAL_FAILURE(freshTypes(db.get(), 20));
    {
        // This stream is freed at the end of the block, so the changes are read back by a stream
        // that has no state left from them.
        SqlIoTestStream st(db.get(), specOf(100, 50000));
        ASSERT_EQ(DB_stream_prepare_sql(
                      st.s, u"UPDATE fetch_types SET s = 'changed', n32 = NULL WHERE id < 5", 1),
                  0);
        // There is no row to receive, so no buffers are passed. The status of this call is what
        // tells whether the update succeeded.
        ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0);
        // A second statement goes onto the same stream without a close in between. It removes ids
        // 15 to 19, so 15 of the 20 rows remain.
        ASSERT_EQ(DB_stream_prepare_sql(st.s, u"DELETE FROM fetch_types WHERE id >= 15", 0), 0);
        ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0);
        // A statement without rows has none to fetch.
        EXPECT_EQ(DB_stream_fetch_row(st.s, 0, nullptr, nullptr, nullptr, nullptr), -4);
    }
    SqlIoTestStream st(db.get(), specOf(100, 50000));
    auto row = openSelect(st, u"SELECT id, s, n32 FROM fetch_types ORDER BY id");
    ASSERT_NE(row, nullptr);
    int got = 0;
    // Ends on any status other than 0, a failure included. The row count after the loop is what
    // catches a read that stopped early.
    while (nextRow(st, *row) == 0) {
        const int r = got++;
        SCOPED_TRACE(r);
        EXPECT_EQ(row->get<int32_t>(0), r);
        // Row 4 had a NULL in s before the update, since 4 + 6 is divisible by 5, so this also
        // covers a NULL that became a value, while n32 goes the other way.
        if (r < 5) {
            EXPECT_EQ(row->text(1), u"changed");
            EXPECT_EQ(row->inds[2], 1);
        } else {
            // Rows 5 to 14 must be untouched, including the NULLs that s had in rows 9 and 14.
            EXPECT_EQ(row->inds[1], isNullAt(r, 6) ? 1 : 2);
            if (!isNullAt(r, 6)) {
                EXPECT_EQ(row->text(1), sOf(r));
            }
        }
    }
    EXPECT_EQ(got, 15);
    ddl(db.get(), u"DROP TABLE fetch_types");
}

// ---- Large values -----------------------------------------------------------------------

namespace sqlio {

std::string bytesOf(size_t n, int seed) {
    std::string v(n, '\0');
    // The term i >> 8 breaks the pattern's period of 256: with seed 2, byte 0 is 34 and byte 256
    // is 35. Without it, a segment shifted by a multiple of 256 bytes would still compare equal.
    // Zero bytes occur too, so a value cut at the first zero is noticed.
    for (size_t i = 0; i < n; ++i)
        v[i] = char((i * 131 + size_t(seed) * 17 + (i >> 8)) & 0xff);
    return v;
}
std::u16string charsOf(size_t n, int seed) {
    std::u16string v(n, u'a');
    // Every 97th character, beginning with the first, is an accented letter and the rest run
    // through a to z. With seed 2, character 1 is d. A conversion that keeps only ASCII therefore
    // fails even for the one-character value.
    for (size_t i = 0; i < n; ++i)
        v[i] = char16_t(i % 97 == 0 ? 0x00e9 : u'a' + (i + size_t(seed)) % 26);
    return v;
}

// The whole value of a blob-type column of the current row: what the row
// delivered, then segments until a short one.
std::string readValue(SqlIoTestStream& st, Row& row, int column) {
    // A negative length means that the row carried nothing of the value and all of it must be
    // asked for; otherwise it is the number of bytes that came with the row.
    const ZE_BLOB_INFO& b = row.blob(column);
    std::string got;
    if (b.blob_length > 0)
        got.assign(b.blob_buffer, size_t(b.blob_length));
    LONG len = b.blob_length;
    // Less than a full segment is the whole value. An exactly full one may have more behind it, so
    // the loop has to ask.
    if (len >= 0 && len < DB_BLOB_SEGMENT_BYTES)
        return got;
    std::vector<char> seg(DB_BLOB_SEGMENT_BYTES);
    // The bound ends the test if the stream never returned a short segment.
    for (int guard = 0; guard < 100; ++guard) {
        // Passed in as -1 when the row delivered nothing, and as 0 once some bytes have been
        // received. On return it holds the number of bytes written to seg.
        LONG n = len < 0 ? -1 : 0;
        int rc =
            DB_stream_get_blob_segment(st.s, SHORT(column), DB_BLOB_SEGMENT_BYTES, &n, seg.data());
        EXPECT_EQ(rc, 0);
        if (rc != 0)
            break;
        got.append(seg.data(), size_t(n));
        DB_stream_reset_reset_blob(st.s, SHORT(column));
        len = n;
        // A value that ends exactly on a segment boundary takes one more request, which returns 0
        // bytes and ends the loop.
        if (n < DB_BLOB_SEGMENT_BYTES)
            break;
    }
    return got;
}

} // namespace sqlio

TEST(DbSqlIo, LargeValuesComeBackByteForByte) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    // The sizes are an empty value, a single unit, a long one and then a shorter one, so bytes
    // left from the 150000 would show in the 60000 that follow. For text they count UTF-16 units,
    // so the CLOB takes twice as many bytes.
    const size_t sizes[] = {0, 1, 150000, 60000};
    ddl(db.get(), u"DROP TABLE fetch_longraw");
    ddl(db.get(), u"DROP TABLE fetch_lobs");
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_longraw (id NUMBER(10) NOT NULL, body LONG RAW)"),
              0);
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_lobs (id NUMBER(10) NOT NULL, b BLOB, c CLOB)"),
              0);
    for (int k = 0; k < 4; ++k) {
        std::string raw = bytesOf(sizes[k], k);
        std::u16string text = charsOf(sizes[k], k);
        int32_t id = k;
        // Round 0 fills the LONG RAW table and round 1 the LOB table, with the same id and the
        // same content.
        for (int t = 0; t < 2; ++t) {
            DB_SDA_DEF sda;
            db_sda_init(db.get(), &sda);
            // Three is the most that any of the statements below binds; the LONG RAW insert binds
            // two and the one with empty locators only the id.
            sda.nbnd_cols = 3;
            // An empty LOB is an empty locator, not an empty bind (which
            // stores NULL).
            const char16_t* sql = t == 0 ? u"INSERT INTO fetch_longraw (id, body) "
                                           u"VALUES (:id, :b)"
                                  : raw.empty() ? u"INSERT INTO fetch_lobs (id, b, c) VALUES "
                                                  u"(:id, EMPTY_BLOB(), EMPTY_CLOB())"
                                                : u"INSERT INTO fetch_lobs (id, b, c) "
                                                  u"VALUES (:id, :b, :c)";
            ASSERT_EQ(db_sda_prepare_stmt(&sda, sql), 0);
            ASSERT_EQ(db_sda_bind_by_name(&sda, ":id", &id, 4, ext::INT, nullptr, nullptr), 0);
            // A bind has to match a placeholder in the text. The statement with empty locators has
            // neither :b nor :c, so both are left out for it.
            if (t == 0 || !raw.empty()) {
                ASSERT_EQ(db_sda_bind_by_name(&sda, ":b", raw.data(), int32_t(raw.size()), ext::LBI,
                                              nullptr, nullptr),
                          0);
            }
            if (t == 1 && !raw.empty()) {
                ASSERT_EQ(db_sda_bind_by_name(&sda, ":c", text.data(), int32_t(text.size() * 2),
                                              ext::CHR, nullptr, nullptr),
                          0);
                ASSERT_EQ(db_sda_set_bind_unicode_attrs(db.get(), &sda, int32_t(text.size() * 2), 0,
                                                        ":c", 0, 1),
                          0);
            }
            ASSERT_EQ(db_sda_execute_nrows(&sda, 1), 0);
            db_sda_free(&sda);
        }
    }
    // The id alone leaves the large columns NULL. With id 9 this row sorts last and is the fifth
    // one read below.
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_longraw (id) VALUES (9)"), 0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_lobs (id) VALUES (9)"), 0);

    {
        SqlIoTestStream st(db.get(), specOf(250, 50000));
        auto row = openSelect(st, u"SELECT id, body FROM fetch_longraw ORDER BY id");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->defs[1].zel_type, ZE_BLOB_TYPE);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(nextRow(st, *row), 0);
            if (k == 4) {
                EXPECT_EQ(row->get<int32_t>(0), 9);
                EXPECT_EQ(row->inds[1], 1);
                continue;
            }
            EXPECT_EQ(row->get<int32_t>(0), k);
            std::string want = bytesOf(sizes[k], k);
            // Only the empty value may come back either way. If it is reported as a value, the
            // checks below still demand that it has no bytes.
            if (want.empty() && row->inds[1] == 1)
                continue; // an empty long value may read as NULL
            EXPECT_EQ(row->inds[1], 2);
            std::string got = readValue(st, *row, 1);
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want);
        }
        // Segments are asked of blob-type columns of the row, with room.
        std::vector<char> seg(100);
        LONG n = -1;
        // Each of the five calls breaks one condition: column 0 is a number, column 2 lies past
        // the last one, -1 is negative, a length of 0 leaves no room, and the count pointer is
        // null.
        EXPECT_EQ(DB_stream_get_blob_segment(st.s, 0, 100, &n, seg.data()), -66);
        EXPECT_EQ(DB_stream_get_blob_segment(st.s, 2, 100, &n, seg.data()), -66);
        EXPECT_EQ(DB_stream_get_blob_segment(st.s, -1, 100, &n, seg.data()), -66);
        EXPECT_EQ(DB_stream_get_blob_segment(st.s, 1, 0, &n, seg.data()), -66);
        EXPECT_EQ(DB_stream_get_blob_segment(st.s, 1, 100, nullptr, seg.data()), -66);
        // The refused requests must not disturb the stream, which still reports a regular end of
        // rows.
        EXPECT_EQ(nextRow(st, *row), -4);
    }
    {
        SqlIoTestStream st(db.get(), specOf(250, 50000));
        auto row = openSelect(st, u"SELECT id, b, c FROM fetch_lobs ORDER BY id");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->defs[1].zel_type, ZE_BLOB_TYPE);
        EXPECT_EQ(row->defs[2].zel_type, ZE_CLOB_TYPE);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(nextRow(st, *row), 0);
            if (k == 4) {
                EXPECT_EQ(row->inds[1], 1);
                EXPECT_EQ(row->inds[2], 1);
                continue;
            }
            EXPECT_EQ(row->get<int32_t>(0), k);
            // The empty BLOB was stored as an empty locator, so it has to read as a value without
            // bytes and not as NULL.
            EXPECT_EQ(row->inds[1], 2);
            // The stand-in database reads an empty character LOB as NULL.
            EXPECT_EQ(row->inds[2], sizes[k] == 0 && row->inds[2] == 1 ? 1 : 2);
            // Unlike a LONG RAW value, a BLOB delivers no bytes with its row. The length of -1
            // makes readValue fetch everything from the first segment on.
            EXPECT_EQ(row->blob(1).blob_length, -1);
            std::string want = bytesOf(sizes[k], k);
            std::string got = readValue(st, *row, 1);
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want);
            std::u16string wantText = charsOf(sizes[k], k);
            if (row->inds[2] == 1)
                continue;
            std::string gotText = readValue(st, *row, 2);
            // The text arrives as raw UTF-16 bytes, two per unit: the 150000 characters come back
            // as 300000 bytes.
            EXPECT_EQ(gotText.size(), wantText.size() * 2);
            EXPECT_TRUE(gotText == std::string(reinterpret_cast<const char*>(wantText.data()),
                                               wantText.size() * 2));
        }
    }
    ddl(db.get(), u"DROP TABLE fetch_longraw");
    ddl(db.get(), u"DROP TABLE fetch_lobs");
}

// ---- Failures ---------------------------------------------------------------------------

TEST(DbSqlIo, ParseErrorsOfADirectPrepareMapToEngineCodes) {
    // Pairs a database error number with the code the stream must return for it; four different
    // numbers show that the mapping is not one common failure code.
    struct Case {
        int32_t oracle;
        int engine;
    } cases[] = {{920, -42}, {942, -37}, {904, -38}, {1722, -51}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.oracle);
        LayerConn c;
        // The fault hits the first prepare only, so the second prepare at the end of the round can
        // succeed on the same connection and stream.
        dbtest::connectFake(c, {}, {{FaultKind::Prepare, 1, k.oracle}});
        SqlIoTestStream st(c.get(), specOf(100, 50000));
        ASSERT_NE(st.s, nullptr);
        EXPECT_EQ(DB_stream_prepare_sql(st.s, u"SELECT a FROM t", 1), k.engine);
        EXPECT_EQ(st->xerr.zel_error, k.engine);
        // The database's own number is kept beside the mapped code, so a caller can still report
        // the original cause.
        EXPECT_EQ(st->xerr.ext_error, k.oracle);
        // The statement was dropped: the next prepare starts clean.
        EXPECT_EQ(st->sda.stmthp, nullptr);
        EXPECT_EQ(DB_stream_prepare_sql(st.s, u"SELECT a FROM t", 1), 0);
    }
}

TEST(DbSqlIo, AFailedBatchFetchEndsTheRowsWithTheMappedCode) {
    ORA_NEED_PG();
    struct Case {
        int32_t oracle;
        int engine;
    } cases[] = {{920, -42}, {1722, -51}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.oracle);
        LayerConn c;
        ASSERT_EQ(dbtest::connectWith(
                      c,
                      [&] {
                          // The fault is laid over a session to the real test database, so the
                          // rows before the failure are genuine.
                          return makeFaultSession(makePgSession(oratest::pgOptions()),
                                                  {{FaultKind::Fetch, 1, k.oracle}});
                      },
                      u"postgres", u""),
                  0);
        db_get_unicode_env(c.get());
        ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
        // This test connects without PgLayer, so it needs its own guard for the pools. Its place
        // matters: declared after the connection and before the stream, it frees the pools once
        // the stream is gone and while the connection still exists.
        struct Pools {
            _DB_ConnectionRecord* conn;
            ~Pools() { db_buffer_pools_free(conn, nullptr); }
        } pools{c.get()};
        ASSERT_NO_FATAL_FAILURE(freshTypes(c.get(), 30));
        // Ten rows per fetch against 30 in the table makes sure that rows are still due when the
        // fault strikes.
        SqlIoTestStream st(c.get(), specOf(10, 50000));
        auto row = openSelect(st, kTypesSelect);
        ASSERT_NE(row, nullptr);
        // The first batch comes with the execute; the second fetch fails.
        int rc = 0, got = 0;
        while ((rc = nextRow(st, *row)) == 0)
            EXPECT_EQ(row->get<int32_t>(0), got++);
        // The rows received before the failure are all handed out first; the error comes only in
        // place of the eleventh row.
        EXPECT_EQ(got, 10);
        EXPECT_EQ(rc, k.engine);
        EXPECT_EQ(st->xerr.ext_error, k.oracle);
        // No row is made up after the failure.
        EXPECT_NE(nextRow(st, *row), 0);
        ddl(c.get(), u"DROP TABLE fetch_types");
    }
}

TEST(DbSqlIo, ExhaustedMemoryDuringExecuteOrFetchFailsCleanly) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    ASSERT_NO_FATAL_FAILURE(freshTypes(db.get(), 12));
    // Each round lets a later allocation fail, so every allocation made by the execute and the
    // fetches is hit in turn until a round needs fewer than n.
    for (long n = 1; n < 200; ++n) {
        SCOPED_TRACE(n);
        SqlIoTestStream st(db.get(), specOf(5, 50000));
        // Prepare and describe are done before the failure is armed, so the counting starts with
        // the execute.
        auto row = openSelect(st, kTypesSelect, false);
        ASSERT_NE(row, nullptr);
        bool fired;
        int rc;
        int got = 0;
        {
            // Armed for this block only, so the stream is freed at the end of the round with
            // allocations working again.
            ZesAllocFailure fail(n);
            rc = DB_stream_execute_query(st.s, 0, 0, nullptr, row->values.data());
            // One status serves both steps: a failed execute skips the fetches, and otherwise rc
            // ends as the status of the last fetch.
            while (rc == 0 && (rc = nextRow(st, *row)) == 0)
                EXPECT_EQ(row->get<int32_t>(0), got++);
            // Has to be read before the block ends, because the object that knows it is destroyed
            // there.
            fired = fail.fired();
        }
        // No allocation failed in this round, so it must behave like a normal run: all 12 rows,
        // then the end. Larger values of n would change nothing, so the loop stops.
        if (!fired) {
            EXPECT_EQ(rc, -4);
            EXPECT_EQ(got, 12);
            break;
        }
        // A failure is reported, never a short result.
        EXPECT_TRUE(rc != 0 && rc != -4) << rc << " after " << got << " rows";
    }
    ddl(db.get(), u"DROP TABLE fetch_types");
}

// ---- Names ------------------------------------------------------------------------------

TEST(DbSqlIo, TheRowIdColumnIsKnownByItsNameAndItsTable) {
    LayerConn c;
    dbtest::connectFake(c, {});
    SqlIoTestStream st(c.get(), specOf(100, 50000));
    ZE_REGINFO reg{};
    std::u16string owner = u"POSTGRES", table = u"PARCELS", rowid = u"OBJECTID";
    // One unit more than the length is copied so that the terminator goes along, here and in the
    // other names.
    std::memcpy(reg.owner, owner.c_str(), (owner.size() + 1) * 2);
    std::memcpy(reg.table, table.c_str(), (table.size() + 1) * 2);
    std::memcpy(reg.rowid_column, rowid.c_str(), (rowid.size() + 1) * 2);
    // A name may be bare or qualified by table or by owner and table, in either case of letters.
    // Each qualifier given has to match the registration, and the name has to match as a whole:
    // objectid2 only begins with the right one.
    struct Case {
        const char16_t* item;
        int want;
    } cases[] = {
        {u"objectid", 1},         {u"OBJECTID", 1},
        {u"parcels.objectid", 1}, {u"postgres.parcels.objectid", 1},
        {u"roads.objectid", 0},   {u"bob.parcels.objectid", 0},
        {u"objectid2", 0},        {u"name", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(db_is_row_id_column(st.s, &reg, k.item), k.want) << dbtest::S(k.item).size();
    // A registration without a row id column must not match, even for the usual name of one.
    ZE_REGINFO none{};
    EXPECT_EQ(db_is_row_id_column(st.s, &none, u"objectid"), 0);
}

TEST(DbSqlIo, ALayerMustBeOneOfTheStreamsTables) {
    LayerConn c;
    dbtest::connectFake(c, {});
    SqlIoTestStream st(c.get(), specOf(100, 50000));
    _ZE_LayerRecord layer{};
    std::u16string owner = u"POSTGRES", table = u"PARCELS";
    std::memcpy(layer.owner, owner.c_str(), (owner.size() + 1) * 2);
    std::memcpy(layer.table, table.c_str(), (table.size() + 1) * 2);
    // No tables and no table name yet: any layer fits.
    EXPECT_EQ(db_verify_layer_compatibility(st.s, &layer), 0);
    // The stream's own table.
    std::memcpy(st->layer_owner, owner.c_str(), (owner.size() + 1) * 2);
    // Twelve bytes are the five letters and the terminator, in two-byte units.
    std::memcpy(st->layer_table, u"ROADS", 12);
    EXPECT_EQ(db_verify_layer_compatibility(st.s, &layer), -24);
    std::memcpy(st->layer_table, table.c_str(), (table.size() + 1) * 2);
    EXPECT_EQ(db_verify_layer_compatibility(st.s, &layer), 0);
    // A table list: any of its tables.
    std::u16string t1 = u"roads", t2 = u"postgres.parcels";
    // The array only points at the local strings and owns nothing, so the stream may refer to it
    // only while they exist.
    WCHAR* tables[] = {t1.data(), t2.data()};
    st->tables = tables;
    // The match is the second entry, written in lower case and with its owner, so the search has
    // to go past the first table and compare names without regard to case.
    st->num_tables = 2;
    EXPECT_EQ(db_verify_layer_compatibility(st.s, &layer), 0);
    // Only roads is left in the list. The stream's own table still names PARCELS, so the refusal
    // shows that the list takes precedence when there is one.
    st->num_tables = 1;
    EXPECT_EQ(db_verify_layer_compatibility(st.s, &layer), -24);
    // Taken away before the test ends, so that freeing the stream does not come across an array
    // that lives on the stack.
    st->tables = nullptr;
    st->num_tables = 0;
}

TEST(DbSqlIo, APredefinedQueryIsPreparedOnceInTheConnectionsCache) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    // Gives the connection's statement cache room for cursors before the first stream prepares
    // anything.
    db->cache.max_cursors = 50;
    ASSERT_NO_FATAL_FAILURE(freshTypes(db.get(), 12));
    const char16_t* sql = kTypesSelect;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Each round has its own stream, so a statement found again in the second round can only
        // have been kept by the connection.
        SqlIoTestStream st(db.get(), specOf(5, 50000));
        // These fields mark the stream's next statement as a predefined query and have to be set
        // before openSelect prepares it.
        st->predefined_query = 1;
        st->predefined_query_reg_id = 7;
        st->predefined_query_kind = 6;
        st->predefined_query_made = 1; // as the predefined query's text was made
        auto row = openSelect(st, sql);
        ASSERT_NE(row, nullptr);
        // The stream runs the cache's statement, not one of its own.
        EXPECT_EQ(st->sda.stmthp, nullptr);
        // The first round finds nothing in the cache and the second finds the statement once, so
        // the hit count equals the round number, while the count of created statements stays at 1.
        EXPECT_EQ(db->cache.generic_hits, round);
        EXPECT_EQ(db->cache.generic_created, 1);
        expectTypeRows(st, *row, 12);
    }
    // Both streams are gone by now, so no stream still runs on a cached statement when the cache
    // is emptied.
    db_cache_free(db.get());
    ddl(db.get(), u"DROP TABLE fetch_types");
}

// Writes the large values through the stream's own insert path and not through direct binds, then
// reads them with an ordinary select on a second stream.
TEST(DbSqlIo, LargeValuesOfAnInsertStreamComeBackByteForByte) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    std::u16string user = u"POSTGRES";
    std::copy(user.begin(), user.end(), db->session_user);
    ddl(db.get(), u"DROP TABLE fetch_edit_lobs");
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_edit_lobs (id NUMBER(10) NOT NULL, raw_v LONG "
                            u"RAW, blob_v BLOB, clob_v CLOB, nclob_v NCLOB)"),
              0);
    const size_t sizes[] = {0, 1, 150000, 60000};
    std::vector<ZE_COLUMN_DEFW> defs(5);
    const char16_t* names[] = {u"ID", u"RAW_V", u"BLOB_V", u"CLOB_V", u"NCLOB_V"};
    const int32_t types[] = {ZE_INT32_TYPE, ZE_BLOB_TYPE, ZE_BLOB_TYPE, ZE_CLOB_TYPE,
                             ZE_NCLOB_TYPE};
    std::vector<WCHAR*> namePtrs;
    // Holds writable copies of the names, since the insert call takes non-const pointers. It must
    // not grow afterwards, or the collected pointers would dangle.
    std::vector<std::u16string> nameText(names, names + 5);
    for (int i = 0; i < 5; ++i) {
        std::memset(&defs[size_t(i)], 0, sizeof(ZE_COLUMN_DEFW));
        std::memcpy(defs[size_t(i)].column_name, names[i], (nameText[size_t(i)].size() + 1) * 2);
        defs[size_t(i)].zel_type = types[i];
        defs[size_t(i)].nulls_allowed = 1;
        defs[size_t(i)].row_id_type = 3;
        namePtrs.push_back(nameText[size_t(i)].data());
    }
    {
        SqlIoTestStream st(db.get(), specOf(100, 50000));
        ASSERT_EQ(DB_stream_init_insert_table(st.s, u"POSTGRES.FETCH_EDIT_LOBS", nullptr, 0, 5,
                                              namePtrs.data(), nullptr),
                  0);
        ASSERT_EQ(DB_stream_init_array_insert(st.s, 5, defs.data(), 1), 0);
        for (int k = 0; k < 4; ++k) {
            std::string raw = bytesOf(sizes[k], k);
            std::u16string text = charsOf(sizes[k], k);
            int32_t id = k;
            // Length first, then the buffer. For the two text columns below the length is in
            // bytes, twice the number of characters.
            ZE_BLOB_INFO r = {LONG(raw.size()), raw.data()};
            ZE_BLOB_INFO b = r;
            ZE_BLOB_INFO c = {LONG(text.size() * 2), reinterpret_cast<CHAR*>(text.data())};
            ZE_BLOB_INFO n = {LONG(text.size() * 2), reinterpret_cast<CHAR*>(text.data())};
            int16_t ind[5] = {2, 2, 2, 2, 2};
            // These pointers lead to locals that end with each round, before the flush after the
            // loop, so the stream cannot go back to them for a row it still buffers.
            void* values[5] = {&id, &r, &b, &c, &n};
            ASSERT_EQ(DB_stream_execute_insert_table(st.s, ind, values, 1, 0), 0) << k;
        }
        int32_t id = 9;
        int16_t ind[5] = {2, 1, 1, 1, 1};
        // A column marked 1 in the indicators needs no value, so its pointer may be null.
        void* values[5] = {&id, nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(DB_stream_execute_insert_table(st.s, ind, values, 1, 0), 0);
        // Rows may still be waiting in the stream's arrays, so they are written and the status
        // checked before the stream is freed.
        ASSERT_EQ(DB_stream_flush_buffered_inserts(st.s), 0);
    }
    SqlIoTestStream st(db.get(), specOf(250, 50000));
    auto row = openSelect(
        st, u"SELECT id, raw_v, blob_v, clob_v, nclob_v FROM fetch_edit_lobs ORDER BY id");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->defs.size(), 5u);
    EXPECT_EQ(row->defs[3].zel_type, ZE_CLOB_TYPE);
    EXPECT_EQ(row->defs[4].zel_type, ZE_NCLOB_TYPE);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(nextRow(st, *row), 0);
        if (k == 4) {
            EXPECT_EQ(row->get<int32_t>(0), 9);
            for (int c = 1; c < 5; ++c) {
                EXPECT_EQ(row->inds[size_t(c)], 1);
            }
            continue;
        }
        EXPECT_EQ(row->get<int32_t>(0), k);
        const std::string raw = bytesOf(sizes[k], k);
        const std::u16string text = charsOf(sizes[k], k);
        const std::string textBytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        // In the order of columns 1 to 4, hence the index c - 1: both binary columns got the same
        // bytes, and both character columns the same UTF-16 text.
        const std::string want[] = {raw, raw, textBytes, textBytes};
        for (int c = 1; c < 5; ++c) {
            SCOPED_TRACE(c);
            // An empty large value is kept as NULL, as the DBMS keeps it.
            if (sizes[k] == 0 && row->inds[size_t(c)] == 1)
                continue;
            ASSERT_EQ(row->inds[size_t(c)], 2);
            std::string got = readValue(st, *row, c);
            EXPECT_EQ(got.size(), want[c - 1].size());
            EXPECT_TRUE(got == want[c - 1]);
        }
    }
    EXPECT_EQ(nextRow(st, *row), -4);
    db_free_SQLstring_pool(db.get());
    ddl(db.get(), u"DROP TABLE fetch_edit_lobs");
}

// ---- Row locks on fetch -------------------------------------------------------------

namespace sqlio {

// The server's registration of fetch_locked: row locks allowed, row id ID.
int lockedRegistration(void*, const WCHAR* name, ZE_REGINFO* reg) {
    // The name is compared without regard to case; any other name gets -220, so only this one
    // table is known as registered.
    if (ZES_wstrcasecmp(name, u"fetch_locked") != 0)
        return -220;
    *reg = ZE_REGINFO{};
    // The id is also the number in the name of the lock table: locks for registration 91 go to
    // l91, which the test creates itself.
    reg->id = 91;
    reg->flags = 0x1 | 0x2 | 0x20;
    // The counts include the terminator: 8 letters and 1 here, 12 and 1 for the table, 2 and 1 for
    // the column.
    std::char_traits<char16_t>::copy(reg->owner, u"POSTGRES", 9);
    std::char_traits<char16_t>::copy(reg->table, u"FETCH_LOCKED", 13);
    std::char_traits<char16_t>::copy(reg->rowid_column, u"ID", 3);
    return 0;
}

// Fetches every row of a layer query on fetch_locked with the mask, then
// frees the stream (which writes the locks).
int fetchWithMask(_DB_ConnectionRecord* conn, int32_t mask, const std::u16string& where) {
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    std::char_traits<char16_t>::copy(info.construct->tables[0], u"fetch_locked", 13);
    // The query info gets its own copy of the clause and not a pointer into the caller's string.
    info.construct->where = ZES_wstrdup(where.c_str());
    EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, 1, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 1;
    // Only NAME is asked for, so the row ids needed for the locks do not come from the columns the
    // caller selected.
    std::char_traits<char16_t>::copy(info.columns[0], u"NAME", 5);
    int rows = 0;
    {
        SqlIoTestStream st(conn, specOf(100, 50000));
        // Set before the layer query is built and run, so the stream knows from the start that the
        // fetched rows are to be locked or unlocked.
        st->rowlock_mask = mask;
        EXPECT_EQ(DB_stream_init_query_layer(st.s, &info, nullptr, nullptr, nullptr), 0);
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
        if (count > 0) {
            Row row(count, defs);
            EXPECT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, row.values.data()), 0);
            int rc;
            while ((rc = nextRow(st, row)) == 0)
                ++rows;
            EXPECT_EQ(rc, -4);
        }
        // Placed outside the condition so the array is freed in either case; a null pointer is
        // allowed here, and the Row had its own copy.
        std::free(defs);
    }
    // The query info is cleared only after the stream that was set up from it has been freed.
    ZES_queryinfo_clear(&info);
    return rows;
}

// The locked row ids with their users, in order.
std::u16string locks(_DB_ConnectionRecord* conn) {
    // Read through a stream without a lock mask, so looking at the locks does not change them.
    SqlIoTestStream st(conn, specOf(100, 50000));
    auto row = openSelect(st, u"SELECT row_id, user_name FROM l91 ORDER BY row_id");
    std::u16string out;
    // The row may be null because openSelect only records a failure; the result is then empty and
    // the caller's comparison fails.
    while (row && nextRow(st, *row) == 0)
        out += dbtest::W(std::to_string(row->get<int32_t>(0)).c_str()) + u":" + row->text(1) + u" ";
    return out;
}

} // namespace sqlio

TEST(DbSqlIo, FetchesLockOrUnlockTheRowsTheyDeliver) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    // This name is what the lock table is expected to hold as the owner of each lock.
    std::char_traits<char16_t>::copy(db->session_user, u"POSTGRES", 9);
    // The member has a general callback type, so the function is cast to it; its signature has to
    // remain the one the layer calls it with.
    db->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&lockedRegistration);
    ddl(db.get(), u"DROP TABLE fetch_locked");
    ddl(db.get(), u"DROP TABLE l91");
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_locked (id NUMBER(10) NOT NULL, name "
                            u"VARCHAR2(20))"),
              0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_locked (id, name) SELECT 1, 'a' FROM DUAL UNION "
                            u"ALL SELECT 2, 'b' FROM DUAL UNION ALL SELECT 3, 'c' FROM DUAL "
                            u"UNION ALL SELECT 4, 'd' FROM DUAL"),
              0);
    // The primary key allows one lock per row, whoever holds it.
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE l91 (row_id INTEGER NOT NULL, user_name "
                            u"NVARCHAR2(32) NOT NULL, CONSTRAINT l91_pk PRIMARY KEY (row_id))"),
              0);
    // Locked on fetch: the rows delivered, for the session's user.
    EXPECT_EQ(fetchWithMask(db.get(), DB_RL_LOCK_ON_FETCH, u"id < 4"), 3);
    // Row 4 was not delivered by the query, so it must have no lock.
    EXPECT_EQ(locks(db.get()), u"1:POSTGRES 2:POSTGRES 3:POSTGRES ");
    // Unlocked on fetch: only the rows delivered.
    EXPECT_EQ(fetchWithMask(db.get(), DB_RL_UNLOCK_ON_FETCH, u"id IN (1, 3, 4)"), 3);
    // Row 2 was not delivered this time and keeps its lock. Row 4 was delivered without ever
    // having been locked, which must not count as an error.
    EXPECT_EQ(locks(db.get()), u"2:POSTGRES ");
    db_free_SQLstring_pool(db.get());
    ddl(db.get(), u"DROP TABLE fetch_locked");
    ddl(db.get(), u"DROP TABLE l91");
}

TEST(DbSqlIo, OneStreamRunsSelectsOfDifferentColumnTypesInTurn) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    ddl(db.get(), u"DROP TABLE fetch_turns");
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_turns (id NUMBER(10) NOT NULL, body LONG RAW, "
                            u"b BLOB, s VARCHAR2(10))"),
              0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_turns (id, s) VALUES (1, 'one')"), 0);
    ASSERT_EQ(ddl(db.get(), u"UPDATE fetch_turns SET body = HEXTORAW('0102'), b = "
                            u"HEXTORAW('030405')"),
              0);
    // One row per fetch throughout, the same count of columns, other types.
    SqlIoTestStream st(db.get(), specOf(1, 50000));
    // The second column changes from text to LONG RAW, BLOB and number while the column count
    // stays at two, so arrays kept from the previous statement would have the wrong type in the
    // same place.
    const struct {
        const char16_t* sql;
        const char* want;
    } turns[] = {
        {u"SELECT id, s FROM fetch_turns", "1 one"},
        {u"SELECT id, body FROM fetch_turns", "1 0102"},
        {u"SELECT id, b FROM fetch_turns", "1 030405"},
        {u"SELECT id, id FROM fetch_turns", "1 1"},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.want);
        auto row = openSelect(st, t.sql);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(nextRow(st, *row), 0);
        std::string got = std::to_string(row->get<int32_t>(0)) + " ";
        // Decides by the described type and not by the expected one, so a stale description leads
        // to a visibly different text.
        switch (row->defs[1].zel_type) {
        case ZE_STRING_TYPE:
            for (char16_t ch : row->text(1))
                got.push_back(char(ch));
            break;
        case ZE_BLOB_TYPE:
            // The unsigned type matters: a negative char would be widened to eight hex digits and
            // cut off in the small buffer.
            for (unsigned char ch : readValue(st, *row, 1)) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", ch);
                got += hex;
            }
            break;
        default:
            got += std::to_string(row->get<int32_t>(1));
        }
        EXPECT_EQ(got, t.want);
        EXPECT_EQ(nextRow(st, *row), -4);
    }
    ddl(db.get(), u"DROP TABLE fetch_turns");
}

namespace sqlio {

// Every row the stream hands out, each value as text, ';' between rows.
std::string allRows(SqlIoTestStream& st, Row& row) {
    std::string out;
    int rc;
    while ((rc = nextRow(st, row)) == 0) {
        // The separator goes before each row but the first, so the text has none at its end and
        // compares directly with the expected one.
        if (!out.empty())
            out += ';';
        for (size_t i = 0; i < row.defs.size(); ++i) {
            const int c = int(i);
            if (i > 0)
                out += ' ';
            // Checked before the value is read, because the buffer of a NULL column may hold
            // anything. The word makes a NULL distinct from an empty string.
            if (row.inds[i] == 1) {
                out += "null";
                continue;
            }
            switch (row.defs[i].zel_type) {
            case ZE_INT16_TYPE:
                out += std::to_string(row.get<int16_t>(c));
                break;
            case ZE_INT32_TYPE:
                out += std::to_string(row.get<int32_t>(c));
                break;
            case ZE_INT64_TYPE:
                out += std::to_string(row.get<int64_t>(c));
                break;
            case ZE_FLOAT64_TYPE: {
                char text[32];
                // The short format prints the test's fractions as they were written, such as 1.5
                // and -0.25.
                std::snprintf(text, sizeof text, "%g", row.get<double>(c));
                out += text;
                break;
            }
            default:
                for (char16_t ch : row.text(c))
                    out.push_back(char(ch));
            }
        }
    }
    // The rows collected so far are added to the message, which shows how far the stream came
    // before a failure.
    EXPECT_EQ(rc, -4) << out;
    return out;
}

struct SelectTurn {
    const char16_t* sql;
    const char* want;
};

// Each select defined on the stream in turn and read to its end, twice
// over; `between` runs after each.
template <typename Between>
void readInTurn(SqlIoTestStream& st, const std::vector<SelectTurn>& turns, Between between) {
    // The second pass makes the first select also follow the last one and repeats each change of
    // columns once the stream has already run all of them.
    for (int pass = 0; pass < 2; ++pass)
        for (const SelectTurn& t : turns) {
            SCOPED_TRACE(t.want);
            // A new Row for each turn, since its buffers follow the description of the new
            // statement.
            auto row = openSelect(st, t.sql);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(allRows(st, *row), t.want);
            between();
        }
}

} // namespace sqlio

// One stream defined again and again, each definition read to its end: its
// execution and fetch arrays are the new statement's, whatever the earlier
// one had (more columns, fewer, other types in the same places).
TEST(DbSqlIo, AStreamDefinedAgainHandsOutTheRowsOfItsNewStatement) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    ddl(db.get(), u"DROP TABLE fetch_again");
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_again (id NUMBER(10) NOT NULL, s VARCHAR2(20), "
                            u"f NUMBER(15,4), big NUMBER(18))"),
              0);
    // The value 10000000000 does not fit 32 bits, so the column has to be read as a 64-bit
    // integer.
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_again VALUES (1, 'one', 1.5, 10000000000)"), 0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_again VALUES (2, 'two', NULL, -7)"), 0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_again VALUES (3, NULL, -0.25, 3)"), 0);
    // The table's three rows are far below the array size of 250, so what is tested is the change
    // of statement and not the crossing of batches.
    SqlIoTestStream st(db.get(), specOf(250, 50000));
    const std::vector<SelectTurn> turns = {
        {u"SELECT id, s FROM fetch_again ORDER BY id", "1 one;2 two;3 null"},
        // More columns.
        {u"SELECT id, s, f, big, s, id FROM fetch_again ORDER BY id",
         "1 one 1.5 10000000000 one 1;2 two null -7 two 2;3 null -0.25 3 null 3"},
        // Fewer.
        {u"SELECT id FROM fetch_again ORDER BY id", "1;2;3"},
        // Other types where the earlier ones were.
        {u"SELECT s, f, id FROM fetch_again ORDER BY id DESC", "null -0.25 3;two null 2;one 1.5 1"},
        {u"SELECT big, s FROM fetch_again WHERE id > 1 ORDER BY id", "-7 two;3 null"},
    };
    readInTurn(st, turns, [] {});
    ddl(db.get(), u"DROP TABLE fetch_again");
}

// Statements closed between definitions, as a server closes a stream after
// each query, while a second stream of the connection runs the predefined
// query on the connection's cached statement: each definition reads its own
// columns and rows, a null where the statement before had a value (and a
// value where it had a null), however the arrays of the closed statements
// were reused.
TEST(DbSqlIo, StatementsClosedInTurnReadTheirOwnRowsBesideACachedStatement) {
    ORA_NEED_PG();
    PgLayer db;
    ASSERT_TRUE(db.ok);
    db->cache.max_cursors = 50;
    ASSERT_NO_FATAL_FAILURE(freshTypes(db.get(), 12));
    ddl(db.get(), u"DROP TABLE fetch_closed");
    ASSERT_EQ(ddl(db.get(), u"CREATE TABLE fetch_closed (id NUMBER(10) NOT NULL, s VARCHAR2(20), "
                            u"t VARCHAR2(20), big NUMBER(18))"),
              0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_closed VALUES (1, 'one', NULL, 10000000000)"), 0);
    ASSERT_EQ(ddl(db.get(), u"INSERT INTO fetch_closed VALUES (2, NULL, 'deux', -7)"), 0);
    // Both streams share the connection and its buffer pools, so arrays given back by one may be
    // used next by the other.
    SqlIoTestStream st(db.get(), specOf(250, 50000));
    // With at most 5 rows per fetch, the 12 rows of the cached query take several fetches.
    SqlIoTestStream other(db.get(), specOf(5, 50000));
    const std::vector<SelectTurn> turns = {
        {u"SELECT id, s FROM fetch_closed ORDER BY id", "1 one;2 null"},
        // The same places, the nulls where the values were.
        {u"SELECT id, t FROM fetch_closed ORDER BY id", "1 null;2 deux"},
        {u"SELECT big, s, t, id FROM fetch_closed ORDER BY id DESC",
         "-7 null deux 2;10000000000 one null 1"},
        {u"SELECT id FROM fetch_closed WHERE id = 2", "2"},
        {u"SELECT s, id FROM fetch_closed ORDER BY id", "one 1;null 2"},
    };
    readInTurn(st, turns, [&] {
        // Closed here and not freed: the same stream is prepared again in the next turn.
        DB_stream_close(st.s, 0, 0);
        // The other stream's predefined query between two of them.
        other->predefined_query = 1;
        // The marks of the predefined query are set before every prepare of this stream, since a
        // close lies between two of them.
        other->predefined_query_reg_id = 7;
        other->predefined_query_kind = 6;
        other->predefined_query_made = 1;
        auto typed = openSelect(other, kTypesSelect);
        // A failure leaves only the lambda; the remaining turns still run.
        ASSERT_NE(typed, nullptr);
        // The stream has no statement of its own, so its rows come from the connection's cached
        // one.
        EXPECT_EQ(other->sda.stmthp, nullptr);
        expectTypeRows(other, *typed, 12);
        DB_stream_close(other.s, 0, 0);
    });
    // The predefined query ran ten times, five turns in each of two passes, and its statement was
    // created once.
    EXPECT_EQ(db->cache.generic_created, 1);
    // Both streams were closed in the last turn, so neither is running on a cached statement when
    // the cache is freed.
    db_cache_free(db.get());
    ddl(db.get(), u"DROP TABLE fetch_closed");
    ddl(db.get(), u"DROP TABLE fetch_types");
}
