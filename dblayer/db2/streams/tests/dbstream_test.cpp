// Streams: creation values, light and full closes, the parameter
// information, the error records of streams.

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbenv_flags.h"
#include "dberror.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelshape.h"

using db2cli::SQL_SUCCEEDED;
using db2test::Db2Conn;
using db2test::narrow;

namespace {

// Ties a stream's life to a scope. The connection is only borrowed, so the tests declare their
// Db2Conn before the StreamOf: C++ destroys locals in reverse order, and the stream is closed
// while its connection still exists.
struct StreamOf {
    _DB_StreamRecord* s = nullptr;
    StreamOf(_DB_ConnectionRecord* conn, int32_t array_size) {
        DB_STREAM_SPEC spec{};
        spec.max_array_size = array_size;
        spec.reserved2 = 77;
        // A non-fatal EXPECT, since gtest's ASSERT macros cannot be used in a constructor. The
        // name has 19 characters, more than the record keeps; CreationValues checks that the first
        // 15 remain.
        EXPECT_EQ(DB_stream_init(&s, conn, u"ZEL", "12_3456789012345678", &spec), 0);
    }
    ~StreamOf() {
        // The close takes the stream's contents and comes first; the record itself goes only
        // afterwards, because the close still works on it.
        DB_stream_close(s, 1, 1);
        DB_stream_free_record(s);
    }
};

// A release that counts its calls.
int g_releases = 0;
// Has the signature of the release hooks of the xml and versioned_delete records. It ignores both
// arguments and frees nothing, so a test may point those records at the stream itself.
void countRelease(_DB_StreamRecord*, void*) {
    ++g_releases;
}

} // namespace

TEST(Db2Stream, CreationValues) {
    Db2Conn conn;
    // The reread has to follow setenv, as the flags are held apart from the environment. The
    // connection already exists here, so the pretty flag checked below is picked up after its
    // construction.
    setenv("ZELPRETTYSQL", "1", 1);
    db_env_flags_reread();
    for (int32_t size : {1000, 100}) {
        StreamOf st(conn.get(), size);
        _DB_StreamRecord* s = st.s;
        ASSERT_NE(s, nullptr);
        // A requested array size is capped at 250: 1000 becomes 250, while 100 stays 100.
        EXPECT_EQ(s->spec.max_array_size, size > 250 ? 250 : size);
        // The spec is carried over into the record, down to a reserved field that the creation
        // does not interpret.
        EXPECT_EQ(s->spec.reserved2, 77);
        EXPECT_EQ(std::string(s->name), "12_345678901234");
        EXPECT_EQ(std::u16string(s->user), u"ZEL");
        EXPECT_EQ(s->conn, conn.get());
        EXPECT_EQ(s->shape_position, -1);
        EXPECT_EQ(s->rastercolumn_pos, -1);
        EXPECT_EQ(s->keyset_id, -1);
        EXPECT_EQ(s->keyset_index, -1);
        EXPECT_EQ(s->attr.rowid_position, -1);
        EXPECT_EQ(s->attr.other_positions[0], -1);
        EXPECT_EQ(s->attr.other_positions[1], -1);
        EXPECT_EQ(s->attr.next_marker, 1);
        EXPECT_EQ(s->row_lock_pair[0], -1);
        EXPECT_EQ(s->row_lock_pair[1], -1);
        // The extent limits do not start out alike: x, y, z and m have creation values of their
        // own, and a light close sets yet another value for ext_minx.
        EXPECT_DOUBLE_EQ(s->ext_minx, 9.223372036854776e18);
        EXPECT_DOUBLE_EQ(s->ext_maxy, 0);
        EXPECT_DOUBLE_EQ(s->ext_minz, 9.999e35);
        EXPECT_DOUBLE_EQ(s->ext_maxm, -9.999e35);
        // Each statement slot knows its connection from the start but has no statement handle yet.
        // That is why this test can run without ever calling connect.
        for (const DB_CLI_DEF& def : s->stmts) {
            EXPECT_EQ(def.conn, conn.get());
            EXPECT_EQ(def.hstmt, nullptr);
            EXPECT_EQ(def.diag_kind, DB_CLI_DIAG_CONNECTION);
        }
        // The lineage texts are empty, owning and pretty.
        EXPECT_EQ(conn->state_lineage_a.text.text, nullptr);
        EXPECT_EQ(conn->state_past_sublineage.text.growable, 1);
        EXPECT_EQ(conn->state_sublineage_b.text.pretty, 1);
    }
    // The environment and the flags read from it belong to the whole process, so both are put back
    // for the tests that follow.
    unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
}

