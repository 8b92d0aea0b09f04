// Edit streams from the client, over the real listener and server on the
// cluster: rows of every scalar type with NULLs packed into 8 KB row
// buffers (set by value and bound by reference) and read back through a
// query stream, single rows, large values of 0, 1 and 150,000 bytes in both
// write modes, a row larger than a buffer, deletes, updates by a where
// clause, set-row and update-row bound to the program's id variable, and
// calls refused before anything goes to the server.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "zel_registration.h"
#include "zelalloc.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"
#include <sys/stat.h>

#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"

namespace {

std::u16string wide(const std::string& s) {
    return zelclient::wide(s);
}

// The values of row i of the typed table: small NULL on every 7th row, name
// on every 5th, note on every 3rd, body on every 4th.
struct TypedRow {
    LONG id;
    SHORT small;
    FLOAT ratio;
    LFLOAT amount;
    ZE_INT64 big;
    std::u16string name;
    std::u16string nname;
    struct tm born;
    std::u16string note;
    std::u16string nnote;
    char body[2];
    bool smallNull, nameNull, noteNull, bodyNull, bigNull;

    explicit TypedRow(int i) {
        id = i;
        small = static_cast<SHORT>(i - 150);
        ratio = FLOAT(i * 0.25);
        amount = i * 1000.5;
        big = (i % 2 ? 1 : -1) * (ZE_INT64(i) << 33);
        name = u"name-" + wide(std::to_string(i));
        nname = u"\u00f1-" + wide(std::to_string(i));
        born = {};
        born.tm_year = 120;
        born.tm_mday = 1 + i;
        timegm(&born);
        note = u"note " + wide(std::to_string(i));
        nnote = u"\u00fcnote " + wide(std::to_string(i));
        body[0] = static_cast<char>(i >> 8);
        body[1] = static_cast<char>(i & 0xff);
        smallNull = i % 7 == 0;
        nameNull = i % 5 == 0;
        noteNull = i % 3 == 0;
        bodyNull = i % 4 == 0;
        bigNull = i % 6 == 0;
    }
};

const char16_t* kTypedTable = u"cl_edit_rows";
const char16_t* kTypedColumns[] = {u"id",   u"small", u"ratio", u"amount", u"name", u"nname",
                                   u"born", u"note",  u"nnote", u"body",   u"big"};
const SHORT kTypedCount = 11;

// The program's variables of one row, bound once to an insert stream.
struct BoundRow {
    LONG id = 0;
    SHORT small = 0;
    FLOAT ratio = 0;
    LFLOAT amount = 0;
    WCHAR name[41] = {0};
    WCHAR nname[21] = {0};
    struct tm born {};
    ZE_CLOB_INFO note{0, nullptr};
    ZE_NCLOB_INFO nnote{0, nullptr};
    ZE_BLOB_INFO body{0, nullptr};
    ZE_INT64 big = 0;
    std::u16string noteText, nnoteText;
    char bodyBytes[2] = {0, 0};
    SHORT ind[11] = {0};

    int bind(ZE_STREAM s) {
        void* data[] = {&id,   &small, &ratio, &amount, name, nname,
                        &born, &note,  &nnote, &body,   &big};
        for (SHORT c = 0; c < kTypedCount; ++c) {
            int rc = ZE_stream_bind_input_columnW(s, static_cast<SHORT>(c + 1), data[c], &ind[c]);
            if (rc != 0)
                return rc;
        }
        return 0;
    }
    void fill(const TypedRow& r) {
        id = r.id;
        small = r.small;
        ratio = r.ratio;
        amount = r.amount;
        std::memcpy(name, r.name.c_str(), (r.name.size() + 1) * 2);
        std::memcpy(nname, r.nname.c_str(), (r.nname.size() + 1) * 2);
        born = r.born;
        noteText = r.note;
        nnoteText = r.nnote;
        note = {static_cast<LONG>(noteText.size() * 2), &noteText[0]};
        nnote = {static_cast<LONG>(nnoteText.size() * 2), &nnoteText[0]};
        std::memcpy(bodyBytes, r.body, 2);
        body = {2, bodyBytes};
        big = r.big;
        const bool nulls[] = {false, r.smallNull, false, false,      r.nameNull, false,
                              false, r.noteNull,  false, r.bodyNull, r.bigNull};
        for (int c = 0; c < kTypedCount; ++c)
            ind[c] = nulls[c] ? 1 : 2;
    }
};

// Sets every column of row r by value (NULLs as null values).
int setRow(ZE_STREAM s, const TypedRow& r) {
    ZE_CLOB_INFO note{static_cast<LONG>(r.note.size() * 2), const_cast<WCHAR*>(r.note.c_str())};
    ZE_NCLOB_INFO nnote{static_cast<LONG>(r.nnote.size() * 2), const_cast<WCHAR*>(r.nnote.c_str())};
    ZE_BLOB_INFO body{2, const_cast<char*>(r.body)};
    const int rcs[] = {
        ZE_stream_set_integer(s, 1, &r.id),
        ZE_stream_set_smallint(s, 2, r.smallNull ? nullptr : &r.small),
        ZE_stream_set_float(s, 3, &r.ratio),
        ZE_stream_set_double(s, 4, &r.amount),
        ZE_stream_set_stringW(s, 5, r.nameNull ? nullptr : r.name.c_str()),
        ZE_stream_set_nstring(s, 6, r.nname.c_str()),
        ZE_stream_set_date(s, 7, &r.born),
        ZE_stream_set_clobW(s, 8, r.noteNull ? nullptr : &note),
        ZE_stream_set_nclob(s, 9, &nnote),
        ZE_stream_set_blob(s, 10, r.bodyNull ? nullptr : &body),
        ZE_stream_set_int64(s, 11, r.bigNull ? nullptr : &r.big),
    };
    for (int rc : rcs)
        if (rc != 0)
            return rc;
    return 0;
}

} // namespace

// While it lives the instance's servers make NUMBER(18) columns 64-bit
// integers; the former setting comes back after.
class Int64Types {
  public:
    Int64Types() {
        before_ = zelclient::rows("SELECT coalesce(num_prop_value::text, 'NULL') FROM "
                                  "zel.server_config WHERE prop_name = 'INT64TYPES'");
        EXPECT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'INT64TYPES'"));
        EXPECT_TRUE(zelclient::raw(
            "INSERT INTO zel.server_config (prop_name, num_prop_value) VALUES ('INT64TYPES', 1)"));
    }
    ~Int64Types() {
        EXPECT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'INT64TYPES'"));
        if (!before_.empty()) {
            EXPECT_TRUE(zelclient::raw("INSERT INTO zel.server_config (prop_name, num_prop_value) "
                                       "VALUES ('INT64TYPES', " +
                                       before_[0] + ")"));
        }
    }
    Int64Types(const Int64Types&) = delete;
    Int64Types& operator=(const Int64Types&) = delete;

