// Edit streams on the server against the test cluster: rows a client sends
// (one at a time and in row buffers) land in the table as sent; deletes by
// id, by list and by where clause remove what they name; broken buffers and
// clauses are refused before anything is written.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChanlTestPair.h"
#include "DbEditTestEnv.h"
#include "DbTestEnv.h"
#include "RowHolder.h"
#include "SvTestInstance.h"
#include "dbconn.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "svr_insert.h"
#include "svr_tovren.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelsock.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

namespace {

using dbtest::W;

// An unset variable and an empty one both come back as an empty string, so callers need a single
// empty() check and never build a string from a null pointer.
std::string insertTestRolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in.
// It has to come before an EditServer is made, since the constructor opens the instance with this
// password. Under CI a missing password is a failure, elsewhere the test is skipped.
#define SV_INSERT_NEED_ROLES()                                                                     \
    do {                                                                                           \
        ORA_NEED_PG();                                                                             \
        if (insertTestRolePassword("ORA_TEST_ZEL_PASSWORD").empty()) {                             \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
    } while (0)

// Shared by both ends: the server's stream settings and the client's SB_init take the same 65536
// bytes, so a buffer the client can fill is one the server can hold. The refusal test counts on
// this when it announces one byte more.
enum : LONG { kInsertTestBufferBytes = 64 * 1024 };

// A server opened on the installed instance as the engine owner, one stream,
// and a channel pair whose server end the operations read.
struct EditServer {
    // Zero-filled, so fields the constructor does not set are 0 or null. It comes from calloc and
    // must go back through free.
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    _SV_StreamRecord* stream = nullptr;
    ChanlTestPair pair;
    // Stays nonzero until both open_instance and stream_create have answered 0. ASSERT macros
    // cannot be used in a constructor, so each test checks this value before it touches the
    // stream.
    int opened = -1;

    EditServer() {
        svtest::installOnce();
        h->threadedMode = 1;
        std::u16string u = W("zel"), p = W(insertTestRolePassword("ORA_TEST_ZEL_PASSWORD").c_str()),
                       database = W("zel");
        WCHAR schema[257] = {0};
        // sizeof of a char16_t literal counts its terminator, so these copies move 8 bytes, three
        // letters and the closing zero.
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::memcpy(h->userName, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        opened = open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel");
        // Leaves stream and channel null; the destructor still runs on this half-opened handle.
        if (opened != 0)
            return;
        h->clientRelease = 89106;
        h->channel = pair.server;
        // Equal minimum and maximum leave the row buffer one possible size, the one the client
        // uses.
        h->streamSpec[SV_SPEC_MIN_SIZE] = kInsertTestBufferBytes;
        h->streamSpec[SV_SPEC_MAX_SIZE] = kInsertTestBufferBytes;
        h->streamSpec[SV_SPEC_MIN_OBJECTS] = 1;
        h->streamSpec[SV_SPEC_MAX_ARRAY_SIZE] = 100;
        h->streamSpec[SV_SPEC_STREAM_POOL_SIZE] = 2;
        h->streamSpec[SV_SPEC_RASTER_BUF_SIZE] = 1024;
        opened = stream_create(h, &stream, 0);
    }
    // Streams go first, while the connection and the channel are still there. The pair is a
    // member, so it is destroyed only after this body has ended and outlives all that used its
    // server end.
    ~EditServer() {
        // The streams' edit records go with them.
        destroy_server_streams(h);
        h->channel = nullptr; // the pair's
        stop_engine(h);
        std::free(h);
        db_oci_set_session_factory(nullptr);
    }
    _DB_ConnectionRecord* conn() { return h->dbConnection; }
    // With must 0 a failure is ignored, which lets callers drop a table that may not exist. A
    // failed ASSERT returns from this method only, so the caller runs on unless it checks for
    // fatal failures itself. The message gives just the statement's length.
    void ddl(const char16_t* sql, int must = 1) {
        int rc = db_execute_ddlsql(conn(), sql, must, DB_EXEC_COMMIT);
        if (must) {
            ASSERT_EQ(rc, 0) << dbtest::S(sql).size();
        }
    }
    // The names are copied because init_insert_table takes pointers to writable text. The pointers
    // are gathered once the vector is complete, since growing it could move the strings, and they
    // are valid only until this method returns.
    int initInsert(const char16_t* table, const std::vector<const char16_t*>& columns) {
        std::vector<std::u16string> names(columns.begin(), columns.end());
        std::vector<WCHAR*> ptrs;
        for (auto& n : names)
            ptrs.push_back(&n[0]);
        return init_insert_table(stream, table, static_cast<SHORT>(ptrs.size()), ptrs.data());
    }
};

ZE_COLUMN_DEFW columnDef(const char16_t* name, LONG type, LONG size = 0, SHORT digits = 0,
                         BOOL nulls = 1) {
    ZE_COLUMN_DEFW d;
    std::memset(&d, 0, sizeof d);
    std::u16string n(name);
    // The count includes the terminator, so name plus one unit must fit column_name.
    std::memcpy(d.column_name, n.c_str(), sizeof(char16_t) * (n.size() + 1));
    d.zel_type = type;
    d.size = size;
    d.decimal_digits = digits;
    d.nulls_allowed = nulls;
    d.row_id_type = 3;
    return d;
}

// A table of every scalar column type, made by the layer as a client's
// create would make it.
const std::vector<ZE_COLUMN_DEFW> kScalarDefs = {columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                                 columnDef(u"I16", ZE_INT16_TYPE, 4),
                                                 columnDef(u"F32", ZE_FLOAT32_TYPE),
                                                 columnDef(u"F64", ZE_FLOAT64_TYPE, 15, 4),
                                                 columnDef(u"S", ZE_STRING_TYPE, 40),
                                                 columnDef(u"NS", ZE_NSTRING_TYPE, 40),
                                                 columnDef(u"D", ZE_DATE_TYPE),
                                                 columnDef(u"I64", ZE_INT64_TYPE, 18)};
// The order of the insert, not of the table: S is second here and fifth in kScalarDefs. A server
// that matched columns by position instead of by name would put values in the wrong columns.
const std::vector<const char16_t*> kScalarColumns = {u"ID",  u"S",  u"I16", u"F32",
                                                     u"F64", u"NS", u"D",   u"I64"};
// Runs parallel to kScalarColumns. The client lays out its rows by these types and fill() writes
// by these positions, so all three must change together.
const std::vector<LONG> kScalarTypes = {ZE_INT32_TYPE,   ZE_STRING_TYPE,  ZE_INT16_TYPE,
                                        ZE_FLOAT32_TYPE, ZE_FLOAT64_TYPE, ZE_NSTRING_TYPE,
                                        ZE_DATE_TYPE,    ZE_FLOAT64_TYPE};
// (A NUMBER(18) column describes as a double: 64-bit integers come from the
// registered column metadata, which this table has none of.)
enum { kCols = 8 };

// The drop may fail on a first run and is ignored. The commit makes the new table visible to other
// sessions, such as one that reads the rows back.
void makeScalarTable(EditServer& s) {
    s.ddl(u"DROP TABLE sv_ins_scalar", 0);
    ASSERT_EQ(DB_table_create(s.conn(), u"sv_ins_scalar", kCols, kScalarDefs.data(), nullptr, 0),
              0);
    ASSERT_EQ(db_transaction_commit(s.conn()), 0);
}

// The values of row r; every 7th row has its nullable columns NULL.
struct Want {
    int id;
    // Held as text, because the reader returns columns as strings.
    std::string i16, f32, f64, s, ns, d, i64, u;
    bool nulls;
};
// For r = 8 this gives i16 "-92", f32 "4.000000", f64 "1000000010.000000", d "2020-09-09 08:08:56"
// and i64 "9000000000008". fill() computes the same values in binary form, so a change to one
// formula needs the same change in the other.
Want want(int r) {
    Want w;
    w.id = r;
    w.nulls = r % 7 == 0;
    w.i16 = std::to_string(r - 100);
    w.f32 = std::to_string(r * 0.5);
    w.f64 = std::to_string(r * 1.25 + 1e9);
    w.s = "row " + std::to_string(r) + " \xc3\xbc";
    w.ns = "\xc3\xb1-" + std::to_string(r);
    char b[48];
    // The day is r % 28 + 1, at most 28, so it exists in every month whatever r is.
    std::snprintf(b, sizeof b, "2020-%02d-%02d %02d:%02d:%02d", r % 12 + 1, r % 28 + 1, r % 24,
                  r % 60, (r * 7) % 60);
    w.d = b;
    // Too large for 32 bits, yet far below 2 to the 53rd, so the double that carries it in fill()
    // holds it exactly.
    w.i64 = std::to_string(9000000000000LL + r);
    std::snprintf(b, sizeof b, "{00000000-0000-0000-0000-%012d}", r);
    w.u = b;
    return w;
}

// Decodes one- and two-byte UTF-8 forms, which are the only ones want() produces; longer forms
// must not be passed in.
std::u16string wide(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(c);
        } else {
            // The lead byte gives five bits and the next byte six: c3 bc becomes 3 shifted left by
            // 6, or 3c, which is 00fc.
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
            ++i;
        }
    }
    return out;
}

// Indicator 1 marks a null and 2 a value. The values are written even for a null row, so a server
// that ignored the indicators would store them and fail the check for nulls. ID is never null, as
// its column does not allow it.
void fill(RowHolder& row, int r) {
    Want w = want(r);
    for (int c = 0; c < kCols; ++c)
        row.row.indicators[c] = (c > 0 && w.nulls) ? 1 : 2;
    *row.at<LONG>(0) = r;
    row.setText(1, wide(w.s));
    *row.at<SHORT>(2) = static_cast<SHORT>(r - 100);
    *row.at<float>(3) = static_cast<float>(r) * 0.5f;
    *row.at<double>(4) = r * 1.25 + 1e9;
    row.setText(5, wide(w.ns));
    struct tm* d = row.at<struct tm>(6);
    *d = {};
    // struct tm counts years from 1900 and months from 0: 120 is 2020, and r % 12 is the month
    // want() prints as r % 12 + 1.
    d->tm_year = 120;
    d->tm_mon = r % 12;
    d->tm_mday = r % 28 + 1;
    d->tm_hour = r % 24;
    d->tm_min = r % 60;
    d->tm_sec = (r * 7) % 60;
    *row.at<double>(7) = 9000000000000.0 + r;
}

// The table holds exactly the rows ids, with the values sent.
void expectScalarRows(const std::vector<int>& ids) {
    // The ids must be given in ascending order, since the query sorts by id and row k is compared
    // with ids[k]. An empty list checks that the table is empty.
    edittest::PgReader db;
    auto rows = db.rows("SELECT id, i16, f32, f64, s, ns, to_char(d::timestamp, 'YYYY-MM-DD "
                        "HH24:MI:SS'), i64 FROM zel.sv_ins_scalar ORDER BY id");
    // Fatal, because the loop below indexes rows by the length of ids.
    ASSERT_EQ(rows.size(), ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        Want w = want(ids[k]);
        const auto& got = rows[k];
        ASSERT_EQ(got[0], std::to_string(w.id));
        if (w.nulls) {
            for (int c = 1; c < kCols; ++c)
                EXPECT_EQ(got[c], "<null>") << "row " << w.id << " column " << c;
            continue;
        }
        EXPECT_EQ(got[1], w.i16);
        // Compared as numbers: std::to_string always writes six decimals, such as "4.000000", and
        // the database may write the same value shorter.
        EXPECT_DOUBLE_EQ(std::strtod(got[2].c_str(), nullptr), std::strtod(w.f32.c_str(), nullptr));
        EXPECT_DOUBLE_EQ(std::strtod(got[3].c_str(), nullptr), std::strtod(w.f64.c_str(), nullptr));
        EXPECT_EQ(got[4], w.s);
        EXPECT_EQ(got[5], w.ns);
        EXPECT_EQ(got[6], w.d);
        EXPECT_EQ(got[7], w.i64);
    }
}

// Both ends are included; from greater than to gives an empty list.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// The client's side of buffered executes: rows 1..count in as many buffers
// as they need, each sent after the server's pending code (0). The last
// execute is the flush when flush is set.
void sendBuffered(EditServer& s, int count) {
    RowHolder row(kScalarTypes, 40);
    SB_BUFFER b = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, kInsertTestBufferBytes, kInsertTestBufferBytes, 1, 0,
                      s.pair.client, &b),
              0);
    int r = 1;
    while (r <= count) {
        // One buffer serves every round, so it is emptied before it is filled again.
        SB_reset(b);
        while (r <= count) {
            fill(row, r);
            int put = SB_put_row(&row.row, 0, b);
            // r is not advanced, so the row that did not fit becomes the first of the next buffer.
            // A row must therefore fit an empty buffer, or the outer loop would never move on.
            if (put == SB_BUFFER_FULL)
                break;
            ASSERT_EQ(put, 0) << "row " << r;
            ++r;
        }
        // The server side needs its own thread: it sends the pending code and then waits for a
        // buffer, which the client sends only after reading that code.
        auto server = std::async(std::launch::async, [&s] {
            return execute_buffered_insert_table(s.pair.server, s.stream, 0);
        });
        LONG pending = -1;
        ASSERT_EQ(CH_read_long(s.pair.client, &pending), 0);
        ASSERT_EQ(pending, 0);
        ASSERT_EQ(SB_send_buffer(s.pair.client, b), 0);
        ASSERT_EQ(CH_flush(s.pair.client), 0);
        // Waiting here ends this execute before the next one starts on the same stream and
        // channel.
        ASSERT_EQ(server.get(), 0) << "buffer ending before row " << r;
    }
    SB_free(b);
}

