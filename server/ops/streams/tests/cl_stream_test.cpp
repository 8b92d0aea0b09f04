// Query streams from the client, over the real listener and server on the
// cluster: free SQL rows through 4 KB row buffers read with every typed
// get call, a row larger than a buffer, large values of 0, 1 and 150,000
// bytes, bound output variables, and statements without rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "InstanceTestEnv.h"
#include "SvTestInstance.h"
#include "ZelClientEnv.h"
#include "zel_schema.h"
#include "zelalloc.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

// Rows of the typed table: id 1..kRows; small NULL on every 7th row, name
// NULL on every 5th.
const int kRows = 300;

namespace {

std::string narrowOf(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// The stream's error code and texts, for a failure's message.
std::string longStreamError(ZE_STREAM s) {
    ZE_ERRORW e = {};
    ZE_stream_get_ext_errorW(s, &e);
    std::string out = std::to_string(e.zel_error) + ": ";
    for (const WCHAR* p = e.err_msg1; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    out += " / ";
    for (const WCHAR* p = e.err_msg2; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    return out;
}

} // namespace

class ClStream : public ClStreamFixture {
  protected:
    void makeTypedTable() {
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_stream_rows"));
        ASSERT_EQ(run(u"CREATE TABLE cl_stream_rows (id NUMBER(10) NOT NULL, small NUMBER(4), "
                      u"ratio NUMBER(6,2), amount NUMBER(15,4), name VARCHAR2(40), "
                      u"nname NVARCHAR2(20), born DATE, note CLOB, nnote NCLOB, body BLOB)"),
                  0);
        ASSERT_TRUE(zelclient::raw(
            "INSERT INTO zel.cl_stream_rows SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i - 150 "
            "END, i * 0.25, i * 1000.5, CASE WHEN i % 5 = 0 THEN NULL ELSE 'name-' || i END, "
            "'\u00f1-' || i, DATE '2020-01-01' + i, 'note ' || i, '\u00fcnote ' || i, "
            "decode(lpad(to_hex(i), 4, '0'), 'hex') FROM generate_series(1, " +
            std::to_string(kRows) + ") AS i"));
    }
};

namespace {

const char16_t* kTypedSelect = u"SELECT id, small, ratio, amount, name, nname, born, note, nnote, "
                               u"body FROM cl_stream_rows ORDER BY id";

} // namespace

// Every row of a typed table comes back through 4 KB buffers, each column
// through its get call; the end is -4 and then -113.
TEST_F(ClStream, FreeSqlRowsThroughSmallBuffersWithEveryTypedGetter) {
    makeTypedTable();
    ZE_STREAM s = select(kTypedSelect);
    ASSERT_NE(s, nullptr);
    SHORT n = 0;
    ASSERT_EQ(ZE_stream_num_result_columns(s, &n), 0);
    ASSERT_EQ(n, 10);
    const LONG types[] = {ZE_INT32_TYPE,  ZE_INT16_TYPE,   ZE_FLOAT32_TYPE, ZE_FLOAT64_TYPE,
                          ZE_STRING_TYPE, ZE_NSTRING_TYPE, ZE_DATE_TYPE,    ZE_CLOB_TYPE,
                          ZE_NCLOB_TYPE,  ZE_BLOB_TYPE};
    for (SHORT i = 1; i <= n; ++i) {
        ZE_COLUMN_DEFW d{};
        ASSERT_EQ(ZE_stream_describe_columnW(s, i, &d), 0);
        EXPECT_EQ(d.zel_type, types[i - 1]) << i;
    }
    ZE_COLUMN_DEF narrow{};
    ASSERT_EQ(ZE_stream_describe_column(s, 5, &narrow), 0);
    EXPECT_STREQ(narrow.column_name, "NAME");
    LONG v = 0;
    EXPECT_EQ(ZE_stream_get_integer(s, 1, &v), -113); // before the first fetch
    int rows = 0;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        const int i = ++rows;
        SCOPED_TRACE("row " + std::to_string(i));
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ASSERT_EQ(id, i);
        SHORT small = 999;
        if (i % 7 == 0) {
            EXPECT_EQ(ZE_stream_get_smallint(s, 2, &small), -1004);
            EXPECT_EQ(small, 999);
        } else {
            EXPECT_EQ(ZE_stream_get_smallint(s, 2, &small), 0);
            EXPECT_EQ(small, i - 150);
        }
        FLOAT ratio = 0;
        EXPECT_EQ(ZE_stream_get_float(s, 3, &ratio), 0);
        EXPECT_EQ(ratio, FLOAT(i * 0.25));
        LFLOAT amount = 0;
        EXPECT_EQ(ZE_stream_get_double(s, 4, &amount), 0);
        EXPECT_EQ(amount, i * 1000.5);
        const std::string name = "name-" + std::to_string(i);
        WCHAR wname[41] = {0};
        CHAR cname[41] = {0};
        if (i % 5 == 0) {
            EXPECT_EQ(ZE_stream_get_stringW(s, 5, wname), -1004);
        } else {
            EXPECT_EQ(ZE_stream_get_stringW(s, 5, wname), 0);
            EXPECT_EQ(narrowOf(wname), name);
            EXPECT_EQ(ZE_stream_get_string(s, 5, cname), 0);
            EXPECT_EQ(std::string(cname), name);
            WCHAR* dyn = nullptr;
            EXPECT_EQ(ZE_stream_get_dynamic_string(s, 5, &dyn), 0);
            ASSERT_NE(dyn, nullptr);
            EXPECT_EQ(narrowOf(dyn), name);
            ZE_stream_free_dynamic_string(dyn);
        }
        WCHAR nname[21] = {0};
        EXPECT_EQ(ZE_stream_get_nstring(s, 6, nname), 0);
        EXPECT_EQ(std::u16string(nname), u"\u00f1-" + zelclient::wide(std::to_string(i)));
        struct tm born {};
        EXPECT_EQ(ZE_stream_get_date(s, 7, &born), 0);
        struct tm want {};
        want.tm_year = 120;
        want.tm_mday = 1 + i;
        timegm(&want);
        EXPECT_EQ(born.tm_year, want.tm_year);
        EXPECT_EQ(born.tm_mon, want.tm_mon);
        EXPECT_EQ(born.tm_mday, want.tm_mday);
        ZE_CLOB_INFO note{0, nullptr};
        ASSERT_EQ(ZE_stream_get_clobW(s, 8, &note), 0);
        EXPECT_EQ(std::u16string(note.clob_buffer, size_t(note.clob_length) / 2),
                  u"note " + zelclient::wide(std::to_string(i)));
        ZES_free(note.clob_buffer);
        ZE_NCLOB_INFO nnote{0, nullptr};
        ASSERT_EQ(ZE_stream_get_nclob(s, 9, &nnote), 0);
        EXPECT_EQ(std::u16string(nnote.nclob_buffer, size_t(nnote.nclob_length) / 2),
                  u"\u00fcnote " + zelclient::wide(std::to_string(i)));
        ZES_free(nnote.nclob_buffer);
        // The caller's own buffer for the BLOB; taken once per row.
        char bytes[8] = {0};
        ZE_BLOB_INFO body{sizeof bytes, bytes};
        ASSERT_EQ(ZE_stream_get_blob(s, 10, &body), 0);
        ASSERT_EQ(body.blob_length, 2);
        EXPECT_EQ(
            (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]), i);
        ZE_BLOB_INFO twice{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(s, 10, &twice), -113);
        EXPECT_EQ(ZE_stream_get_double(s, 1, &amount), -114);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(ZE_stream_fetch(s), -113);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A row larger than a buffer comes out of band; large values of 0, 1 and
// 150,000 bytes arrive whole, in the buffer or through SendBlob.
TEST_F(ClStream, ARowLargerThanABufferAndLargeValuesArriveWhole) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_stream_large"));
    ASSERT_EQ(run(u"CREATE TABLE cl_stream_large (id NUMBER(10) NOT NULL, text VARCHAR2(4000), "
                  u"body BLOB, note CLOB)"),
              0);
    ASSERT_TRUE(zelclient::raw(
        "INSERT INTO zel.cl_stream_large VALUES (1, repeat('x', 4000), '\\x2a'::bytea, 'a'), "
        "(2, 'short', ''::bytea, ''), (3, 'big', decode(repeat('00ff7f80', 37500), 'hex'), "
        "repeat('0123456789', 15000)), (4, repeat('y', 4000), NULL, NULL)"));
    ZE_STREAM s = select(u"SELECT id, text, body, note FROM cl_stream_large ORDER BY id");
    ASSERT_NE(s, nullptr);
    std::string big;
    for (int k = 0; k < 37500; ++k)
        big += std::string("\x00\xff\x7f\x80", 4);
    std::u16string digits;
    for (int k = 0; k < 15000; ++k)
        digits += u"0123456789";
    struct Want {
        LONG id;
        std::string text;
        int body_rc;
        std::string body;
        int note_rc;
        std::u16string note;
    };
    const Want wants[] = {{1, std::string(4000, 'x'), 0, "*", 0, u"a"},
                          {2, "short", -1004, "", -1004, u""},
                          {3, "big", 0, big, 0, digits},
                          {4, std::string(4000, 'y'), -1004, "", -1004, u""}};
    for (const Want& w : wants) {
        SCOPED_TRACE("row " + std::to_string(w.id));
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(id, w.id);
        std::u16string text(4001, u'\0');
        EXPECT_EQ(ZE_stream_get_stringW(s, 2, &text[0]), 0);
        EXPECT_EQ(narrowOf(text.c_str()), w.text);
        ZE_BLOB_INFO body{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(s, 3, &body), w.body_rc);
        if (w.body_rc == 0) {
            ASSERT_NE(body.blob_buffer, nullptr);
            EXPECT_TRUE(std::string(body.blob_buffer, size_t(body.blob_length)) == w.body)
                << body.blob_length << " bytes";
        } else {
            EXPECT_EQ(body.blob_buffer, nullptr);
        }
        ZES_free(body.blob_buffer);
        ZE_CLOB_INFO note{0, nullptr};
        EXPECT_EQ(ZE_stream_get_clobW(s, 4, &note), w.note_rc);
        if (w.note_rc == 0) {
            ASSERT_NE(note.clob_buffer, nullptr);
            EXPECT_TRUE(std::u16string(note.clob_buffer, size_t(note.clob_length) / 2) == w.note)
                << note.clob_length << " bytes";
        }
        ZES_free(note.clob_buffer);
    }
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// Bound variables are filled by every fetch, NULLs by their indicators; a
// get of a bound column is refused.
TEST_F(ClStream, BoundVariablesAreFilledByEveryFetch) {
    makeTypedTable();
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, kTypedSelect), 0);
    LONG id = 0;
    SHORT small = 0;
    LFLOAT amount = 0;
    CHAR name[41] = {0};
    WCHAR nname[21] = {0};
    struct tm born {};
    char bytes[4] = {0};
    ZE_BLOB_INFO body{sizeof bytes, bytes};
    SHORT ind[7] = {0};
    EXPECT_EQ(ZE_stream_bind_output_columnW(s, 11, &id, &ind[0]), -66);
    EXPECT_EQ(ZE_stream_bind_output_columnW(s, 1, nullptr, &ind[0]), -65);
    ASSERT_EQ(ZE_stream_bind_output_columnW(s, 1, &id, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_bind_output_columnW(s, 2, &small, &ind[1]), 0);
    ASSERT_EQ(ZE_stream_bind_output_columnW(s, 4, &amount, &ind[2]), 0);
    ASSERT_EQ(ZE_stream_bind_output_column(s, 5, name, &ind[3]), 0);
    ASSERT_EQ(ZE_stream_bind_output_columnW(s, 6, nname, &ind[4]), 0);
    ASSERT_EQ(ZE_stream_bind_output_columnW(s, 7, &born, &ind[5]), 0);
    ASSERT_EQ(ZE_stream_bind_output_columnW(s, 10, &body, &ind[6]), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    for (int i = 1; i <= kRows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        body.blob_length = sizeof bytes;
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        EXPECT_EQ(ind[0], 2);
        EXPECT_EQ(id, i);
        if (i % 7 == 0) {
            EXPECT_EQ(ind[1], 1);
        } else {
            EXPECT_EQ(ind[1], 2);
            EXPECT_EQ(small, i - 150);
        }
        EXPECT_EQ(amount, i * 1000.5);
        if (i % 5 == 0) {
            EXPECT_EQ(ind[3], 1);
        } else {
            EXPECT_EQ(ind[3], 2);
            EXPECT_EQ(std::string(name), "name-" + std::to_string(i));
        }
        EXPECT_EQ(ind[4], 2);
        EXPECT_EQ(std::u16string(nname), u"\u00f1-" + zelclient::wide(std::to_string(i)));
        EXPECT_EQ(ind[5], 2);
        EXPECT_EQ(born.tm_year, 120);
        EXPECT_EQ(ind[6], 2);
        EXPECT_EQ(body.blob_length, 2);
        EXPECT_EQ(
            (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]), i);
        LONG got = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &got), -32);
    }
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A statement without rows runs at execution and its work stays; fetching
// from it is refused. A freed stream comes back from the pool.
TEST_F(ClStream, StatementsWithoutRowsRunAtExecution) {
    makeTypedTable();
    ASSERT_EQ(run(u"UPDATE cl_stream_rows SET name = 'changed' WHERE id < 4"), 0);
    EXPECT_EQ(
        zelclient::rows("SELECT id FROM zel.cl_stream_rows WHERE name = 'changed' ORDER BY id"),
        (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(run(u"DELETE FROM cl_stream_rows WHERE id > 10"), 0);
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.cl_stream_rows"),
              (std::vector<std::string>{"10"}));
    // A statement the server refuses leaves the stream without a query, to
    // define again.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    EXPECT_LT(ZE_stream_prepare_sqlW(s, u"SELECT nothing FROM no_such_table"), 0);
    EXPECT_EQ(ZE_stream_execute(s), -107);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id FROM cl_stream_rows ORDER BY id"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    EXPECT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id FROM cl_stream_rows"), -52);
    ZE_STREAM first = s;
    ASSERT_EQ(ZE_stream_free(s), 0);
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    EXPECT_EQ(s, first);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT count(*) FROM cl_stream_rows"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A statement without rows is committed before its execution answers: its
// rows are there for another connection at once, and a commit that fails
// (a deferred key broken) is the execution's answer, with nothing kept.
TEST_F(ClStream, AStatementWithoutRowsAnswersAfterItsCommit) {
    run(u"DROP TABLE IF EXISTS cl_stream_deferred");
    ASSERT_EQ(run(u"CREATE TABLE cl_stream_deferred (id INTEGER, CONSTRAINT cl_stream_deferred_u "
                  u"UNIQUE (id) DEFERRABLE INITIALLY DEFERRED)"),
              0);
    for (int i = 1; i <= 20; ++i) {
        const std::string sql = "INSERT INTO cl_stream_deferred VALUES (" + std::to_string(i) + ")";
        ASSERT_EQ(run(std::u16string(sql.begin(), sql.end()).c_str()), 0);
        EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.cl_stream_deferred"),
                  (std::vector<std::string>{std::to_string(i)}));
    }
    EXPECT_NE(run(u"INSERT INTO cl_stream_deferred SELECT id FROM cl_stream_deferred WHERE id = 1"),
              0);
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.cl_stream_deferred"),
              (std::vector<std::string>{"20"}));
    // The connection goes on after the failed commit.
    EXPECT_EQ(run(u"DELETE FROM cl_stream_deferred WHERE id > 10"), 0);
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.cl_stream_deferred"),
              (std::vector<std::string>{"10"}));
    EXPECT_EQ(run(u"DROP TABLE cl_stream_deferred"), 0);
}