  private:
    std::vector<std::string> before_;
};

class ClEdit : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 8192; }

    // The connection is made again with 64-bit integer columns on.
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        int64_ = std::make_unique<Int64Types>();
        ZE_connection_free(c_);
        c_ = connect();
        ASSERT_NE(c_, nullptr);
    }
    void TearDown() override {
        ClStreamFixture::TearDown();
        int64_.reset();
        // The registration goes again, so that its id is free for the ids the
        // servers hand out.
        if (zelclient::instanceOk()) {
            EXPECT_TRUE(
                zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_EDIT_REG'"));
        }
    }

    void makeTypedTable() {
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_rows"));
        ASSERT_EQ(run(u"CREATE TABLE cl_edit_rows (id NUMBER(10) NOT NULL, small NUMBER(4), "
                      u"ratio NUMBER(6,2), amount NUMBER(15,4), name VARCHAR2(40), "
                      u"nname NVARCHAR2(20), born DATE, note CLOB, nnote NCLOB, body BLOB, "
                      u"big NUMBER(18))"),
                  0);
    }
    // A table of ids 1..n with a name, registered with id as the row id
    // column the user keeps.
    void makeRegisteredTable(int n) {
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_reg"));
        ASSERT_TRUE(
            zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_EDIT_REG'"));
        ASSERT_EQ(run(u"CREATE TABLE cl_edit_reg (id NUMBER(10) NOT NULL, name VARCHAR2(40), "
                      u"amount NUMBER(15,4))"),
                  0);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_edit_reg SELECT i, 'row ' || i, i FROM "
                                   "generate_series(1, " +
                                   std::to_string(n) + ") AS i"));
        ASSERT_TRUE(zelclient::raw(zelclient::registryInsert("CL_EDIT_REG", "ID", 1)));
    }
    std::unique_ptr<Int64Types> int64_;

    std::vector<std::string> regRows() {
        return zelclient::rows("SELECT id || ':' || name || ':' || amount::float8 FROM "
                               "zel.cl_edit_reg ORDER BY id");
    }

    // Every row of the typed table equals TypedRow(1..n).
    void expectTypedRows(int n) {
        ZE_STREAM s = select(u"SELECT id, small, ratio, amount, name, nname, born, note, nnote, "
                             u"body, big FROM cl_edit_rows ORDER BY id");
        ASSERT_NE(s, nullptr);
        int i = 0;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            const TypedRow want(++i);
            SCOPED_TRACE("row " + std::to_string(i));
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            ASSERT_EQ(id, i);
            SHORT small = 0;
            EXPECT_EQ(ZE_stream_get_smallint(s, 2, &small), want.smallNull ? -1004 : 0);
            if (!want.smallNull) {
                EXPECT_EQ(small, want.small);
            }
            FLOAT ratio = 0;
            EXPECT_EQ(ZE_stream_get_float(s, 3, &ratio), 0);
            EXPECT_EQ(ratio, want.ratio);
            LFLOAT amount = 0;
            EXPECT_EQ(ZE_stream_get_double(s, 4, &amount), 0);
            EXPECT_EQ(amount, want.amount);
            WCHAR name[41] = {0};
            EXPECT_EQ(ZE_stream_get_stringW(s, 5, name), want.nameNull ? -1004 : 0);
            if (!want.nameNull) {
                EXPECT_EQ(std::u16string(name), want.name);
            }
            WCHAR nname[21] = {0};
            EXPECT_EQ(ZE_stream_get_nstring(s, 6, nname), 0);
            EXPECT_EQ(std::u16string(nname), want.nname);
            struct tm born {};
            EXPECT_EQ(ZE_stream_get_date(s, 7, &born), 0);
            EXPECT_EQ(born.tm_year, want.born.tm_year);
            EXPECT_EQ(born.tm_mon, want.born.tm_mon);
            EXPECT_EQ(born.tm_mday, want.born.tm_mday);
            ZE_CLOB_INFO note{0, nullptr};
            EXPECT_EQ(ZE_stream_get_clobW(s, 8, &note), want.noteNull ? -1004 : 0);
            if (!want.noteNull && note.clob_buffer != nullptr) {
                EXPECT_EQ(std::u16string(note.clob_buffer, size_t(note.clob_length) / 2),
                          want.note);
            }
            ZES_free(note.clob_buffer);
            ZE_NCLOB_INFO nnote{0, nullptr};
            EXPECT_EQ(ZE_stream_get_nclob(s, 9, &nnote), 0);
            if (nnote.nclob_buffer != nullptr) {
                EXPECT_EQ(std::u16string(nnote.nclob_buffer, size_t(nnote.nclob_length) / 2),
                          want.nnote);
            }
            ZES_free(nnote.nclob_buffer);
            ZE_BLOB_INFO body{0, nullptr};
            EXPECT_EQ(ZE_stream_get_blob(s, 10, &body), want.bodyNull ? -1004 : 0);
            if (!want.bodyNull && body.blob_buffer != nullptr) {
                EXPECT_EQ(std::string(body.blob_buffer, size_t(body.blob_length)),
                          std::string(want.body, 2));
            }
            ZES_free(body.blob_buffer);
            ZE_INT64 big = 0;
            EXPECT_EQ(ZE_stream_get_int64(s, 11, &big), want.bigNull ? -1004 : 0);
            if (!want.bigNull) {
                EXPECT_EQ(big, want.big);
            }
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(i, n);
        EXPECT_EQ(ZE_stream_free(s), 0);
        // A DB2 reader holds its table's lock until its work is committed.
        if (zelproduct::onDb2()) {
            EXPECT_EQ(ZE_connection_commit_transaction(c_), 0);
        }
    }

    // An insert stream on the typed table.
    ZE_STREAM insertStream(BOOL buffered) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_insert_tableW(s, kTypedTable, kTypedCount, kTypedColumns), 0);
        EXPECT_EQ(ZE_stream_set_write_mode(s, buffered), 0);
        return s;
    }
};