// The flush: the pending code, then an empty last buffer; the result.
LONG flush(EditServer& s) {
    // Also run on its own thread, as the server's code must be read before the buffer is sent.
    auto server = std::async(std::launch::async,
                             [&s] { return flush_buffered_writes(s.pair.server, s.stream); });
    LONG pending = -1;
    EXPECT_EQ(CH_read_long(s.pair.client, &pending), 0);
    // With a nonzero code the server reads no buffer, so none may be sent: its bytes would stay on
    // the channel and be taken for the next request.
    if (pending == 0) {
        SB_BUFFER b = nullptr;
        EXPECT_EQ(SB_init(SB_WRITE_BUFFER, kInsertTestBufferBytes, kInsertTestBufferBytes, 1, 0,
                          s.pair.client, &b),
                  0);
        // No row is put in the buffer; the mark alone tells the server that nothing more follows.
        SB_set_last_buffer(b);
        EXPECT_EQ(SB_send_buffer(s.pair.client, b), 0);
        EXPECT_EQ(CH_flush(s.pair.client), 0);
        SB_free(b);
    }
    return server.get();
}

TEST(SvInsert, BufferedRowsOfEveryScalarTypeAndNullsReadBackAsSent) {
    SV_INSERT_NEED_ROLES();
    // Each count gets its own server and a newly made table, so rows of the first pass cannot be
    // counted in the second.
    for (int count : {250, 251}) {
        SCOPED_TRACE(count);
        EditServer s;
        ASSERT_EQ(s.opened, 0);
        makeScalarTable(s);
        ASSERT_EQ(s.initInsert(u"sv_ins_scalar", kScalarColumns), 0);
        // The client lays its rows out as the server described the columns.
        for (int c = 0; c < kCols; ++c)
            EXPECT_EQ(s.stream->edit->defs[c].zel_type, kScalarTypes[c]) << c;
        // Set before the first buffered execute; the one-row test never calls it.
        EXPECT_EQ(set_write_mode(s.stream, 1), 0);
        sendBuffered(s, count);
        // An execute can leave its failure stored in the stream, so a 0 here also says that no
        // earlier buffer failed.
        EXPECT_EQ(flush(s), 0);
        expectScalarRows(range(1, count));
    }
}