// A registered table's UUID column reads whole, the same values through a
// query construct (one table and a join of two) as through a free select,
// wide and narrow; a NULL UUID stays NULL.
TEST_F(ClStream, UuidColumnsReadWholeThroughConstructsAndSql) {
    ZE_table_deleteW(c_, u"cl_stream_uuid");
    ZE_table_deleteW(c_, u"cl_stream_uuid_names");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"GID", ZE_UUID_TYPE, 38)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_uuid", 2, defs, nullptr), 0);
    const ZE_COLUMN_DEFW names[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                    zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_uuid_names", 2, names, nullptr), 0);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_uuid VALUES (1, "
                               "'{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}'), (2, NULL), (3, "
                               "'{FFFFFFFF-0000-1111-2222-333344445555}')"));
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_uuid_names VALUES (1, 'one'), (2, "
                               "'two'), (3, 'three')"));
    const int kNullValue = -1004;
    const std::vector<std::string> want = {"1={0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "2=NULL",
                                           "3={FFFFFFFF-0000-1111-2222-333344445555}"};
    // "id=uuid" of every row the stream reads after its execution, in id
    // order: a free select describes the column as text, a construct of
    // the registered table as a UUID.
    auto read = [](ZE_STREAM s, LONG type, bool narrow) {
        std::vector<std::string> out;
        ZE_COLUMN_DEFW d{};
        EXPECT_EQ(ZE_stream_describe_columnW(s, 2, &d), 0);
        EXPECT_EQ(d.zel_type, type);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            std::string v;
            int got = 0;
            if (narrow) {
                CHAR u[64] = {0};
                got = type == ZE_UUID_TYPE ? ZE_stream_get_uuid(s, 2, u)
                                           : ZE_stream_get_string(s, 2, u);
                v = u;
            } else {
                WCHAR u[64] = {0};
                got = type == ZE_UUID_TYPE ? ZE_stream_get_uuidW(s, 2, u)
                                           : ZE_stream_get_stringW(s, 2, u);
                v = narrowOf(u);
            }
            EXPECT_TRUE(got == 0 || got == kNullValue) << got;
            out.push_back(std::to_string(id) + "=" + (got == kNullValue ? "NULL" : v));
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        std::sort(out.begin(), out.end());
        return out;
    };
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        EXPECT_EQ(read(select(u"SELECT id, gid FROM cl_stream_uuid"), ZE_STRING_TYPE, narrow),
                  want);

        WCHAR t0[] = u"CL_STREAM_UUID";
        WCHAR* one[] = {t0};
        ZE_SQL_CONSTRUCTW single{1, one, nullptr};
        const WCHAR* cols[] = {u"ID", u"GID"};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &single), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(read(s, ZE_UUID_TYPE, narrow), want);
        WCHAR positive[] = u"ID > 0";
        ZE_SQL_CONSTRUCTW where{1, one, positive};
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &where), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(read(s, ZE_UUID_TYPE, narrow), want);

        WCHAR t1[] = u"CL_STREAM_UUID_NAMES";
        WCHAR join[] = u"CL_STREAM_UUID.ID = CL_STREAM_UUID_NAMES.ID";
        WCHAR* two[] = {t0, t1};
        ZE_SQL_CONSTRUCTW joined{2, two, join};
        const WCHAR* qualified[] = {u"CL_STREAM_UUID.ID", u"CL_STREAM_UUID.GID",
                                    u"CL_STREAM_UUID_NAMES.NAME"};
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 3, qualified, &joined), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(read(s, ZE_UUID_TYPE, narrow), want);
    }
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_uuid"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_uuid_names"), 0);
}