// Rows of every scalar type with NULLs are packed into 8 KB buffers and
// come back equal: 250 and 251 rows (the last buffer full or not), values
// set by value and flushed by the call, or bound by reference and flushed
// when the stream is freed.
TEST_F(ClEdit, BufferedRowsOfEveryScalarTypeReadBackEqual) {
    struct Case {
        int rows;
        bool bound;
        bool flushCall;
    };
    for (const Case& k : {Case{250, false, true}, Case{251, true, false}}) {
        SCOPED_TRACE(std::to_string(k.rows) + (k.bound ? " bound" : " set"));
        makeTypedTable();
        ZE_STREAM s = insertStream(1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0); // nothing executed yet
        BoundRow vars;
        if (k.bound) {
            ASSERT_EQ(vars.bind(s), 0);
        }
        for (int i = 1; i <= k.rows; ++i) {
            const TypedRow r(i);
            if (k.bound)
                vars.fill(r);
            else
                ASSERT_EQ(setRow(s, r), 0) << i;
            ASSERT_EQ(ZE_stream_execute(s), 0) << i;
        }
        // Some buffers went when they were full; the rest is still here.
        const std::string count = "SELECT count(*) FROM zel.cl_edit_rows";
        EXPECT_NE(zelclient::rows(count), (std::vector<std::string>{std::to_string(k.rows)}));
        if (k.flushCall) {
            EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0);
            EXPECT_EQ(zelclient::rows(count), (std::vector<std::string>{std::to_string(k.rows)}));
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        expectTypedRows(k.rows);
    }
}

// One command per row: each execution inserts its row at once (texts also
// through the narrow forms); a value set holds for one execution only, so
// the next one without it is refused.
TEST_F(ClEdit, SingleRowsGoOneCommandEach) {
    makeTypedTable();
    ZE_STREAM s = insertStream(0);
    ASSERT_NE(s, nullptr);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(setRow(s, TypedRow(i)), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.cl_edit_rows"),
                  (std::vector<std::string>{std::to_string(i)}));
    }
    // The narrow forms: texts in the connection's code page.
    const TypedRow r4(4);
    ASSERT_EQ(setRow(s, r4), 0);
    const std::string name4(r4.name.begin(), r4.name.end()), note4(r4.note.begin(), r4.note.end());
    ZE_CLOB_INFOA note{static_cast<LONG>(note4.size()), const_cast<CHAR*>(note4.c_str())};
    ASSERT_EQ(ZE_stream_set_string(s, 5, name4.c_str()), 0);
    ASSERT_EQ(ZE_stream_set_clob(s, 8, &note), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_execute(s), -90);
    LONG id = 5;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
    EXPECT_EQ(ZE_stream_execute(s), -90); // the other columns have no value
    EXPECT_EQ(ZE_stream_free(s), 0);
    expectTypedRows(4);
}

// Large values of 0 (NULL), 1 and 150,000 bytes in BLOB, CLOB and NCLOB
// columns, one command per row and buffered, come back whole.
TEST_F(ClEdit, LargeValuesInBothWriteModes) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_large"));
    ASSERT_EQ(run(u"CREATE TABLE cl_edit_large (id NUMBER(10) NOT NULL, body BLOB, note CLOB, "
                  u"nnote NCLOB)"),
              0);
    const int sizes[] = {0, 1, 150000};
    auto bytesOf = [](int n) {
        std::string b(static_cast<size_t>(n), '\0');
        for (int k = 0; k < n; ++k)
            b[size_t(k)] = static_cast<char>((k * 7 + 3) & 0xff);
        return b;
    };
    // Texts of n bytes (n / 2 units; one unit for 1 byte, whose odd length
    // a character large object refuses).
    auto textOf = [](int n, char16_t first) {
        std::u16string t(static_cast<size_t>(n / 2 > 0 ? n / 2 : (n > 0 ? 1 : 0)), u'x');
        for (size_t k = 0; k < t.size(); ++k)
            t[k] = static_cast<char16_t>(first + k % 26);
        return t;
    };
    const char16_t* columns[] = {u"id", u"body", u"note", u"nnote"};
    LONG id = 0;
    for (BOOL buffered : {0, 1}) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_edit_large", 4, columns), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, buffered), 0);
        for (int n : sizes) {
            ++id;
            std::string body = bytesOf(n);
            std::u16string note = textOf(n, u'a'), nnote = textOf(n, u'\u00e0');
            ZE_BLOB_INFO b{n, &body[0]};
            ZE_CLOB_INFO c{static_cast<LONG>(note.size() * 2), &note[0]};
            ZE_NCLOB_INFO nc{static_cast<LONG>(nnote.size() * 2), &nnote[0]};
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_blob(s, 2, &b), 0) << n;
            ASSERT_EQ(ZE_stream_set_clobW(s, 3, &c), 0) << n;
            ASSERT_EQ(ZE_stream_set_nclob(s, 4, &nc), 0) << n;
            ASSERT_EQ(ZE_stream_execute(s), 0) << n;
        }
        EXPECT_EQ(ZE_stream_close(s, 1), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    ZE_STREAM q = select(u"SELECT id, body, note, nnote FROM cl_edit_large ORDER BY id");
    ASSERT_NE(q, nullptr);
    for (int k = 0; k < 6; ++k) {
        const int n = sizes[k % 3];
        SCOPED_TRACE("row " + std::to_string(k + 1) + ", " + std::to_string(n) + " bytes");
        ASSERT_EQ(ZE_stream_fetch(q), 0);
        const int want = n == 0 ? -1004 : 0;
        ZE_BLOB_INFO b{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(q, 2, &b), want);
        if (want == 0 && b.blob_buffer != nullptr) {
            EXPECT_TRUE(std::string(b.blob_buffer, size_t(b.blob_length)) == bytesOf(n));
        }
        ZES_free(b.blob_buffer);
        ZE_CLOB_INFO c{0, nullptr};
        EXPECT_EQ(ZE_stream_get_clobW(q, 3, &c), want);
        if (want == 0 && c.clob_buffer != nullptr) {
            EXPECT_TRUE(std::u16string(c.clob_buffer, size_t(c.clob_length) / 2) ==
                        textOf(n, u'a'));
        }
        ZES_free(c.clob_buffer);
        ZE_NCLOB_INFO nc{0, nullptr};
        EXPECT_EQ(ZE_stream_get_nclob(q, 4, &nc), want);
        if (want == 0 && nc.nclob_buffer != nullptr) {
            EXPECT_TRUE(std::u16string(nc.nclob_buffer, size_t(nc.nclob_length) / 2) ==
                        textOf(n, u'\u00e0'));
        }
        ZES_free(nc.nclob_buffer);
    }
    EXPECT_EQ(ZE_stream_fetch(q), -4);
    EXPECT_EQ(ZE_stream_free(q), 0);
}