TEST(Db2Stream, LightClosesKeepTheStreamUsableAndTheCoordrefWithoutB) {
    Db2Conn conn;
    StreamOf st(conn.get(), 100);
    _DB_StreamRecord* s = st.s;
    ASSERT_EQ(SgCoordRefCreate(&s->coordref), 0);
    SgCoordRefRec* ref = s->coordref;
    // This text belongs to the connection and not to the stream, yet closing the stream is
    // expected to drop it as well.
    db_SQLstring_addline(&conn->state_lineage_b.text, "SELECT 1", nullptr);
    s->xml.record = s;
    s->xml.release = countRelease;
    s->versioned_delete.record = s;
    s->versioned_delete.release = countRelease;
    // Values other than the resting ones, so that the checks after the close can tell a reset
    // field from one never touched.
    s->keyset_id = 5;
    s->rastercolumn_id = 9;
    s->ext_minx = 1;
    g_releases = 0;

    DB_stream_close(s, 0, 0);
    EXPECT_EQ(s->coordref, ref);
    // One call for the xml record and one for the versioned delete. Only the xml record is
    // unhooked afterwards, so the next close adds one call and the count becomes 3, not 4.
    EXPECT_EQ(g_releases, 2);
    EXPECT_EQ(s->xml.record, nullptr);
    EXPECT_EQ(s->versioned_delete.record, s); // only its cursors are dropped
    EXPECT_EQ(s->keyset_id, -1);
    EXPECT_EQ(s->rastercolumn_id, 0);
    EXPECT_EQ(s->rastercolumn_pos, -1);
    // A close does not bring back the creation value 9.223372036854776e18; the limit after a close
    // is 2147483647.
    EXPECT_DOUBLE_EQ(s->ext_minx, 2147483647.0);
    EXPECT_EQ(conn->state_lineage_b.text.text, nullptr);
    EXPECT_EQ(s->attr.next_marker, 1);

    // Again: nothing breaks, the delete record's release runs again.
    DB_stream_close(s, 0, 0);
    EXPECT_EQ(g_releases, 3);
    // Unhooks the record by hand, since no light close does it; the counting hook is not meant for
    // the closes still to come, including the one in StreamOf's destructor.
    s->versioned_delete.record = nullptr;
    // With B the coordinate reference goes.
    DB_stream_close(s, 0, 1);
    EXPECT_EQ(s->coordref, nullptr);
}