// A query of two tables naming the layer's shape column bare or after its
// table: the shapes come back with the other table's columns, each row its
// own square.
TEST_F(ClStream, AShapeColumnOfAJoinedLayerComesBackNamedBareOrQualified) {
    ZE_layer_deleteW(c_, u"cl_stream_sq", u"shape");
    ZE_table_deleteW(c_, u"cl_stream_sq");
    ZE_table_deleteW(c_, u"cl_stream_sq_names");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_sq", 2, defs, nullptr), 0);
    const ZE_COLUMN_DEFW names[] = {zelclient::columnDef(u"NID", ZE_INT32_TYPE, 10, 0, 0),
                                    zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_sq_names", 2, names, nullptr), 0);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
    createSquaresLayer(u"cl_stream_sq", ref);
    insertSquares(u"cl_stream_sq", ref, 3);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_sq_names VALUES (1, 'one'), (2, "
                               "'two'), (3, 'three')"));
    const char16_t* shapeNames[] = {u"SHAPE", u"CL_STREAM_SQ.SHAPE"};
    for (const char16_t* shapeName : shapeNames) {
        SCOPED_TRACE(narrowOf(shapeName));
        WCHAR t0[] = u"CL_STREAM_SQ_NAMES";
        WCHAR t1[] = u"CL_STREAM_SQ";
        WCHAR join[] = u"CL_STREAM_SQ_NAMES.NID = CL_STREAM_SQ.ID";
        WCHAR* two[] = {t0, t1};
        ZE_SQL_CONSTRUCTW joined{2, two, join};
        const WCHAR* cols[] = {u"CL_STREAM_SQ_NAMES.NID", u"NAME", shapeName};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 3, cols, &joined), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        std::vector<std::string> got;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            WCHAR name[32] = {0};
            ASSERT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
            ASSERT_EQ(ZE_stream_get_shape(s, 3, shape), 0);
            ZE_ENVELOPE e{};
            EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
            ZE_shape_free(shape);
            const double x = -110.0 + id / 10.0;
            EXPECT_NEAR(e.minx, x, 1e-6);
            EXPECT_NEAR(e.maxx, x + 0.05, 1e-6);
            EXPECT_NEAR(e.miny, 46.0, 1e-6);
            EXPECT_NEAR(e.maxy, 46.05, 1e-6);
            got.push_back(std::to_string(id) + "=" + narrowOf(name));
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"1=one", "2=two", "3=three"}));
    }
    ZE_coordref_free(ref);
    EXPECT_EQ(ZE_layer_deleteW(c_, u"cl_stream_sq", u"shape"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_sq"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_sq_names"), 0);
}