// A buffered row larger than the buffer: the rows before it go in their
// buffer, it follows outside, and the rows after it in the next buffer.
TEST_F(ClEdit, ARowLargerThanTheBufferFollowsItsBuffer) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_wide"));
    ASSERT_EQ(run(u"CREATE TABLE cl_edit_wide (id NUMBER(10) NOT NULL, a NVARCHAR2(4000), "
                  u"b NVARCHAR2(4000))"),
              0);
    const char16_t* columns[] = {u"id", u"a", u"b"};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_edit_wide", 3, columns), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, 1), 0);
    LONG id = 0;
    const std::u16string bigA(4000, u'\u00e9'), bigB(4000, u'\u00fc');
    SHORT ind[3] = {2, 2, 2};
    WCHAR a[4001] = {0}, b[4001] = {0};
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &id, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 2, a, &ind[1]), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 3, b, &ind[2]), 0);
    auto text = [](int i, bool big, const std::u16string& full) {
        return big ? full : u"small " + wide(std::to_string(i));
    };
    for (id = 1; id <= 5; ++id) {
        const bool big = id == 3;
        std::u16string ta = text(id, big, bigA), tb = text(id, big, bigB);
        std::memcpy(a, ta.c_str(), (ta.size() + 1) * 2);
        std::memcpy(b, tb.c_str(), (tb.size() + 1) * 2);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_STREAM q = select(u"SELECT id, a, b FROM cl_edit_wide ORDER BY id");
    ASSERT_NE(q, nullptr);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        ASSERT_EQ(ZE_stream_fetch(q), 0);
        std::u16string got(4001, u'\0');
        EXPECT_EQ(ZE_stream_get_nstring(q, 2, &got[0]), 0);
        EXPECT_TRUE(std::u16string(got.c_str()) == text(i, i == 3, bigA));
        EXPECT_EQ(ZE_stream_get_nstring(q, 3, &got[0]), 0);
        EXPECT_TRUE(std::u16string(got.c_str()) == text(i, i == 3, bigB));
    }
    EXPECT_EQ(ZE_stream_fetch(q), -4);
    EXPECT_EQ(ZE_stream_free(q), 0);
}

// Deletes by one id, by a list of ids and by a where clause remove what
// they name (no clause: every row); the stream stays free for the next
// call.
TEST_F(ClEdit, DeletesByIdByListAndByWhereClause) {
    makeRegisteredTable(20);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    EXPECT_EQ(ZE_stream_delete_rowW(s, u"cl_edit_reg", 3), 0);
    EXPECT_EQ(ZE_stream_delete_row(s, "cl_edit_reg", 4), 0);
    const LONG ids[] = {5, 7, 9};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_edit_reg", ids, 3), 0);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_edit_reg", u"id > 12 AND id <> 20"), 0);
    EXPECT_EQ(ZE_stream_delete_from_table(s, "cl_edit_reg", "name = 'row 1'"), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    std::vector<std::string> ids_left;
    for (const std::string& r : regRows())
        ids_left.push_back(r.substr(0, r.find(':')));
    EXPECT_EQ(ids_left, (std::vector<std::string>{"2", "6", "8", "10", "11", "12", "20"}));
    // Without a where clause every row goes.
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_edit_reg", nullptr), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_TRUE(regRows().empty());
}

// An update by a where clause changes the rows it selects, once per
// execution with that execution's values; one that selects none answers
// -1005 and the stream stays executable.
TEST_F(ClEdit, UpdatesByWhereClause) {
    makeRegisteredTable(6);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const char16_t* columns[] = {u"name", u"amount"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_edit_reg", 2, columns, u"id <= 2"), 0);
    LFLOAT amount = 99.5;
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"first"), 0);
    ASSERT_EQ(ZE_stream_set_double(s, 2, &amount), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"second"), 0);
    ASSERT_EQ(ZE_stream_set_double(s, 2, nullptr), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    ASSERT_EQ(ZE_stream_update_table(s, "cl_edit_reg", 2,
                                     std::vector<const CHAR*>{"name", "amount"}.data(),
                                     "id > 1000"),
              0);
    ASSERT_EQ(ZE_stream_set_string(s, 1, "none"), 0);
    ASSERT_EQ(ZE_stream_set_double(s, 2, &amount), 0);
    EXPECT_EQ(ZE_stream_execute(s), -1005);
    ASSERT_EQ(ZE_stream_set_string(s, 1, "none"), 0); // still executable
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(
        zelclient::rows("SELECT id || ':' || name || ':' || coalesce(amount::float8::text, 'null') "
                        "FROM zel.cl_edit_reg WHERE id <= 3 ORDER BY id"),
        (std::vector<std::string>{"1:second:null", "2:second:null", "3:row 3:3"}));
}

// Set-row changes the one row it names (-22 when there is none); an
// update-row stream's id column is bound to the program's id variable, so
// that each execution updates the row the variable names then.
TEST_F(ClEdit, SetRowAndUpdateRowFollowTheProgramsIdVariable) {
    makeRegisteredTable(10);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const char16_t* name[] = {u"name"};
    ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_edit_reg", 4, 1, name), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"set four"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_edit_reg", 999, 1, name), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"nobody"), 0);
    EXPECT_EQ(ZE_stream_execute(s), -22);
    EXPECT_EQ(ZE_stream_close(s, 1), 0);

    const char16_t* columns[] = {u"name", u"amount"};
    LONG fid = 0;
    ASSERT_EQ(ZE_stream_update_rowW(s, u"cl_edit_reg", &fid, 2, columns), 0);
    WCHAR text[41] = {0};
    LFLOAT amount = 0;
    SHORT ind[2] = {2, 2};
    EXPECT_EQ(ZE_stream_bind_input_columnW(s, 3, &fid, &ind[0]), -66); // the id column
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, text, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 2, &amount, &ind[1]), 0);
    EXPECT_EQ(ZE_stream_execute(s), -66); // id 0
    for (LONG id : {2, 9}) {
        fid = id;
        const std::u16string t = u"updated " + wide(std::to_string(id));
        std::memcpy(text, t.c_str(), (t.size() + 1) * 2);
        amount = id * 10.5;
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(regRows(),
              (std::vector<std::string>{"1:row 1:1", "2:updated 2:21", "3:row 3:3", "4:set four:4",
                                        "5:row 5:5", "6:row 6:6", "7:row 7:7", "8:row 8:8",
                                        "9:updated 9:94.5", "10:row 10:10"}));
}