TEST(Db2Stream, ParameterInformationSizesByTypeAndAllocatesDatesOnce) {
    Db2Conn conn;
    StreamOf st(conn.get(), 10);
    _DB_StreamRecord* s = st.s;
    // Each entry is a type and a length. Types 1, 2, 7 and 11 come in with length 0 and get a
    // fixed one; type 5 keeps the 31 given by the caller.
    DB_ParamDesc params[6] = {{1, 0}, {2, 0}, {7, 0}, {11, 0}, {7, 0}, {5, 31}};
    char value[8];
    ASSERT_EQ(DB_stream_set_parameter_info(s, 6, params, value), 0);
    const int32_t lengths[6] = {2, 4, 16, 8, 16, 31};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(params[i].length, lengths[i]) << i;
    EXPECT_EQ(s->param_count, 6);
    // The stream keeps the caller's pointer and makes no copy, so the buffer has to live as long
    // as the parameters are in use.
    EXPECT_EQ(s->param_value, value);
    ASSERT_NE(s->param_ind, nullptr);
    // Date buffers exist just for the entries of type 7, here at indexes 2 and 4, and sit at the
    // index of their parameter.
    ASSERT_NE(s->param_dates[2], nullptr);
    ASSERT_NE(s->param_dates[4], nullptr);
    EXPECT_EQ(s->param_dates[0], nullptr);
    void* const ind = s->param_ind;
    void* const d2 = s->param_dates[2];
    // The same call again must reuse the indicator array and the date buffers; equal pointers show
    // that nothing was allocated anew.
    ASSERT_EQ(DB_stream_set_parameter_info(s, 6, params, value), 0);
    EXPECT_EQ(s->param_ind, ind);
    EXPECT_EQ(s->param_dates[2], d2);
    EXPECT_EQ(DB_stream_set_parameter_info(s, -1, params, value), -65);
}

TEST(Db2Stream, ErrorRecordsOfStreams) {
    Db2Conn conn;
    StreamOf st(conn.get(), 10);
    DB_CliErrorRecord e{};
    e.status = -1;
    e.native_error = -204;
    // Sizes are in bytes with the terminator: five characters plus one make 12 in UTF-16, and the
    // eight of the message plus one make 18.
    std::memcpy(e.sqlstate, u"42S02", 12);
    std::memcpy(e.message, u"no table", 18);
    dberr(conn.get(), e);
    // The native code -204 is translated to the engine's -51, while ext_error keeps the native
    // number.
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(conn->xerr.ext_error, -204);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "no table");
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "42S02");
    EXPECT_NE(conn.text().find("ZEL_Database Error: -1  42S02\nODBC Error: 42S02\nDatabase Error: "
                               "-204\nError Message: no table\n"),
              std::string::npos)
        << conn.text();

    db_copy_dberrno_to_stream(conn.get(), st.s);
    EXPECT_EQ(st.s->xerr.zel_error, -51);
    EXPECT_EQ(st.s->xerr.ext_error, -204);
    EXPECT_EQ(narrow(st.s->xerr.err_msg1), "no table");
    // The copy to a stream carries the codes and the message but leaves out the SQLSTATE, which
    // only db_stream_err fills in below.
    EXPECT_EQ(narrow(st.s->xerr.err_msg2), "");

    e.status = 7;
    db_stream_err(st.s, e);
    // Still -51 although the status is now 7: the engine's code follows the native error, and the
    // status appears only in the logged text.
    EXPECT_EQ(st.s->xerr.zel_error, -51);
    EXPECT_EQ(narrow(st.s->xerr.err_msg2), "42S02");
    EXPECT_NE(conn.text().find("ZEL_ODBC_STREAM Error: 7  no table\n"), std::string::npos);
    DB_stream_clear_xerr(st.s);
    EXPECT_EQ(st.s->xerr.zel_error, 0);
    EXPECT_EQ(narrow(st.s->xerr.err_msg1), "");
}