TEST(SvInsert, OneRowPerCommandIsWrittenAtOnce) {
    SV_INSERT_NEED_ROLES();
    EditServer s;
    ASSERT_EQ(s.opened, 0);
    makeScalarTable(s);
    ASSERT_EQ(s.initInsert(u"sv_ins_scalar", kScalarColumns), 0);
    RowHolder row(kScalarTypes, 40);
    for (int r = 1; r <= 8; ++r) {
        fill(row, r);
        // The row is sent before the server call on the same thread. This works because a row is
        // small enough to wait in the socket and execute_insert_table sends no code first that the
        // client would have to read.
        ASSERT_EQ(ZES_write_out_of_band_row(s.pair.client, &row.row), 0);
        ASSERT_EQ(CH_flush(s.pair.client), 0);
        EXPECT_EQ(execute_insert_table(s.pair.server, s.stream), 0) << r;
    }
    // Read without a flush, so each execute must have written its row by itself. Row 7 covers the
    // nulls.
    expectScalarRows(range(1, 8));
}

TEST(SvInsert, ABufferWhoseCountsOrSizesDoNotFitIsRefusedAndNothingIsWritten) {
    SV_INSERT_NEED_ROLES();
    struct Case {
        const char* what;
        // The byte and row counts announced in the header, which need not agree with the bytes
        // given below.
        LONG used, count;
        std::vector<unsigned char> bytes;
    } cases[] = {
        // More bytes than the server's buffer holds.
        {"size beyond the buffer", kInsertTestBufferBytes + 1, 1, {}},
        // Three rows announced, four bytes of them sent.
        {"rows beyond the bytes", 4, 3, {2, 0, 2, 0}},
        {"negative count", 0, -1, {}},
    };
    // A new server for each case, because the failure stays stored in the stream and would answer
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditServer s;
        ASSERT_EQ(s.opened, 0);
        makeScalarTable(s);
        ASSERT_EQ(s.initInsert(u"sv_ins_scalar", kScalarColumns), 0);
        set_write_mode(s.stream, 1);
        auto server = std::async(std::launch::async, [&s] {
            return execute_buffered_insert_table(s.pair.server, s.stream, 0);
        });
        LONG pending = -1;
        ASSERT_EQ(CH_read_long(s.pair.client, &pending), 0);
        ASSERT_EQ(pending, 0);
        CH_write_long(s.pair.client, 0); // status
        // The header is written field by field and not by SB_send_buffer, so that its counts can
        // contradict what follows.
        CH_write_long(s.pair.client, c.used);
        CH_write_long(s.pair.client, c.count);
        CH_write_short(s.pair.client, -1);
        CH_write_long(s.pair.client, 0);
        CH_write_long(s.pair.client, 0);
        for (unsigned char byte : c.bytes)
            CH_write_block(s.pair.client, &byte, 1);
        CH_flush(s.pair.client);
        // In the first and last case no bytes follow the header, so the server has to refuse on
        // the counts alone; waiting for data would block here.
        EXPECT_EQ(server.get(), ZE_NET_FAILURE);
        EXPECT_EQ(s.stream->streamError.zel_error, ZE_NET_FAILURE);
        expectScalarRows({});
        if (c.count == 3) {
            // The channel stayed in step: the next execute answers the
            // stored failure and reads no buffer, and so does the flush.
            auto next = std::async(std::launch::async, [&s] {
                return execute_buffered_insert_table(s.pair.server, s.stream, 0);
            });
            LONG again = 0;
            ASSERT_EQ(CH_read_long(s.pair.client, &again), 0);
            EXPECT_EQ(again, ZE_NET_FAILURE);
            // The stored failure travels in the pending code, and the call itself returns 0
            // because the exchange went as it should.
            EXPECT_EQ(next.get(), 0);
            EXPECT_EQ(flush(s), ZE_NET_FAILURE);
            expectScalarRows({});
        }
    }
}