// Calls refused for their arguments or the stream's state answer their
// code and send nothing: the connection's wire log holds no command for
// them.
TEST_F(ClEdit, RefusedCallsSendNothing) {
    makeTypedTable();
    char dir[] = "/tmp/cl_edit_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("ZELINTERCEPTLOC", (std::string(dir) + "/").c_str(), 1);
    setenv("ZELINTERCEPT", "wcf", 1);
    ZE_CONNECTION c = connect();
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    ASSERT_NE(c, nullptr);
    auto commands = [&]() {
        int n = 0;
        for (const auto& f : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(f.path());
            for (std::string line; std::getline(in, line);)
                n += line.find("Command:") != std::string::npos;
        }
        return n;
    };
    ZE_STREAM s = nullptr;
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_create(c, &q), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(q, u"SELECT id FROM cl_edit_rows"), 0);
    const int before = commands();
    ASSERT_GT(before, 0);
    const std::u16string long_name(194, u't');
    const char16_t* cols[] = {u"id"};
    const char16_t* empty[] = {u""};
    const char16_t* none[] = {nullptr};
    LONG id = 1;
    SHORT bad = 3, two = 2;
    LONG zero = 0;
    struct Refusal {
        const char* what;
        int want;
        std::function<int()> call;
    };
    const std::vector<Refusal> before_opening = {
        {"table of 194 units", -66,
         [&] { return ZE_stream_insert_tableW(s, long_name.c_str(), 1, cols); }},
        {"null table", -65, [&] { return ZE_stream_insert_tableW(s, nullptr, 1, cols); }},
        {"null columns", -65, [&] { return ZE_stream_insert_tableW(s, kTypedTable, 1, nullptr); }},
        {"no columns", -66, [&] { return ZE_stream_insert_tableW(s, kTypedTable, 0, cols); }},
        {"empty column", -66, [&] { return ZE_stream_insert_tableW(s, kTypedTable, 1, empty); }},
        {"null column", -65, [&] { return ZE_stream_insert_tableW(s, kTypedTable, 1, none); }},
        {"set-row id 0", -66, [&] { return ZE_stream_set_rowW(s, kTypedTable, 0, 1, cols); }},
        {"update-row null id", -65,
         [&] { return ZE_stream_update_rowW(s, kTypedTable, nullptr, 1, cols); }},
        {"delete id 0", -66, [&] { return ZE_stream_delete_rowW(s, kTypedTable, 0); }},
        {"delete empty list", -66,
         [&] { return ZE_stream_delete_by_id_listW(s, kTypedTable, &zero, 0); }},
        {"delete null list", -65,
         [&] { return ZE_stream_delete_by_id_listW(s, kTypedTable, nullptr, 1); }},
        {"set before opening", -113, [&] { return ZE_stream_set_integer(s, 1, &id); }},
        {"write mode before opening", -113, [&] { return ZE_stream_set_write_mode(s, 1); }},
        {"set on a query", -128, [&] { return ZE_stream_set_integer(q, 1, &id); }},
        {"open on a prepared query", -52,
         [&] { return ZE_stream_insert_tableW(q, kTypedTable, 1, cols); }},
        {"delete on a prepared query", -52,
         [&] { return ZE_stream_delete_from_tableW(q, kTypedTable, nullptr); }},
    };
    for (const Refusal& r : before_opening)
        EXPECT_EQ(r.call(), r.want) << r.what;
    EXPECT_EQ(commands(), before);

    ASSERT_EQ(ZE_stream_insert_tableW(s, kTypedTable, kTypedCount, kTypedColumns), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, 1), 0);
    const int opened = commands();
    EXPECT_EQ(opened, before + 2);
    const std::u16string too_long(41, u'n');
    ZE_NCLOB_INFO odd{3, const_cast<WCHAR*>(u"ab")};
    ZE_BLOB_INFO broken{-1, nullptr};
    const std::vector<Refusal> opened_calls = {
        {"open again", -52, [&] { return ZE_stream_insert_tableW(s, kTypedTable, 1, cols); }},
        {"column 0", -66, [&] { return ZE_stream_set_integer(s, 0, &id); }},
        {"column 12", -66, [&] { return ZE_stream_set_integer(s, 12, &id); }},
        {"wrong type", -114, [&] { return ZE_stream_set_double(s, 1, nullptr); }},
        {"text too long", -41, [&] { return ZE_stream_set_stringW(s, 5, too_long.c_str()); }},
        {"odd national text", -41, [&] { return ZE_stream_set_nclob(s, 9, &odd); }},
        {"negative blob", -41, [&] { return ZE_stream_set_blob(s, 10, &broken); }},
        {"null indicator", -65, [&] { return ZE_stream_bind_input_columnW(s, 2, &two, nullptr); }},
        {"flush before execution", 0, [&] { return ZE_stream_flush_buffered_writes(s); }},
        {"write mode already in force", 0, [&] { return ZE_stream_set_write_mode(s, 1); }},
        {"last row id of an unregistered table", -220,
         [&] { return ZE_stream_last_inserted_row_id(s, &id); }},
        {"no value for any column", -90, [&] { return ZE_stream_execute(s); }},
    };
    for (const Refusal& r : opened_calls)
        EXPECT_EQ(r.call(), r.want) << r.what;
    // A column set by value cannot be bound, nor a bound one set.
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
    EXPECT_EQ(ZE_stream_bind_input_columnW(s, 1, &id, &two), -32);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 2, &two, &bad), 0);
    EXPECT_EQ(ZE_stream_set_smallint(s, 2, &two), -32);
    EXPECT_EQ(ZE_stream_execute(s), -91); // the bound indicator holds 3
    EXPECT_EQ(commands(), opened);
    ZE_stream_free(q);
    ZE_stream_free(s);
    ZE_connection_free(c);
    std::filesystem::remove_all(dir);
}