// Rows of one feature in a row (a layer's table joined with a table of
// several rows a feature, in the feature's order) each read the feature's
// shape; a filter that turns a feature down leaves out all its rows, and
// the rows of the features it keeps read their shapes too.
TEST_F(ClStream, RowsOfOneFeatureInARowEachReadItsShape) {
    ZE_layer_deleteW(c_, u"cl_stream_sf", u"shape");
    ZE_table_deleteW(c_, u"cl_stream_sf");
    ZE_table_deleteW(c_, u"cl_stream_sf_names");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_sf", 2, defs, nullptr), 0);
    const ZE_COLUMN_DEFW names[] = {zelclient::columnDef(u"NID", ZE_INT32_TYPE, 10, 0, 0),
                                    zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_sf_names", 2, names, nullptr), 0);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
    createSquaresLayer(u"cl_stream_sf", ref);
    insertSquares(u"cl_stream_sf", ref, 4);
    // Square 1 three names, 2 two, 3 none, 4 one.
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_sf_names VALUES (1, 'a1'), (1, 'b1'), "
                               "(1, 'c1'), (2, 'a2'), (2, 'b2'), (4, 'a4')"));
    struct Case {
        const char* label;
        std::vector<const char16_t*> columns; // the name first, the shape last
        bool filtered;                        // a box of squares 2 to 4
        std::vector<std::string> want;        // name=square, in order
    } cases[] = {
        {"name and shape",
         {u"NAME", u"SHAPE"},
         false,
         {"a1=1", "b1=1", "c1=1", "a2=2", "b2=2", "a4=4"}},
        {"name, id and shape",
         {u"NAME", u"CL_STREAM_SF.ID", u"SHAPE"},
         false,
         {"a1=1", "b1=1", "c1=1", "a2=2", "b2=2", "a4=4"}},
        {"filtered", {u"NAME", u"SHAPE"}, true, {"a2=2", "b2=2", "a4=4"}},
        {"filtered, with the id",
         {u"NAME", u"CL_STREAM_SF.ID", u"SHAPE"},
         true,
         {"a2=2", "b2=2", "a4=4"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        WCHAR t0[] = u"CL_STREAM_SF";
        WCHAR t1[] = u"CL_STREAM_SF_NAMES";
        WCHAR* two[] = {t0, t1};
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        std::vector<WCHAR*> named;
        for (const char16_t* c : k.columns)
            named.push_back(const_cast<WCHAR*>(c));
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, LONG(named.size()), named.data()), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 2, two, nullptr), 0);
        EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"CL_STREAM_SF_NAMES.NID = CL_STREAM_SF.ID"),
                  0);
        EXPECT_EQ(ZE_queryinfo_set_by_clauseW(qi, u"ORDER BY CL_STREAM_SF.ID, NAME"), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const int made = ZE_stream_query_with_info(s, qi);
        ZE_queryinfo_free(qi);
        ASSERT_EQ(made, 0) << longStreamError(s);
        ZE_FILTER f{};
        if (k.filtered) {
            // Squares 2 to 4: square 1's rows go.
            boxFilter(u"CL_STREAM_SF", ZE_ENVELOPE{-109.82, 45.9, -109.5, 46.1}, ref, SM_CP, &f);
            ASSERT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0)
                << longStreamError(s);
        }
        ASSERT_EQ(ZE_stream_execute(s), 0) << longStreamError(s);
        const SHORT at = SHORT(k.columns.size());
        std::vector<std::string> got;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            WCHAR name[32] = {0};
            ASSERT_EQ(ZE_stream_get_stringW(s, 1, name), 0);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
            ASSERT_EQ(ZE_stream_get_shape(s, at, shape), 0);
            ZE_ENVELOPE e{};
            EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
            ZE_shape_free(shape);
            // The square whose shape the row read, by its left edge.
            const int square = int((e.minx + 110.0) * 10.0 + 0.5);
            EXPECT_NEAR(e.minx, -110.0 + square / 10.0, 1e-6);
            EXPECT_NEAR(e.maxx, e.minx + 0.05, 1e-6);
            EXPECT_NEAR(e.miny, 46.0, 1e-6);
            EXPECT_NEAR(e.maxy, 46.05, 1e-6);
            if (at == 3) {
                LONG id = 0;
                ASSERT_EQ(ZE_stream_get_integer(s, 2, &id), 0);
                EXPECT_EQ(id, square);
            }
            got.push_back(narrowOf(name) + "=" + std::to_string(square));
        }
        EXPECT_EQ(rc, ZE_FINISHED) << longStreamError(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(got, k.want);
        if (k.filtered)
            ZE_shape_free(f.shape);
    }
    ZE_coordref_free(ref);
    EXPECT_EQ(ZE_layer_deleteW(c_, u"cl_stream_sf", u"shape"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_sf"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_sf_names"), 0);
}