TEST(Db2Stream, HandlesReleaseWhatTheyOwn) {
    DB2_NEED_PG();
    Db2Conn conn;
    DB_CliErrorRecord e = conn.connect();
    // ODBC reports success as 0 and success with information as 1; both mean a usable connection.
    ASSERT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
    StreamOf st(conn.get(), 4);
    _DB_StreamRecord* s = st.s;
    // Fills a handle as a query of two columns would leave it. The buffers come from malloc and
    // calloc because the close frees them.
    const auto fill = [&](DB_AttrHandle& a) {
        ASSERT_TRUE(
            SQL_SUCCEEDED(db2cli::SQLAllocHandle(db2cli::SQL_HANDLE_STMT, conn->hdbc, &a.hstmt)));
        a.num_columns = 2;
        a.columns = std::calloc(2, 64);
        a.values = static_cast<void**>(std::calloc(2, sizeof(void*)));
        a.indicators = static_cast<db2cli::SQLLEN*>(std::calloc(2, sizeof(db2cli::SQLLEN)));
        a.where_text = static_cast<WCHAR*>(std::calloc(8, sizeof(WCHAR)));
        a.date_buffers = static_cast<void**>(std::calloc(2, sizeof(void*)));
        // Entry 0 stays null, so the release meets both a used and an unused date buffer.
        a.date_buffers[1] = std::malloc(16);
        a.name_count = 1;
        a.name_list = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
        a.name_list[0] = static_cast<WCHAR*>(std::calloc(4, sizeof(WCHAR)));
        a.buffer_columns = 2;
        for (void**& b : a.column_buffers) {
            b = static_cast<void**>(std::calloc(2, sizeof(void*)));
            b[0] = std::malloc(8);
            b[1] = std::malloc(8);
        }
        a.rowid_position = 3;
    };
    // A light close without B drops the statement and the arrays but keeps
    // the column buffers for the next operation; with B they go too.
    fill(s->attr);
    _ZE_ShapeRecord shape{};
    // The buffer comes from the library's own allocator, which releases it. The shape record lives
    // on the stack, so the close may free comp but not the record.
    shape.comp = static_cast<unsigned char*>(ZES_malloc(64));
    shape.comp_size = 64;
    s->feat.feature = &shape;
    s->attr.own_feature = 1;
    DB_stream_close(s, 0, 0);
    EXPECT_EQ(s->attr.hstmt, nullptr);
    EXPECT_EQ(s->attr.columns, nullptr);
    EXPECT_EQ(s->attr.rowid_position, -1);
    EXPECT_NE(s->attr.column_buffers[0], nullptr);
    EXPECT_EQ(shape.comp, nullptr);
    EXPECT_EQ(s->feat.feature, nullptr);
    EXPECT_EQ(s->feat.row, -1);
    DB_stream_close(s, 0, 1);
    EXPECT_EQ(s->attr.column_buffers[0], nullptr);
    EXPECT_EQ(s->attr.buffer_columns, 0);

    // A statement of the query cache: its entry is free again, the cache
    // keeps the statement (closed) and the feature buffer.
    DB_AttrHandle cached{};
    ASSERT_TRUE(
        SQL_SUCCEEDED(db2cli::SQLAllocHandle(db2cli::SQL_HANDLE_STMT, conn->hdbc, &cached.hstmt)));
    // The handle is remembered here because db_free_attr_handle clears the field; the test plays
    // the cache and has to free the statement itself.
    db2cli::SQLHSTMT kept = cached.hstmt;
    int32_t in_use = 1;
    cached.cached = 1;
    cached.cache_in_use = &in_use;
    DB_FeatHandle feat{};
    shape.comp = static_cast<unsigned char*>(ZES_malloc(64));
    feat.feature = &shape;
    feat.row = -1;
    // The feature handle goes first, as its release is given the attribute handle too, and that
    // one is reset by the next call.
    db_free_feat_handle(&feat, &cached, 1, 1, 1);
    EXPECT_NE(shape.comp, nullptr);
    EXPECT_EQ(feat.feature, nullptr);
    db_free_attr_handle(&cached, 1, 1);
    EXPECT_EQ(in_use, 0);
    EXPECT_EQ(cached.hstmt, nullptr);
    EXPECT_EQ(cached.next_marker, 1);
    db2cli::SQLFreeHandle(db2cli::SQL_HANDLE_STMT, kept);
    ZES_comp_feature_free(&shape);
    // A row of a fetched array only forgets its buffer.
    shape.comp = static_cast<unsigned char*>(ZES_malloc(64));
    feat.feature = &shape;
    feat.row = 2;
    // This handle is not cached, so the row number 2 is the only thing that keeps the shape's
    // buffer alive here.
    DB_AttrHandle plain{};
    db_free_feat_handle(&feat, &plain, 1, 1, 0);
    EXPECT_NE(shape.comp, nullptr);
    ZES_comp_feature_free(&shape);
}