// A short road with the trace on, over the listener: a stream inserts two
// rows set by value in buffered mode, flushes them, reads them back through
// a free query with typed getters and is freed. The private file holds each
// call with the lines its arguments give (the flush writes none), and never
// the connection's password.
TEST_F(ClEdit, AnEditAndQueryRoadIsTracedCallByCall) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_trace_rows"));
    ASSERT_EQ(run(u"CREATE TABLE cl_trace_rows (id NUMBER(10) NOT NULL, name VARCHAR2(20))"), 0);
    const std::u16string password = insttest::passwordOf("zel");
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/road").c_str(), "CV"), 0);
    zelclient::Connected t =
        zelclient::connectThrough(*listener_, zelclient::Road::Tcp, u"zel", password);
    ASSERT_EQ(t.rc, 0);

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(t.c, &s), 0);
    const WCHAR* cols[] = {u"id", u"name"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_trace_rows", 2, cols), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
    const LONG ids[] = {41, 42};
    const WCHAR* names[] = {u"north", u"south"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &ids[i]), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, names[i]), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id, name FROM cl_trace_rows ORDER BY id"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    const std::string sid = std::to_string(s->id);
    std::vector<std::u16string> got;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        LONG id = -1;
        WCHAR name[21] = {};
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
        got.push_back(wide(std::to_string(id)) + u":" + name);
    }
    EXPECT_EQ(got, (std::vector<std::u16string>{u"41:north", u"42:south"}));
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_connection_free(t.c), 0);
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);

    std::vector<std::string> called;
    const std::vector<ZtCall> calls = ztPrivateCalls(dir.path() + "/road.001", password, &called);
    const std::string fetchRow[] = {"ZE_stream_fetch", "ZE_stream_get_integer",
                                    "ZE_stream_get_string"};
    const std::string setRow[] = {"ZE_stream_set_integer", "ZE_stream_set_string",
                                  "ZE_stream_execute"};
    std::vector<std::string> want = {"ZE_connection_create", "ZE_stream_create",
                                     "ZE_stream_insert_table", "ZE_stream_set_write_mode"};
    want.insert(want.end(), std::begin(setRow), std::end(setRow));
    want.insert(want.end(), std::begin(setRow), std::end(setRow));
    for (const char* n : {"ZE_stream_close", "ZE_stream_prepare_sql", "ZE_stream_execute"})
        want.push_back(n);
    want.insert(want.end(), std::begin(fetchRow), std::end(fetchRow));
    want.insert(want.end(), std::begin(fetchRow), std::end(fetchRow));
    for (const char* n : {"ZE_stream_fetch", "ZE_stream_free", "ZE_connection_free"})
        want.push_back(n);
    ASSERT_EQ(called, want);

    const std::string stream = ztLine("Input Address:", "ZE_STREAM stream ADDR");
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto out = [](const std::string& rest) { return ztLine("Output Value:", rest); };
    auto ret = [](int rc) { return "Return:                 " + std::to_string(rc) + " \n"; };
    // A stream's fields: id, kind, state, columns, connection and flags.
    auto fields = [](const char* id, const char* op, const char* status, const char* columns,
                     const char* buffered) {
        return ztField(24, 19, "id:", id) + ztField(24, 19, "operation:", op) +
               ztField(24, 19, "status:", status) + ztField(24, 19, "num_columns:", columns) +
               ztField(24, 19, "handle:", "ADDR") + ztField(24, 19, "buffered_write:", buffered) +
               ztField(24, 19, "logfile_only:", "FALSE");
    };
    // The new stream prints twice after the call: its address, then its fields.
    const std::string created = calls[1].lines;
    EXPECT_EQ(created.substr(0, created.find("                        id:")),
              ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                  ztLine("Input Address:", "ZE_STREAM stream ADDR") +
                  ztLine("Output Address:", "ZE_STREAM *stream ADDR") + out("ZE_STREAM *stream"));
    EXPECT_NE(created.find(ztField(24, 19, "operation:", "STREAM_NONE") +
                           ztField(24, 19, "status:", "STREAM_INACTIVE")),
              std::string::npos)
        << created;
    EXPECT_EQ(created.substr(created.size() - ret(0).size()), ret(0));
    EXPECT_EQ(calls[2].lines, stream + in("STRING table 'cl_trace_rows'") +
                                  in("SHORT num_attributes 2") + in("STRING columns[0] 'id'") +
                                  in("STRING columns[1] 'name'") + ret(0));
    EXPECT_EQ(calls[3].lines, stream + in("BOOL buffered TRUE") + ret(0));
    for (int i = 0; i < 2; ++i) {
        const size_t at = 4 + 3 * i;
        EXPECT_EQ(calls[at].lines, stream + in("SHORT column 1") +
                                       in("LONG *int_val " + std::to_string(ids[i])) + ret(0));
        const std::u16string n(names[i]);
        EXPECT_EQ(calls[at + 1].lines,
                  stream + in("SHORT column 2") +
                      in("STRING string_val '" + std::string(n.begin(), n.end()) + "'") + ret(0));
        const std::string head = stream + in("ZE_STREAM stream");
        EXPECT_EQ(calls[at + 2].lines.substr(0, head.size()), head);
        EXPECT_NE(calls[at + 2].lines.find(ztField(24, 19, "operation:", "STREAM_INSERT_ROW")),
                  std::string::npos);
    }
    EXPECT_EQ(calls[10].lines, stream + in("BOOL reset TRUE") + ret(0));
    EXPECT_EQ(calls[11].lines,
              stream + in("STRING sql_stmt 'SELECT id, name FROM cl_trace_rows ORDER BY id'") +
                  ret(0));
    EXPECT_EQ(calls[12].lines,
              stream + in("ZE_STREAM stream") +
                  fields(sid.c_str(), "STREAM_PREPARE_SQL", "STREAM_INITIALIZE", "2", "FALSE") +
                  ret(0));
    for (int i = 0; i < 2; ++i) {
        const size_t at = 13 + 3 * i;
        EXPECT_EQ(calls[at].lines.substr(0, stream.size()), stream);
        EXPECT_EQ(calls[at].lines.substr(calls[at].lines.size() - ret(0).size()), ret(0));
        EXPECT_EQ(calls[at + 1].lines, stream + in("SHORT column 1") +
                                           ztLine("Input Address:", "LONG int_val ADDR") +
                                           out("LONG int_val " + std::to_string(ids[i])) + ret(0));
        const std::u16string n(names[i]);
        EXPECT_EQ(calls[at + 2].lines,
                  stream + in("SHORT column 2") + ztLine("Input Address:", "STRING char_val ADDR") +
                      out("STRING char_val '" + std::string(n.begin(), n.end()) + "'") + ret(0));
    }
    EXPECT_EQ(calls[19].lines.substr(calls[19].lines.size() - ret(-4).size()), ret(-4));
    EXPECT_EQ(calls[20].lines, stream + ret(0));
}