// Long binary values of a table query arrive whole, each its row's: values
// that fit the first piece and values past it (read again by their row's
// row id), on piece boundaries and past them, named bare, through "*" and
// in a query of two tables.
class ClStreamLong : public ClStream {
  protected:
    void SetUp() override {
        ClStream::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_stream_raw"));
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_stream_raw_names"));
        const bool db2 = zelproduct::current() == zelproduct::Product::Db2;
        ASSERT_EQ(run(db2 ? u"CREATE TABLE cl_stream_raw (id NUMBER(10) NOT NULL, pic BLOB)"
                          : u"CREATE TABLE cl_stream_raw (id NUMBER(10) NOT NULL, pic LONG RAW)"),
                  0);
        ASSERT_EQ(run(u"CREATE TABLE cl_stream_raw_names (nid NUMBER(10) NOT NULL, name "
                      u"VARCHAR2(20))"),
                  0);
        // Row id i holds sizes[i - 1] bytes of a five-byte pattern whose
        // first byte is the id; row 8 holds NULL.
        const size_t sizes[] = {1, 59999, 60000, 60001, 120000, 130000, 150000};
        std::string pattern;
        for (int k = 0; k < 30000; ++k)
            pattern += std::string("\x00\xff\x7f\x80\x12", 5);
        for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
            const LONG id = LONG(i + 1);
            std::string v = pattern.substr(0, sizes[i]);
            v[0] = char(id);
            want[id] = v;
            ASSERT_TRUE(zelclient::raw(
                "INSERT INTO zel.cl_stream_raw VALUES (" + std::to_string(id) +
                ", set_byte(substring(decode(repeat('00ff7f8012', 30000), 'hex') from 1 for " +
                std::to_string(sizes[i]) + "), 0, " + std::to_string(id) + "))"));
            ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_raw_names VALUES (" +
                                       std::to_string(id) + ", 'n" + std::to_string(id) + "')"));
        }
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_raw VALUES (8, NULL)"));
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_stream_raw_names VALUES (8, 'n8')"));
    }
    void TearDown() override {
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ref_ = nullptr;
        zelclient::raw("DROP TABLE IF EXISTS zel.cl_stream_raw");
        zelclient::raw("DROP TABLE IF EXISTS zel.cl_stream_raw_names");
        ClStream::TearDown();
    }
    struct Case {
        const char* label;
        std::vector<const char16_t*> tables;
        std::vector<const char16_t*> columns; // the id first, the value last
        const char16_t* where;
        const char16_t* by = nullptr; // an order, through a query record
    };
    // The rows of the case's query, each value read whole, against want (or
    // the map given), in the state given (none: the stream's own; with a
    // difference state, its difference of the type given), under the search
    // filter given.
    void readAll(const Case& k, const std::map<LONG, std::string>* expected = nullptr,
                 int64_t state = -1, const ZE_FILTER* search = nullptr, int64_t diff = 0,
                 LONG diffType = 0) {
        SCOPED_TRACE(k.label);
        const std::map<LONG, std::string>& want = expected != nullptr ? *expected : this->want;
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        if (state >= 0) {
            ASSERT_EQ(ZE_stream_set_state64(s, state, diff, diffType), 0);
        }
        std::vector<WCHAR*> tables;
        for (const char16_t* t : k.tables)
            tables.push_back(const_cast<WCHAR*>(t));
        ZE_SQL_CONSTRUCTW construct{LONG(tables.size()), tables.data(),
                                    const_cast<WCHAR*>(k.where)};
        std::vector<const WCHAR*> columns(k.columns.begin(), k.columns.end());
        if (queryType != 0 || k.by != nullptr) {
            // Through a query record of the type asked for.
            ZE_QUERYINFO qi = nullptr;
            ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
            std::vector<WCHAR*> named;
            for (const char16_t* c : k.columns)
                named.push_back(const_cast<WCHAR*>(c));
            EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, LONG(named.size()), named.data()), 0);
            EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, LONG(tables.size()), tables.data(), nullptr), 0);
            if (k.where != nullptr) {
                EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, k.where), 0);
            }
            if (k.by != nullptr) {
                EXPECT_EQ(ZE_queryinfo_set_by_clauseW(qi, k.by), 0);
            }
            if (queryType != 0) {
                EXPECT_EQ(ZE_queryinfo_set_query_type(qi, queryType), 0);
            }
            const int made = ZE_stream_query_with_info(s, qi);
            ZE_queryinfo_free(qi);
            ASSERT_EQ(made, 0) << longStreamError(s);
        } else {
            ASSERT_EQ(ZE_stream_queryW(s, SHORT(columns.size()), columns.data(), &construct), 0);
        }
        if (search != nullptr) {
            ZE_FILTER f = *search;
            ASSERT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
        }
        ASSERT_EQ(ZE_stream_execute(s), 0) << longStreamError(s);
        SHORT n = 0;
        ASSERT_EQ(ZE_stream_num_result_columns(s, &n), 0);
        ASSERT_EQ(n, k.columns.size() == 1 ? 2 : SHORT(k.columns.size()));
        std::map<LONG, std::string> got;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            ZE_BLOB_INFO body{0, nullptr};
            const int value = ZE_stream_get_blob(s, n, &body);
            if (id == 8) {
                EXPECT_EQ(value, -1004);
            } else {
                EXPECT_EQ(value, 0) << "row " << id;
                if (value == 0 && body.blob_buffer != nullptr)
                    got[id] = std::string(body.blob_buffer, size_t(body.blob_length));
            }
            ZES_free(body.blob_buffer);
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [id, v] : want)
            EXPECT_TRUE(got[id] == v)
                << "row " << id << ": " << got[id].size() << " bytes of " << v.size();
    }
    // The values of the table's column selected last (no row id among the
    // columns), in the state given: each row's value once, known by its
    // first byte, against w, and the null values counted.
    void readValues(const char16_t* table, std::vector<const char16_t*> columns,
                    const char16_t* where, int64_t state, const std::map<LONG, std::string>& w,
                    int nulls) {
        SCOPED_TRACE(where != nullptr ? "condition" : "no condition");
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
        ASSERT_EQ(ZE_stream_queryW(s, SHORT(columns.size()), columns.data(), &construct), 0)
            << longStreamError(s);
        ASSERT_EQ(ZE_stream_execute(s), 0) << longStreamError(s);
        std::map<LONG, std::string> got;
        int nullsGot = 0;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            ZE_BLOB_INFO body{0, nullptr};
            const int value = ZE_stream_get_blob(s, SHORT(columns.size()), &body);
            if (value == -1004) {
                ++nullsGot;
            } else {
                EXPECT_EQ(value, 0);
                if (value == 0 && body.blob_buffer != nullptr && body.blob_length > 0) {
                    const LONG id = LONG(static_cast<unsigned char>(body.blob_buffer[0]));
                    EXPECT_EQ(got.count(id), 0u) << "row " << id << " twice";
                    got[id] = std::string(body.blob_buffer, size_t(body.blob_length));
                }
            }
            ZES_free(body.blob_buffer);
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(nullsGot, nulls);
        ASSERT_EQ(got.size(), w.size());
        for (const auto& [id, v] : w)
            EXPECT_TRUE(got[id] == v)
                << "row " << id << ": " << got[id].size() << " bytes of " << v.size();
    }
    std::map<LONG, std::string> want;
    LONG queryType = 0; // a query record's type (0: a plain query)
    // The layer table: rows 1 to 9 with their squares (the storage kind
    // given), or on a layer of single points each with its square's lower
    // left corner, and, but for row 9, the values of the table above; ref_
    // is its coordinate reference.
    void makeRawLayer(ULONG storage, bool points = false) {
        dropRawLayer();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, u"cl_stream_rawl", 2, defs, nullptr), 0);
        const bool db2 = zelproduct::current() == zelproduct::Product::Db2;
        ASSERT_EQ(run(db2 ? u"ALTER TABLE cl_stream_rawl ADD pic BLOB"
                          : u"ALTER TABLE cl_stream_rawl ADD pic LONG RAW"),
                  0);
        if (ref_ == nullptr) {
            ASSERT_EQ(ZE_coordref_create(&ref_), 0);
            ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        }
        if (points) {
            ASSERT_NO_FATAL_FAILURE(pointsLayer());
        } else {
            createSquaresLayer(u"cl_stream_rawl", ref_, storage);
            insertSquares(u"cl_stream_rawl", ref_, 9);
        }
        ASSERT_TRUE(zelclient::raw("UPDATE zel.cl_stream_rawl SET pic = r.pic FROM "
                                   "zel.cl_stream_raw r WHERE r.id = cl_stream_rawl.id"));
    }
    void pointsLayer() {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, u"cl_stream_rawl", u"shape"), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, ZE_EFLAG_POINT), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
        const ZE_ENVELOPE extent{-111.0, 45.0, -109.0, 47.0};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &extent), 0);
        const int made = ZE_layer_create(c_, l, 0, 0);
        ZE_layerinfo_free(l);
        ASSERT_EQ(made, 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_stream_rawl", 3, cols), 0);
        for (LONG r = 1; r <= 9; ++r) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            const ZE_POINT point{-110.0 + r / 10.0, 46.0};
            ASSERT_EQ(ZE_shape_generate_point(1, &point, nullptr, nullptr, shape), 0);
            LONG val = r * 100;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    void dropRawLayer() {
        ZE_layer_deleteW(c_, u"cl_stream_rawl", u"shape");
        ZE_table_deleteW(c_, u"cl_stream_rawl");
    }
    ZE_COORDREF ref_ = nullptr;
};