// A fresh table (ID, DOC) whose DOC is a large value of the type, and an
// insert set up on it.
void largeValueInsert(EditServer& s, const char16_t* table, LONG type) {
    // The assertions below leave only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    s.ddl((std::u16string(u"DROP TABLE ") + table).c_str(), 0);
    const ZE_COLUMN_DEFW defs[] = {columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   columnDef(u"DOC", type)};
    ASSERT_EQ(DB_table_create(s.conn(), table, 2, defs, nullptr, 0), 0);
    ASSERT_EQ(db_transaction_commit(s.conn()), 0);
    ASSERT_EQ(s.initInsert(table, {u"ID", u"DOC"}), 0);
}

// A buffered row that fails stops its buffer; the large value of a later
// row, which follows the buffer on the channel, is read all the same, so
// that the next execute and the flush answer the failure in step.
TEST(SvInsert, AFailingBufferedRowDrainsTheLargeValuesLeftInItsBuffer) {
    SV_INSERT_NEED_ROLES();
    EditServer s;
    ASSERT_EQ(s.opened, 0);
    ASSERT_NO_FATAL_FAILURE(largeValueInsert(s, u"sv_ins_blob", ZE_BLOB_TYPE));
    set_write_mode(s.stream, 1);
    RowHolder row({ZE_INT32_TYPE, ZE_BLOB_TYPE}, 10);
    ZE_BLOB_INFO* doc = row.at<ZE_BLOB_INFO>(1);
    struct Give {
        ZE_BLOB_INFO* b;
        // The pointer refers to a std::string's memory, which the row must not keep. Declared
        // after the row, this guard runs before the row is destroyed, even when an assertion ends
        // the test early.
        ~Give() { b->blob_buffer = nullptr; }
    } give{doc};
    // The large value is 98304 bytes against a buffer of 65536, so it cannot fit and has to travel
    // behind the buffer; the 40 bytes of the small one fit.
    std::string small(40, 'a'), large(3 * kInsertTestBufferBytes / 2, 'z');
    SB_BUFFER b = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, kInsertTestBufferBytes, kInsertTestBufferBytes, 1, 0,
                      s.pair.client, &b),
              0);
    // Row 1 is written, row 2 (no ID) fails, row 3's value follows the buffer.
    *row.at<LONG>(0) = 1;
    *doc = {LONG(small.size()), small.data()};
    ASSERT_EQ(SB_put_row(&row.row, 0, b), SB_ROW_HAS_BLOBS);
    ASSERT_EQ(SB_put_blob(doc->blob_length, doc->blob_buffer, 1, SB_BLOB_LAST, b), 0);
    // ID does not allow nulls, which makes the row fail at the database. DOC is null too, so no
    // value is put for it although SB_put_row still answers SB_ROW_HAS_BLOBS.
    row.row.indicators[0] = row.row.indicators[1] = 1;
    ASSERT_EQ(SB_put_row(&row.row, 0, b), SB_ROW_HAS_BLOBS);
    row.row.indicators[0] = row.row.indicators[1] = 2;
    *row.at<LONG>(0) = 3;
    *doc = {LONG(large.size()), large.data()};
    ASSERT_EQ(SB_put_row(&row.row, 0, b), SB_ROW_HAS_BLOBS);
    // Expected to be full: this answer tells the client to send the value directly after the
    // buffer.
    ASSERT_EQ(SB_put_blob(doc->blob_length, doc->blob_buffer, 1, SB_BLOB_LAST, b), SB_BUFFER_FULL);
    auto server = std::async(std::launch::async, [&s] {
        return execute_buffered_insert_table(s.pair.server, s.stream, 0);
    });
    LONG pending = -1;
    ASSERT_EQ(CH_read_long(s.pair.client, &pending), 0);
    ASSERT_EQ(pending, 0);
    ASSERT_EQ(SB_send_buffer(s.pair.client, b), 0);
    // The order on the channel is buffer, length, value. The server must read the last two even
    // though row 2 has already stopped the inserts.
    ASSERT_EQ(CH_write_long(s.pair.client, doc->blob_length), 0);
    ASSERT_EQ(ZES_write_direct_blob(s.pair.client, doc), 0);
    ASSERT_EQ(CH_flush(s.pair.client), 0);
    SB_free(b);
    const LONG failed = server.get();
    EXPECT_NE(failed, 0);
    // Nothing of the request is left on the channel.
    const SO_SOCKET* so = CH_get_socket(s.pair.server);
    ASSERT_NE(so, nullptr);
    // Equal positions mean that every byte received into the channel's read buffer has been
    // consumed; a leftover would be read as part of the next request.
    EXPECT_EQ(so->rbuf_next, so->rbuf_end);
    EXPECT_NE(CH_data_waiting(s.pair.server), 1);
    auto next = std::async(std::launch::async, [&s] {
        return execute_buffered_insert_table(s.pair.server, s.stream, 0);
    });
    ASSERT_EQ(CH_read_long(s.pair.client, &pending), 0);
    EXPECT_EQ(pending, failed);
    EXPECT_EQ(next.get(), 0);
    EXPECT_EQ(flush(s), failed);
    // Row 1 stays although the flush answers the failure: the failing row stops those after it and
    // does not undo those before it.
    edittest::PgReader db;
    EXPECT_EQ(db.rows("SELECT id, length(doc) FROM zel.sv_ins_blob ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "40"}}));
}

TEST(SvInsert, AnInsertIntoAMissingTableOrABadNameIsRefused) {
    SV_INSERT_NEED_ROLES();
    EditServer s;
    ASSERT_EQ(s.opened, 0);
    EXPECT_EQ(s.initInsert(u"sv_no_such_table", {u"ID"}), -37);
    EXPECT_EQ(s.stream->streamError.zel_error, -37);
    // A name that holds a statement separator gets its own code, -322, and not the -37 of a
    // missing table.
    EXPECT_EQ(s.initInsert(u"sv_x; DROP TABLE y", {u"ID"}), -322);
}

// National text of every width: ASCII, two- and three-byte UTF-8 forms.
std::u16string nationalText(size_t units) {
    // Six units take 1, 2, 3, 1, 2 and 1 bytes, 10 in UTF-8. None is half of a surrogate pair, so
    // the text may be cut at any length.
    const char16_t pattern[] = {u'a', u'\u00e9', u'\u4e2d', u'Z', u'\u0416', u'7'};
    std::u16string t;
    for (size_t k = 0; k < units; ++k)
        t.push_back(pattern[k % 6]);
    return t;
}

// An NCLOB value's length is its byte count all the way to the database:
// values of one unit, of several segments and of many come back equal.
TEST(SvInsert, NationalLargeValuesArriveWholeAndReadBackEqual) {
    SV_INSERT_NEED_ROLES();
    EditServer s;
    ASSERT_EQ(s.opened, 0);
    ASSERT_NO_FATAL_FAILURE(largeValueInsert(s, u"sv_ins_nclob", ZE_NCLOB_TYPE));
    ASSERT_EQ(s.stream->edit->defs[1].zel_type, ZE_NCLOB_TYPE);
    // In units; at two bytes each the values are 2, 60002 and 180000 bytes long.
    const size_t sizes[] = {1, 30001, 90000};
    std::vector<std::u16string> texts;
    RowHolder row({ZE_INT32_TYPE, ZE_NCLOB_TYPE}, 10);
    for (size_t k = 0; k < 3; ++k) {
        texts.push_back(nationalText(sizes[k]));
        std::u16string stored = texts.back();
        // Only the copy is converted to storage form; texts keeps the original for the comparison
        // at the end.
        ZES_wstr_to_storage(&stored[0], int(stored.size()));
        *row.at<LONG>(0) = LONG(k + 1);
        ZE_BLOB_INFO* doc = row.at<ZE_BLOB_INFO>(1);
        // A byte count and not a unit count: passing the units alone would cut the value to half.
        doc->blob_length = LONG(stored.size() * 2);
        doc->blob_buffer = reinterpret_cast<CHAR*>(&stored[0]);
        // The server reads while the client writes, since a value of 180000 bytes may be more than
        // the socket takes before someone reads.
        auto server = std::async(std::launch::async,
                                 [&s] { return execute_insert_table(s.pair.server, s.stream); });
        ASSERT_EQ(ZES_write_out_of_band_row(s.pair.client, &row.row), SB_ROW_HAS_BLOBS);
        ASSERT_EQ(CH_write_long(s.pair.client, doc->blob_length), 0);
        ASSERT_EQ(ZES_write_direct_blob(s.pair.client, doc), 0);
        ASSERT_EQ(CH_flush(s.pair.client), 0);
        EXPECT_EQ(server.get(), 0) << sizes[k];
        // stored is destroyed at the end of this pass while the row lives on, so the pointer is
        // cleared, after server.get() has ended all use of it.
        doc->blob_buffer = nullptr;
        doc->blob_length = 0;
    }
    edittest::PgReader db;
    auto rows = db.rows("SELECT id, doc FROM zel.sv_ins_nclob ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k][0], std::to_string(k + 1));
        // Compared as a bool, so a mismatch reports the size and does not print up to 150000
        // bytes.
        EXPECT_TRUE(rows[k][1] == edittest::utf8(texts[k])) << "value of " << sizes[k] << " units";
    }
}

// ---- Deletes -------------------------------------------------------------------------------

struct DeleteTable {
    // A reference, so the EditServer must outlive this object.
    EditServer& s;
    explicit DeleteTable(EditServer& server) : s(server) {
        // Removes a registration left by an earlier run, so every test starts with an unregistered
        // table of rows 1 to 20.
        s.ddl(u"DELETE FROM table_registry WHERE table_name = 'SV_INS_SCALAR'", 0);
        makeScalarTable(s);
        EXPECT_EQ(s.initInsert(u"sv_ins_scalar", kScalarColumns), 0);
        set_write_mode(s.stream, 1);
        sendBuffered(s, 20);
        EXPECT_EQ(flush(s), 0);
    }
    void registerIt() {
        ASSERT_EQ(init_shared_memory(s.h, "Linux", "insnode"), 0);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        // Four bytes are the three letters and the terminator.
        std::memcpy(reg.tag, "ReG", 4);
        reg.id = Tovren_Registry_Obtain_Number(s.h);
        ASSERT_GT(reg.id, 0);
        // Owner, table and column are given in upper case with their terminators; the table name
        // matches the one the constructor deletes from the registry.
        std::memcpy(reg.owner, u"ZEL", sizeof u"ZEL");
        std::memcpy(reg.table, u"SV_INS_SCALAR", sizeof u"SV_INS_SCALAR");
        std::memcpy(reg.rowid_column, u"ID", sizeof u"ID");
        reg.flags = 1; // a row-id column the user keeps
        reg.privileges = -1;
        reg.minimum_id = 1;
        ASSERT_EQ(Tovren_Registry_Insert_Def(s.h, &reg), 0);
        ASSERT_EQ(db_transaction_commit(s.conn()), 0);
    }
};

TEST(SvDelete, ByWhereClauseByIdsAndByOneIdRemoveWhatTheyName) {
    SV_INSERT_NEED_ROLES();
    EditServer s;
    ASSERT_EQ(s.opened, 0);
    DeleteTable t(s);
    // An unregistered table: the where clause alone.
    EXPECT_EQ(delete_from_table_where(s.stream, u"sv_ins_scalar", u"id > 15 AND s LIKE 'row%'"), 0);
    // Rows 16 to 20 are gone. None is a multiple of 7, so their S is not null and LIKE matches
    // each of them.
    expectScalarRows(range(1, 15));
    // By ids and by one id need the registration's row-id column.
    const LONG ids[] = {2, 4, 6};
    // Refused without deleting, which leaves rows 2, 4 and 6 for the same call after registration.
    EXPECT_EQ(delete_from_table_by_ids(s.stream, u"sv_ins_scalar", ids, 3), SV_EDIT_NOT_REGISTERED);
    t.registerIt();
    EXPECT_EQ(delete_from_table_by_ids(s.stream, u"sv_ins_scalar", ids, 3), 0);
    EXPECT_EQ(delete_row(s.stream, u"sv_ins_scalar", 1), 0);
    EXPECT_EQ(delete_row(s.stream, u"sv_ins_scalar", 1), -22); // already gone
    // Fifteen rows less three by list and one by id leave eleven.
    expectScalarRows({3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // The registered table: the where clause again.
    EXPECT_EQ(delete_from_table_where(s.stream, u"sv_ins_scalar", u"id >= 14"), 0);
    expectScalarRows({3, 5, 7, 8, 9, 10, 11, 12, 13});
}

TEST(SvDelete, ClausesThatLeaveTheirPlaceAndBadIdCountsAreRefusedBeforeAnyRowGoes) {
    SV_INSERT_NEED_ROLES();
    EditServer s;
    ASSERT_EQ(s.opened, 0);
    DeleteTable t(s);
    // A second statement, a bracket that closes early, and both comment forms. Put between
    // brackets, the second clause would read (id = 1) OR (1 = 1) and match every row.
    for (const char16_t* where : {u"id = 1; DELETE FROM sv_ins_scalar", u"id = 1) OR (1 = 1",
                                  u"id = 1 -- the rest", u"id = 1 /* x */ OR 1 = 1"}) {
        EXPECT_EQ(delete_from_table_where(s.stream, u"sv_ins_scalar", where), -42)
            << dbtest::S(where).size();
    }
    EXPECT_EQ(delete_from_table_where(s.stream, u"sv_ins_scalar; DROP TABLE x", u"id = 1"), -322);
    // Registered first, so that the calls below are refused for their ids and not with
    // SV_EDIT_NOT_REGISTERED.
    t.registerIt();
    const LONG ids[] = {1};
    EXPECT_EQ(delete_from_table_by_ids(s.stream, u"sv_ins_scalar", ids, 0), -66);
    EXPECT_EQ(delete_from_table_by_ids(s.stream, u"sv_ins_scalar", ids, -5), -66);
    // A null list with a positive count gets the same -66 as a count of zero or less.
    EXPECT_EQ(delete_from_table_by_ids(s.stream, u"sv_ins_scalar", nullptr, 1), -66);
    // All twenty rows are still there after the eight refused calls.
    expectScalarRows(range(1, 20));
}

} // namespace