namespace {

// The bytes an integer column of the type is fetched into.
size_t integerBytes(LONG type) {
    switch (type) {
    case ZE_INT16_TYPE:
        return 2;
    case ZE_INT32_TYPE:
        return 4;
    case ZE_INT64_TYPE:
        return 8;
    default:
        return 0;
    }
}

// The value of an integer kept in `bytes` bytes.
long long integerValue(const unsigned char* p, size_t bytes) {
    if (bytes == 2) {
        SHORT v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    if (bytes == 4) {
        LONG v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    ZE_INT64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// Integer columns made by the engine keep their kind when described: by
// the table, by a query of the table and by free SQL; a row-id column the
// engine keeps is still the 32-bit integer it was made. Each is fetched
// into an output of the described size, and the guard after it stays.
TEST_F(ClEdit, IntegerColumnsAreDescribedAsTheyWereMadeAndFetchIntoTheirSize) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_ints"));
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_EDIT_INTS'"));
    struct Kind {
        const char* name;
        LONG type, size, described, describedSize;
        long long value;
    };
    // A DB2 SMALLINT describes with its five digits.
    const LONG small = zelproduct::onDb2() ? 5 : 4;
    const Kind kinds[] = {
        {"ROWID_COL", ZE_INT32_TYPE, 10, ZE_INT32_TYPE, 10, 7},
        {"I16", ZE_INT16_TYPE, 4, ZE_INT16_TYPE, small, -1234},
        {"I16_DEFAULT", ZE_INT16_TYPE, 0, ZE_INT16_TYPE, small, 4321},
        {"I32", ZE_INT32_TYPE, 10, ZE_INT32_TYPE, 10, -2147483647},
        {"I32_FIVE", ZE_INT32_TYPE, 5, ZE_INT32_TYPE, 5, 99999},
        {"I32_DEFAULT", ZE_INT32_TYPE, 0, ZE_INT32_TYPE, 10, 2147483647},
        {"I64", ZE_INT64_TYPE, 18, ZE_INT64_TYPE, 18, 123456789012345678LL},
    };
    const size_t n = sizeof kinds / sizeof kinds[0];
    std::vector<ZE_COLUMN_DEF> defs(n);
    for (size_t i = 0; i < n; ++i) {
        ZE_COLUMN_DEF& d = defs[i];
        std::memset(&d, 0, sizeof d);
        std::snprintf(d.column_name, sizeof d.column_name, "%s", kinds[i].name);
        d.zel_type = kinds[i].type;
        d.size = kinds[i].size;
        d.nulls_allowed = i != 0;
    }
    ASSERT_EQ(ZE_table_create(c_, "cl_edit_ints", static_cast<SHORT>(n), defs.data(), "DEFAULTS"),
              0);
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    EXPECT_EQ(ZE_registration_get_info(c_, "cl_edit_ints", reg), 0);
    EXPECT_EQ(ZE_reginfo_set_rowid_column(reg, "ROWID_COL", ZE_REGINFO_ROWID_BY_ENGINE), 0);
    EXPECT_EQ(ZE_registration_alter(c_, reg), 0);
    ZE_reginfo_free(reg);
    std::string values;
    for (const Kind& k : kinds)
        values += (values.empty() ? "" : ", ") + std::to_string(k.value);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_edit_ints VALUES (" + values + ")"));
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_edit_ints (rowid_col) VALUES (8)"));

    SHORT count = 0;
    ZE_COLUMN_DEF* described = nullptr;
    ASSERT_EQ(ZE_table_describe(c_, "cl_edit_ints", &count, &described), 0);
    ASSERT_EQ(count, static_cast<SHORT>(n));
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(std::string("table column ") + kinds[i].name);
        EXPECT_EQ(described[i].zel_type, kinds[i].described);
        EXPECT_EQ(described[i].size, kinds[i].describedSize);
    }
    ZE_table_free_descriptions(described);

    const char* columns[n];
    for (size_t i = 0; i < n; ++i)
        columns[i] = kinds[i].name;
    char table[] = "cl_edit_ints";
    char* tables[] = {table};
    ZE_SQL_CONSTRUCT construct{1, tables, nullptr};
    const std::string sql = "SELECT rowid_col, i16, i16_default, i32, i32_five, i32_default, "
                            "i64 FROM cl_edit_ints ORDER BY rowid_col";
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road == 0 ? "query of the table" : "free SQL");
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        if (road == 0) {
            ASSERT_EQ(ZE_stream_query(s, static_cast<SHORT>(n), columns, &construct), 0);
        } else {
            ASSERT_EQ(ZE_stream_prepare_sql(s, sql.c_str()), 0);
        }
        const unsigned char kGuard = 0xA5;
        std::vector<std::vector<unsigned char>> outs(n);
        std::vector<SHORT> ind(n, 0);
        std::vector<size_t> bytes(n, 0);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(kinds[i].name);
            ZE_COLUMN_DEF d{};
            ASSERT_EQ(ZE_stream_describe_column(s, static_cast<SHORT>(i + 1), &d), 0);
            EXPECT_EQ(d.zel_type, kinds[i].described);
            bytes[i] = integerBytes(d.zel_type);
            ASSERT_NE(bytes[i], 0u);
            outs[i].assign(bytes[i] + 8, kGuard);
            ASSERT_EQ(
                ZE_stream_bind_output_column(s, static_cast<SHORT>(i + 1), outs[i].data(), &ind[i]),
                0);
        }
        ASSERT_EQ(ZE_stream_execute(s), 0);
        for (int row = 0; row < 2; ++row) {
            ASSERT_EQ(ZE_stream_fetch(s), 0);
            for (size_t i = 0; i < n; ++i) {
                SCOPED_TRACE(std::string(kinds[i].name) + " of row " + std::to_string(row));
                for (size_t b = bytes[i]; b < outs[i].size(); ++b)
                    EXPECT_EQ(outs[i][b], kGuard) << "byte " << b;
                if (row == 1 && i > 0) {
                    EXPECT_EQ(ind[i], 1);
                    continue;
                }
                EXPECT_EQ(ind[i], 2);
                EXPECT_EQ(integerValue(outs[i].data(), bytes[i]), row == 0 ? kinds[i].value : 8);
            }
        }
        EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    EXPECT_EQ(ZE_table_delete(c_, "cl_edit_ints"), 0);
}