TEST_F(ClStreamLong, LongBinaryValuesOfATableQueryArriveWholeByTheirRows) {
    readAll({"bare", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, nullptr});
    readAll({"two tables",
             {u"CL_STREAM_RAW_NAMES", u"CL_STREAM_RAW"},
             {u"CL_STREAM_RAW_NAMES.NID", u"NAME", u"CL_STREAM_RAW.PIC"},
             u"CL_STREAM_RAW_NAMES.NID = CL_STREAM_RAW.ID"});
}

// A registered table's query (of a table registered without a row-id
// column) is described from its registered columns, again from the
// connection's describe cache: its long binary values arrive whole too,
// each its row's, read by their rows' row ids; so do those of a select of
// every column, and of selects in an order.
TEST_F(ClStreamLong, LongBinaryValuesOfARegisteredTableArriveWholeByTheirRows) {
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_reginfo_set_table_nameW(reg, u"CL_STREAM_RAW"), 0);
    const int made = ZE_registration_create(c_, reg);
    ZE_reginfo_free(reg);
    ASSERT_EQ(made, 0);
    const Case bare{"bare", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, nullptr};
    for (int round = 0; round < 2; ++round)
        readAll(bare);
    readAll(
        {"qualified", {u"CL_STREAM_RAW"}, {u"CL_STREAM_RAW.ID", u"CL_STREAM_RAW.PIC"}, nullptr});
    // Every column, by a star, with and without a condition.
    for (int round = 0; round < 2; ++round) {
        readAll({"every column", {u"CL_STREAM_RAW"}, {u"*"}, nullptr});
        readAll({"every column, condition", {u"CL_STREAM_RAW"}, {u"*"}, u"ID > 0"});
        readAll(
            {"every column, ordered", {u"CL_STREAM_RAW"}, {u"*"}, nullptr, u"ORDER BY ID DESC"});
        readAll({"ordered", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, u"ID > 0", u"ORDER BY ID"});
    }
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stream_raw"), 0);
}

TEST_F(ClStreamLong, LongBinaryValuesOfEveryColumnArriveWholeByTheirRows) {
    readAll({"every column", {u"CL_STREAM_RAW"}, {u"*"}, nullptr});
}

// A layer table with a long binary column, searched by a box: the rows the
// box meets arrive with their values whole (values about the first piece's
// size and past it, and a NULL), with and without a condition, the shape
// among the columns or not; the rows outside the box do not come.
TEST_F(ClStreamLong, LongBinaryValuesOfTheRowsABoxSearchFindsArriveWhole) {
    ASSERT_NO_FATAL_FAILURE(makeRawLayer(0x1000000));
    // The box meets the squares of rows 2 to 8: row 1 and row 9 stay out.
    std::map<LONG, std::string> inBox = want;
    inBox.erase(1);
    ZE_FILTER f{};
    boxFilter(u"cl_stream_rawl", ZE_ENVELOPE{-109.82, 45.9, -109.18, 46.1}, ref_, SM_ENVP, &f);
    const Case cases[] = {
        {"bare", {u"CL_STREAM_RAWL"}, {u"ID", u"PIC"}, nullptr},
        {"condition", {u"CL_STREAM_RAWL"}, {u"ID", u"VAL", u"PIC"}, u"VAL > 0"},
        {"qualified", {u"CL_STREAM_RAWL"}, {u"CL_STREAM_RAWL.ID", u"CL_STREAM_RAWL.PIC"}, nullptr},
        {"with the shape", {u"CL_STREAM_RAWL"}, {u"ID", u"SHAPE", u"PIC"}, nullptr},
    };
    for (const Case& k : cases)
        readAll(k, &inBox, -1, &f);
    ZE_shape_free(f.shape);
    // A query joining the feature table for the shapes (row 9 has no value).
    queryType = ZE_QUERYTYPE_JFA;
    readAll({"joined features", {u"CL_STREAM_RAWL"}, {u"ID", u"SHAPE", u"PIC"}, u"ID < 9"});
    readAll({"joined, a condition",
             {u"CL_STREAM_RAWL"},
             {u"ID", u"SHAPE", u"VAL", u"PIC"},
             u"VAL < 900"});
    queryType = 0;
    dropRawLayer();
}

// Every form of a box search reads the long binary values of the rows it
// finds whole, on a layer of each storage kind: the search statement with
// the business columns, the statement by the batch's feature ids (an
// ordered query, a condition on a column named as a feature-table column),
// the window searches of the database's shape types, the searches of a
// layer of single points; in a query of two tables too.
TEST_F(ClStreamLong, LongBinaryValuesOfEverySearchFormArriveWhole) {
    // (0: the binary kind on a layer of single points.)
    const ULONG kinds[] = {0x1000000, 0x4000000, 0x8000000, 0};
    for (ULONG storage : kinds) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        ASSERT_NO_FATAL_FAILURE(makeRawLayer(storage == 0 ? 0x1000000 : storage, storage == 0));
        ASSERT_TRUE(zelclient::raw("ALTER TABLE zel.cl_stream_rawl ADD area NUMERIC(10)"));
        ASSERT_TRUE(zelclient::raw("UPDATE zel.cl_stream_rawl SET area = id * 7"));
        std::map<LONG, std::string> inBox = want;
        inBox.erase(1);
        std::map<LONG, std::string> above4 = inBox;
        for (LONG id : {2, 3, 4})
            above4.erase(id);
        ZE_FILTER f{};
        boxFilter(u"cl_stream_rawl", ZE_ENVELOPE{-109.82, 45.9, -109.18, 46.1}, ref_, SM_ENVP, &f);
        readAll({"bare", {u"CL_STREAM_RAWL"}, {u"ID", u"PIC"}, nullptr}, &inBox, -1, &f);
        readAll({"ordered", {u"CL_STREAM_RAWL"}, {u"ID", u"PIC"}, nullptr, u"ORDER BY ID DESC"},
                &inBox, -1, &f);
        readAll({"ordered, a condition",
                 {u"CL_STREAM_RAWL"},
                 {u"ID", u"VAL", u"PIC"},
                 u"VAL > 400",
                 u"ORDER BY VAL"},
                &above4, -1, &f);
        readAll({"a feature column's name",
                 {u"CL_STREAM_RAWL"},
                 {u"ID", u"AREA", u"PIC"},
                 u"AREA > 28"},
                &above4, -1, &f);
        readAll({"two tables",
                 {u"CL_STREAM_RAW_NAMES", u"CL_STREAM_RAWL"},
                 {u"CL_STREAM_RAWL.ID", u"NAME", u"CL_STREAM_RAWL.PIC"},
                 u"CL_STREAM_RAW_NAMES.NID = CL_STREAM_RAWL.ID"},
                &inBox, -1, &f);
        ZE_shape_free(f.shape);
        dropRawLayer();
    }
}

// The same table multiversioned, read in a state whose edits replaced some
// values and added rows (their values in the adds table, read by their row
// there and their state) and in the base state: every value arrives whole,
// each its row's, from the base table or from the adds table.
class ClStreamLongVersioned : public ClStreamLong {
  protected:
    static constexpr int64_t kState = 9481;
    void SetUp() override {
        ClStreamLong::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        leftovers();
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&reg), 0);
        ASSERT_EQ(ZE_reginfo_set_table_nameW(reg, u"CL_STREAM_RAW"), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        const int made = ZE_registration_create(c_, reg);
        ZE_reginfo_free(reg);
        ASSERT_EQ(made, 0);
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg_, u"CL_STREAM_RAW", 1), 0);
        id_ = zelclient::value(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_STREAM_RAW'");
        ASSERT_FALSE(id_.empty());
        const std::string st = std::to_string(kState);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.states VALUES (" + st +
                                   ", 'ZEL', now(), now(), 0, " + st + ")"));
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.state_lineages VALUES (" + st + ", 0)"));
        ASSERT_TRUE(
            zelclient::raw("INSERT INTO zel.state_lineages VALUES (" + st + ", " + st + ")"));
        ASSERT_TRUE(
            zelclient::raw("INSERT INTO zel.mvtables_modified VALUES (" + st + ", " + id_ + ")"));
        // In the state: row 3 deleted, rows 4 (60001 bytes) and 6 (130000)
        // replaced by values of 70000 and 60000 bytes, rows 9 (125000) and
        // 10 (59999) added.
        inState = want;
        inState.erase(3);
        const std::pair<LONG, size_t> adds[] = {{4, 70000}, {6, 60000}, {9, 125000}, {10, 59999}};
        for (const auto& [row, size] : adds) {
            std::string v;
            for (size_t i = 0; v.size() < size; ++i)
                v += char(0x30 + i % 61);
            v.resize(size);
            v[0] = char(row);
            v[1] = char(0xee);
            inState[row] = v;
            ASSERT_TRUE(zelclient::raw(
                "INSERT INTO zel.a" + id_ + " (id, pic, zel_state_id) VALUES (" +
                std::to_string(row) + ", set_byte(set_byte(substring(convert_to(repeat('" +
                alphabet() + "', " + std::to_string(size / 61 + 1) + "), 'UTF8') from 1 for " +
                std::to_string(size) + "), 0, " + std::to_string(row) + "), 1, 238), " + st + ")"));
        }
        for (LONG row : {3, 4, 6})
            ASSERT_TRUE(
                zelclient::raw("INSERT INTO zel.d" + id_ +
                               " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (0, " +
                               std::to_string(row) + ", " + st + ")"));
    }
    void TearDown() override {
        if (c_ != nullptr && zelclient::instanceOk())
            clean();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        reg_ = nullptr;
        ClStreamLong::TearDown();
    }
    void clean() {
        states();
        zelclient::deleteVersionedTable(c_, &reg_, u"CL_STREAM_RAW", u"cl_stream_raw");
    }
    void states() {
        const std::string st = std::to_string(kState);
        zelclient::raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + st);
        zelclient::raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + st);
        zelclient::raw("DELETE FROM zel.states WHERE state_id = " + st);
    }
    // What a run that stopped half way left: its states, the registration
    // and the version tables.
    void leftovers() {
        states();
        for (const std::string& id : zelclient::rows("SELECT registration_id FROM "
                                                     "zel.table_registry WHERE table_name = "
                                                     "'CL_STREAM_RAW'")) {
            zelclient::raw("DROP TABLE IF EXISTS zel.a" + id);
            zelclient::raw("DROP TABLE IF EXISTS zel.d" + id);
            zelclient::raw("DELETE FROM zel.column_registry WHERE table_name = 'CL_STREAM_RAW'");
            zelclient::raw("DELETE FROM zel.table_registry WHERE registration_id = " + id);
        }
    }
    static std::string alphabet() {
        std::string a;
        for (int i = 0; i < 61; ++i)
            a += char(0x30 + i);
        return a;
    }
    std::map<LONG, std::string> inState;
    std::string id_;
    ZE_REGINFO* reg_ = nullptr;
};

TEST_F(ClStreamLongVersioned, LongBinaryValuesOfAStateArriveWholeFromTheirTable) {
    const Case bare{"bare", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, nullptr};
    readAll(bare, &inState, kState);
    readAll({"condition", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, u"ID > 0"}, &inState, kState);
    readAll({"qualified", {u"CL_STREAM_RAW"}, {u"CL_STREAM_RAW.ID", u"CL_STREAM_RAW.PIC"}, nullptr},
            &inState, kState);
    // The names table has no rows 9 and 10.
    std::map<LONG, std::string> named = inState;
    named.erase(9);
    named.erase(10);
    readAll({"two tables",
             {u"CL_STREAM_RAW_NAMES", u"CL_STREAM_RAW"},
             {u"CL_STREAM_RAW_NAMES.NID", u"NAME", u"CL_STREAM_RAW.PIC"},
             u"CL_STREAM_RAW_NAMES.NID = CL_STREAM_RAW.ID"},
            &named, kState);
    readAll({"every column", {u"CL_STREAM_RAW"}, {u"*"}, nullptr}, &inState, kState);
    readAll(bare, &want, 0);
}

// The values alone (the registered row-id column not among the items), asked
// for again and again with and without a condition, in the state and in the
// base state: the connection's describe cache serves the repeated queries,
// and every value arrives whole from the base or the adds table, each row's
// value once (the first byte of each names its row).
TEST_F(ClStreamLongVersioned, LongBinaryValuesAloneOfAStateArriveWholeOnEveryRun) {
    for (int round = 0; round < 3; ++round) {
        readValues(u"CL_STREAM_RAW", {u"PIC"}, nullptr, kState, inState, 1);
        readValues(u"CL_STREAM_RAW", {u"PIC"}, u"ID > 0", kState, inState, 1);
        readValues(u"CL_STREAM_RAW", {u"PIC"}, nullptr, 0, want, 1);
    }
}

// Difference queries of the versioned table under three hundred distinct
// conditions (more statements than the connection keeps: its cursor budget
// is reached by these plain-table queries alone), then the first of them
// again and the state's rows by a star: every query reads the difference's
// rows with their values whole, whether its statement was kept, taken
// again, or the stream's own once the budget is full.
TEST_F(ClStreamLongVersioned, DifferenceQueriesPastTheConnectionsCursorBudgetReadTheirRows) {
    std::map<LONG, std::string> replaced;
    for (LONG row : {4, 6})
        replaced[row] = inState.at(row);
    std::vector<std::u16string> conditions;
    for (int k = 1; k <= 300; ++k)
        conditions.push_back(u"ID > -" + zelclient::wide(std::to_string(k)));
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < (round == 0 ? conditions.size() : 20); ++k) {
            SCOPED_TRACE("round " + std::to_string(round) + ", condition " + std::to_string(k));
            readAll({"condition", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, conditions[k].c_str()},
                    &replaced, kState, nullptr, 0, 9);
            if (HasFailure())
                return;
        }
    readAll({"every column", {u"CL_STREAM_RAW"}, {u"*"}, nullptr}, &inState, kState);
    readAll({"bare", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, nullptr}, &want, 0);
}