namespace clbytes {

// A character column's size counts the bytes the database keeps (UTF-8),
// a national column's its characters: a text that does not fit is refused
// when it is set, with the column value code and nothing sent; in a
// buffered insert the rows before it and after it are written.
TEST_F(ClEdit, TextSizesAreCheckedAsTheDatabaseKeepsThem) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_bytes"));
    ASSERT_EQ(run(u"CREATE TABLE cl_edit_bytes (id NUMBER(10) NOT NULL, name VARCHAR2(4), "
                  u"nname NVARCHAR2(3))"),
              0);
    struct Case {
        const char16_t* name; // the character column's text
        const char16_t* nname;
        int rc; // of the set call that fails, 0 when the row is written
    };
    const Case cases[] = {
        {u"abcd", u"abc", 0},
        {u"\u00e9\u00e9", u"\u00e9\u00e9\u00e9", 0}, // 4 bytes; 3 characters
        {u"\u00e9\u00e9\u00e9", u"a", -41},          // 6 bytes in 4
        {u"a\u20ac", u"\u20ac\u20ac\u20ac", 0},      // 4 bytes; 3 characters
        {u"ab\u20ac", u"a", -41},                    // 5 bytes
        {u"a", u"abcd", -41},                        // 4 characters in 3
        {u"\U0001F600", u"b", 0},                    // 4 bytes, two units
        {u"a\U0001F600", u"b", -41},                 // 5 bytes
    };
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "one by one");
        ASSERT_TRUE(zelclient::raw("DELETE FROM zel.cl_edit_bytes"));
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"NAME", u"NNAME"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_edit_bytes", 3, cols), 0);
        if (buffered) {
            ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
        std::vector<std::string> want;
        LONG id = 0;
        for (const Case& k : cases) {
            ++id;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            const int a = ZE_stream_set_stringW(s, 2, k.name);
            const int b = a == 0 ? ZE_stream_set_nstring(s, 3, k.nname) : a;
            EXPECT_EQ(b, k.rc) << "row " << id;
            if (b != 0)
                continue;
            ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << id;
            want.push_back(std::to_string(id));
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(zelclient::rows("SELECT id FROM zel.cl_edit_bytes ORDER BY id"), want);
    }
    // The texts are kept as they were given.
    EXPECT_EQ(zelclient::joinedRows("SELECT name || '|' || nname FROM zel.cl_edit_bytes WHERE "
                                    "id = 2"),
              "\xc3\xa9\xc3\xa9|\xc3\xa9\xc3\xa9\xc3\xa9");
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_bytes"));
}

} // namespace clbytes

namespace clbuffered {

// A buffered insert whose array the database refuses (a key given twice, a
// number too wide for its column): the failure comes back with the flush,
// as -51 with the database's message. On Oracle the refused array is
// dropped whole, rows before the failing one included, with what the unit
// of work had not yet committed, and the rows of the units committed before
// it stay (AUTOCOMMIT 1000 rows with arrays of 100 rows commits every 500
// rows, each buffered row counting twice). DB2 writes the rows one at a
// time: the rows before the refused one stay.
TEST_F(ClEdit, ABufferedArrayThatFailsIsDroppedWholeAndAnsweredAtTheFlush) {
    const bool db2 = zelproduct::onDb2();
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_fail"));
    ASSERT_EQ(run(u"CREATE TABLE cl_edit_fail (id NUMBER(10) NOT NULL, v NUMBER(5,0))"), 0);
    ASSERT_EQ(run(u"CREATE UNIQUE INDEX cl_edit_fail_u ON cl_edit_fail (id)"), 0);
    struct Case {
        LONG total;     // rows sent
        LONG failing;   // the row the database refuses
        bool duplicate; // its key given twice, else its number too wide
        const char* kept;
        const char* message; // the start of the stream's first message (Oracle)
    };
    // The rows before the refused one, as DB2 keeps them.
    auto before = [](LONG failing) {
        return std::to_string(failing - 1) + " 1-" + std::to_string(failing - 1);
    };
    const Case cases[] = {
        {10, 7, true, "0", "ORA-00001"},
        {250, 7, true, "0", "ORA-00001"},
        {2000, 1507, true, "1500 1-1500", "ORA-00001"},
        {2000, 1207, false, "1000 1-1000", "ORA-01438"},
        {600, 499, true, "0", "ORA-00001"},
        {600, 501, false, "500 1-500", "ORA-01438"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("row " + std::to_string(k.failing) + " of " + std::to_string(k.total));
        ASSERT_TRUE(zelclient::raw("DELETE FROM zel.cl_edit_fail"));
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"V"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_edit_fail", 2, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        for (LONG id = 1; id <= k.total; ++id) {
            const LONG key = id == k.failing && k.duplicate ? 3 : id;
            const LONG v = id == k.failing && !k.duplicate ? 123456 : id;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &key), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &v), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        }
        EXPECT_EQ(ZE_stream_flush_buffered_writes(s), ZE_DBMS_ERROR);
        ZE_ERRORW e{};
        ASSERT_EQ(ZE_stream_get_ext_errorW(s, &e), 0);
        EXPECT_EQ(e.zel_error, ZE_DBMS_ERROR);
        if (db2) {
            // DB2's codes: the duplicate key -803, the overflow -413, with
            // the database's text.
            EXPECT_EQ(e.ext_error, k.duplicate ? -803 : -413);
            EXPECT_NE(e.err_msg1[0], 0);
        } else {
            std::string first;
            for (size_t i = 0; i < std::strlen(k.message) && e.err_msg1[i] != 0; ++i)
                first += static_cast<char>(e.err_msg1[i]);
            EXPECT_EQ(first, k.message);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(zelclient::joinedRows("SELECT count(*) || CASE WHEN count(*) > 0 THEN ' ' || "
                                        "min(v) || '-' || max(v) ELSE '' END FROM "
                                        "zel.cl_edit_fail"),
                  db2 ? before(k.failing) : std::string(k.kept));
    }
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_edit_fail"));
}

} // namespace clbuffered