// The layer table multiversioned, searched by a box in a state whose edits
// deleted a row and replaced two values (their rows in the adds table keep
// their shapes) and in the base state, on a layer of each storage kind
// and on one of single points:
// every value arrives whole, each its row's, from the base table or from
// the adds table, through each form of the search.
TEST_F(ClStreamLong, LongBinaryValuesOfAVersionedLayersBoxSearchArriveWhole) {
    const int64_t kState = 9482;
    const std::string st = std::to_string(kState);
    auto states = [&] {
        zelclient::raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + st);
        zelclient::raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + st);
        zelclient::raw("DELETE FROM zel.states WHERE state_id = " + st);
    };
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    auto multiversion = [&](LONG on) {
        int rc = ZE_registration_get_infoW(c_, u"CL_STREAM_RAWL", reg);
        if (rc == 0 && on != 0)
            rc = ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
        if (rc == 0 && on != 0)
            rc = ZE_registration_alter(c_, reg);
        if (rc == 0)
            rc = ZE_registration_get_infoW(c_, u"CL_STREAM_RAWL", reg);
        if (rc == 0)
            rc = ZE_reginfo_set_multiversion(reg, on);
        return rc == 0 ? ZE_registration_alter(c_, reg) : rc;
    };
    auto clean = [&] {
        states();
        if (ZE_registration_get_infoW(c_, u"CL_STREAM_RAWL", reg) == 0 &&
            ZE_reginfo_is_multiversion(reg) != 0)
            multiversion(0);
        dropRawLayer();
    };
    std::string alphabet;
    for (int i = 0; i < 61; ++i)
        alphabet += char(0x30 + i);
    // (0: the binary kind on a layer of single points.)
    const ULONG kinds[] = {0x1000000, 0x4000000, 0x8000000, 0};
    for (ULONG storage : kinds) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        clean();
        ASSERT_NO_FATAL_FAILURE(makeRawLayer(storage == 0 ? 0x1000000 : storage, storage == 0));
        ASSERT_EQ(multiversion(1), 0);
        const std::string id = zelclient::value(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_STREAM_RAWL'");
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.states VALUES (" + st +
                                   ", 'ZEL', now(), now(), 0, " + st + ")"));
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.state_lineages VALUES (" + st + ", 0), (" + st +
                                   ", " + st + ")"));
        ASSERT_TRUE(
            zelclient::raw("INSERT INTO zel.mvtables_modified VALUES (" + st + ", " + id + ")"));
        // In the state: row 3 deleted, rows 4 (60001 bytes) and 6 (130000)
        // given values of 70000 and 60000 bytes, their shapes kept.
        std::map<LONG, std::string> inBox = want;
        inBox.erase(1);
        std::map<LONG, std::string> inState = inBox;
        inState.erase(3);
        for (const auto& [row, size] : {std::pair<LONG, size_t>{4, 70000}, {6, 60000}}) {
            std::string v;
            for (size_t i = 0; v.size() < size; ++i)
                v += char(0x30 + i % 61);
            v.resize(size);
            v[0] = char(row);
            v[1] = char(0xee);
            inState[row] = v;
            ASSERT_TRUE(zelclient::raw(
                "INSERT INTO zel.a" + id +
                " (id, val, shape, pic, zel_state_id) SELECT id, val, shape, "
                "set_byte(set_byte(substring(convert_to(repeat('" +
                alphabet + "', " + std::to_string(size / 61 + 1) + "), 'UTF8') from 1 for " +
                std::to_string(size) + "), 0, " + std::to_string(row) + "), 1, 238), " + st +
                " FROM zel.cl_stream_rawl WHERE id = " + std::to_string(row)));
        }
        for (LONG row : {3, 4, 6})
            ASSERT_TRUE(
                zelclient::raw("INSERT INTO zel.d" + id +
                               " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (0, " +
                               std::to_string(row) + ", " + st + ")"));
        std::map<LONG, std::string> above4 = inState;
        above4.erase(2);
        above4.erase(4);
        ZE_FILTER f{};
        boxFilter(u"cl_stream_rawl", ZE_ENVELOPE{-109.82, 45.9, -109.18, 46.1}, ref_, SM_ENVP, &f);
        const Case bare{"bare", {u"CL_STREAM_RAWL"}, {u"ID", u"PIC"}, nullptr};
        readAll(bare, &inState, kState, &f);
        readAll({"condition", {u"CL_STREAM_RAWL"}, {u"ID", u"VAL", u"PIC"}, u"VAL > 400"}, &above4,
                kState, &f);
        readAll({"qualified",
                 {u"CL_STREAM_RAWL"},
                 {u"CL_STREAM_RAWL.ID", u"CL_STREAM_RAWL.PIC"},
                 nullptr},
                &inState, kState, &f);
        readAll({"with the shape", {u"CL_STREAM_RAWL"}, {u"ID", u"SHAPE", u"PIC"}, nullptr},
                &inState, kState, &f);
        readAll({"ordered", {u"CL_STREAM_RAWL"}, {u"ID", u"PIC"}, nullptr, u"ORDER BY ID DESC"},
                &inState, kState, &f);
        readAll({"two tables",
                 {u"CL_STREAM_RAW_NAMES", u"CL_STREAM_RAWL"},
                 {u"CL_STREAM_RAWL.ID", u"NAME", u"CL_STREAM_RAWL.PIC"},
                 u"CL_STREAM_RAW_NAMES.NID = CL_STREAM_RAWL.ID"},
                &inState, kState, &f);
        readAll(bare, &inBox, 0, &f);
        // The table's values with another column, no row id and no search,
        // again and again (the describe cache serves the repeated ones):
        // rows 8 and 9 hold none.
        std::map<LONG, std::string> allInState = inState;
        allInState[1] = want[1];
        for (int round = 0; round < 2; ++round) {
            readValues(u"CL_STREAM_RAWL", {u"VAL", u"PIC"}, nullptr, kState, allInState, 2);
            readValues(u"CL_STREAM_RAWL", {u"VAL", u"PIC"}, u"VAL > 0", kState, allInState, 2);
            readValues(u"CL_STREAM_RAWL", {u"VAL", u"PIC"}, nullptr, 0, want, 2);
        }
        ZE_shape_free(f.shape);
        clean();
    }
    ZE_reginfo_free(reg);
}

// Difference reads of the versioned table: the versions the state added in
// place of others (from the adds table), the rows it deleted and did not
// add again, and, from the base state's side, the row the state deleted
// (from the base table): each value whole, each its row's.
TEST_F(ClStreamLongVersioned, LongBinaryValuesOfADifferenceArriveWholeFromTheirTable) {
    struct Diff {
        const char* label;
        int64_t source, diff;
        LONG type;
        std::vector<LONG> rows; // of inState (source kState) or want (source 0)
    };
    const Diff diffs[] = {
        {"replaced in the state", kState, 0, 9, {4, 6}},
        {"deleted in the state", kState, 0, 10, {3}},
        {"the base's rows the state deleted", 0, kState, 2, {3}},
    };
    const Case bare{"bare", {u"CL_STREAM_RAW"}, {u"ID", u"PIC"}, nullptr};
    const Case every{"every column", {u"CL_STREAM_RAW"}, {u"*"}, nullptr};
    for (const Diff& d : diffs) {
        SCOPED_TRACE(d.label);
        std::map<LONG, std::string> expected;
        for (LONG row : d.rows)
            expected[row] =
                d.source == kState && inState.count(row) ? inState.at(row) : want.at(row);
        for (const Case* k : {&bare, &every})
            readAll(*k, &expected, d.source, nullptr, d.diff, d.type);
    }
}
