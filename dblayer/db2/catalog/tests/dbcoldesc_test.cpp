// Column descriptions, type names, single values and state-select markers
// on the test cluster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Db2CliFaults.h"
#include "Db2TestEnv.h"
#include "dbcoldesc.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbparams.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zel_schema.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// A table with a column of every type the layer maps, made once.
void dcdMakeTable() {
    // The flag lasts for the whole process, so the first test to get here creates the table and
    // the others reuse it. A failed exec leaves it false, and the next caller tries again.
    static bool made = false;
    if (made)
        return;
    made = db2test::Db2TestDb::get().exec(
        "CREATE TABLE zel.alltypes (c_small smallint NOT NULL, c_int integer, c_big bigint, "
        "c_dec4 numeric(4,0), c_dec9 numeric(9,0), c_dec18 numeric(18,0), c_dec19 numeric(19,0), "
        "c_dec62 numeric(6,2), c_dec72 numeric(7,2), c_double double precision, "
        "c_varchar varchar(20), c_char char(8), c_clob text, c_blob bytea, "
        "c_vargraphic sysibm.vargraphic, c_dbclob sysibm.dbclob, c_date date, c_ts timestamp, "
        "c_time time); ALTER TABLE zel.alltypes OWNER TO zel; "
        "INSERT INTO zel.alltypes (c_small, c_int) VALUES (1, 10), (2, 20), (3, 30)");
    // A fatal assertion leaves only this helper. The calling test runs on and then fails at its
    // own first look at the table.
    ASSERT_TRUE(made);
}

// A connection to the test cluster, opened by the constructor. Status 0 and status 1 both count as
// connected. The check is an EXPECT because a fatal assertion returns from its function, which a
// constructor does not allow.
struct Connected : db2test::Db2Conn {
    Connected() {
        const DB_CliErrorRecord e = connect();
        EXPECT_TRUE(e.status == 0 || e.status == 1) << db2test::narrow(e.message);
        rec->int64_types = 1;
    }
};

// Describes the whole table and compares it column by column with a list in the table's order,
// then repeats the call with a registration and with a table that does not exist.
TEST(Db2ColDesc, TableOfEveryTypeDescribed) {
    DB2_NEED_PG();
    dcdMakeTable();
    Connected conn;
    int16_t n = 0;
    // On success db_describe_table hands over an array that the caller releases with std::free,
    // once per call.
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(db_describe_table(conn.get(), nullptr, nullptr, u"ZEL.ALLTYPES", &n, &defs), 0)
        << conn.text();
    struct Expected {
        const char16_t* name;
        LONG type;
        LONG size; // -1: not checked
        BOOL nullable;
    };
    // The numeric columns probe the limits of the mapping. Without decimals, 4 digits give a
    // 16-bit integer, 9 a 32-bit one, 18 a 64-bit one, and 19 a double. With two decimals, 6
    // digits still fit a 32-bit float and 7 need a double. Only C_SMALL is NOT NULL.
    const Expected expected[] = {
        {u"C_SMALL", ZE_INT16_TYPE, -1, 0},        {u"C_INT", ZE_INT32_TYPE, -1, 1},
        {u"C_BIG", ZE_INT64_TYPE, -1, 1},          {u"C_DEC4", ZE_INT16_TYPE, 4, 1},
        {u"C_DEC9", ZE_INT32_TYPE, 9, 1},          {u"C_DEC18", ZE_INT64_TYPE, 18, 1},
        {u"C_DEC19", ZE_FLOAT64_TYPE, 19, 1},      {u"C_DEC62", ZE_FLOAT32_TYPE, 6, 1},
        {u"C_DEC72", ZE_FLOAT64_TYPE, 7, 1},       {u"C_DOUBLE", ZE_FLOAT64_TYPE, -1, 1},
        {u"C_VARCHAR", ZE_STRING_TYPE, 20, 1},     {u"C_CHAR", ZE_STRING_TYPE, 8, 1},
        {u"C_CLOB", ZE_CLOB_TYPE, -1, 1},          {u"C_BLOB", ZE_BLOB_TYPE, -1, 1},
        {u"C_VARGRAPHIC", ZE_NSTRING_TYPE, -1, 1}, {u"C_DBCLOB", ZE_NCLOB_TYPE, -1, 1},
        {u"C_DATE", ZE_DATE_TYPE, 0, 1},           {u"C_TS", ZE_DATE_TYPE, 0, 1},
        {u"C_TIME", ZE_DATE_TYPE, 0, 1},
    };
    // Fatal on purpose: the loop uses n as the bound for both arrays, so a larger count would read
    // past the end of expected.
    ASSERT_EQ(n, int16_t(sizeof expected / sizeof expected[0]));
    for (int i = 0; i < n; ++i) {
        const std::string label = db2test::narrow(expected[i].name);
        EXPECT_EQ(std::u16string(defs[i].column_name), expected[i].name) << label;
        EXPECT_EQ(defs[i].zel_type, expected[i].type) << label;
        if (expected[i].size >= 0) {
            EXPECT_EQ(defs[i].size, expected[i].size) << label;
        }
        EXPECT_EQ(defs[i].nulls_allowed, expected[i].nullable) << label;
        EXPECT_EQ(defs[i].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE) << label;
    }
    std::free(defs);

    // The registered row-id column is marked.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // With flags 0x1 | 0x2 the named column, C_INT at index 1, is reported as a ZEL row id, while
    // C_SMALL beside it stays unmarked.
    reg.flags = 0x1 | 0x2;
    ZES_wstrcpy(reg.rowid_column, u"C_INT");
    ASSERT_EQ(db_describe_table(conn.get(), nullptr, &reg, u"ZEL.ALLTYPES", &n, &defs), 0);
    EXPECT_EQ(defs[1].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL);
    EXPECT_EQ(defs[0].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    std::free(defs);

    // The return code tells which object is missing (-37), while the extended error on the
    // connection holds the general -51. Nothing is freed after a failed call.
    EXPECT_EQ(db_describe_table(conn.get(), nullptr, nullptr, u"ZEL.NO_SUCH_TABLE", &n, &defs),
              -37);
    EXPECT_EQ(conn->xerr.zel_error, -51);
}

// Asks for chosen columns rather than the whole table, first through a connection and then through
// a stream, and goes on to describe free SQL text and to look up whether single columns accept
// nulls.
TEST(Db2ColDesc, ListedColumnsAndStatements) {
    DB2_NEED_PG();
    dcdMakeTable();
    Connected conn;
    // Lower-case names are accepted, and the results come back in the order asked, not in the
    // table's order. Here the caller provides the array, so there is nothing to free.
    const WCHAR* names[] = {u"c_varchar", u"c_dbclob", u"c_int"};
    ZE_COLUMN_DEFW defs[3] = {};
    ASSERT_EQ(DB_table_get_column_defs(conn.get(), nullptr, u"ZEL.ALLTYPES", nullptr, 3, names,
                                       defs, nullptr),
              0)
        << conn.text();
    EXPECT_EQ(defs[0].zel_type, ZE_STRING_TYPE);
    EXPECT_EQ(defs[1].zel_type, ZE_NCLOB_TYPE);
    EXPECT_EQ(defs[2].zel_type, ZE_INT32_TYPE);

    // Through a stream: its spatial column becomes the shape of its layer,
    // its raster column a raster, and the stream keeps the fetch buffers.
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_SPEC spec{};
    ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ZEL", "s1", &spec), 0);
    _ZE_LayerRecord layer{};
    // The layer is a local object that the stream merely points at, so the pointer is taken back
    // before the stream is closed.
    stream->layer = &layer;
    ZES_wstrcpy(stream->attr.owner, u"ZEL");
    ZES_wstrcpy(stream->attr.table, u"ALLTYPES");
    ZES_wstrcpy(stream->attr.spatial_column, u"C_BLOB");
    // C_INT is an integer in the table. Naming it as the stream's raster column is what turns its
    // described type into a raster further down.
    ZES_wstrcpy(stream->raster_column, u"C_INT");
    ZES_wstrcpy(stream->raster_table, u"ALLTYPES");
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // This flag set, with C_SMALL as the row-id column, gives a USER row id, unlike the 0x1 | 0x2
    // of the previous test, which gives a ZEL one.
    reg.flags = 0x1 | 0x4 | 0x40;
    ZES_wstrcpy(reg.rowid_column, u"C_SMALL");
    // A listed name may carry its owner and table, as the third one does.
    const WCHAR* listed[] = {u"c_small", u"c_blob", u"zel.alltypes.c_int", u"c_varchar"};
    ZE_COLUMN_DEFW sdefs[4] = {};
    _ZE_LayerRecord* layers[4] = {};
    // The connection argument is null, so the function has to reach the connection through the
    // stream.
    ASSERT_EQ(
        DB_table_get_column_defs(nullptr, stream, u"ZEL.ALLTYPES", &reg, 4, listed, sdefs, layers),
        0)
        << conn.text();
    EXPECT_EQ(sdefs[0].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER);
    EXPECT_EQ(sdefs[1].zel_type, ZE_SHAPE_TYPE);
    EXPECT_EQ(layers[1], &layer);
    EXPECT_EQ(sdefs[2].zel_type, ZE_RASTER_TYPE);
    EXPECT_EQ(layers[2], nullptr);
    EXPECT_EQ(sdefs[3].zel_type, ZE_STRING_TYPE);
    // The describe record belongs to the stream. The test reads it before the stream is closed and
    // does not free it.
    const auto* kept = static_cast<const DB_DescribeRecord*>(stream->attr.describe);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count, 4);
    // The buffer for varchar(20) has room for 20 characters and the terminator, hence 21.
    EXPECT_EQ(kept->buffer_sizes[3], 21);
    EXPECT_EQ(kept->buffer_types[3], SQL_C_WCHAR);
    EXPECT_EQ(kept->buffer_types[1], SQL_C_BINARY);
    stream->layer = nullptr;
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);

    // One unknown name fails the whole request with -38, although c_int before it exists.
    const WCHAR* missing[] = {u"c_int", u"no_such_column"};
    EXPECT_EQ(DB_table_get_column_defs(conn.get(), nullptr, u"ZEL.ALLTYPES", nullptr, 2, missing,
                                       defs, nullptr),
              -38);

    // A select-list name longer than 31 characters keeps its first 31.
    int16_t n = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    // The alias has 38 characters. The 28 up to "FORTY_" and three more make the 31 that are kept,
    // so the name ends in "CHA".
    ASSERT_EQ(db_describe_sql_stmt(conn.get(),
                                   u"SELECT c_varchar AS a_select_list_name_of_forty_characters, "
                                   u"c_clob FROM zel.alltypes",
                                   nullptr, &n, &d, &sizes, &types),
              0)
        << conn.text();
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::u16string(d[0].column_name), u"A_SELECT_LIST_NAME_OF_FORTY_CHA");
    EXPECT_EQ(sizes[0], 21);
    EXPECT_EQ(types[0], SQL_C_WCHAR);
    EXPECT_EQ(sizes[1], 60000);
    // The definitions, sizes and types are three separate allocations, and each needs its own
    // free.
    std::free(d);
    std::free(sizes);
    std::free(types);
    // A statement without result columns.
    EXPECT_EQ(db_describe_sql_stmt(conn.get(), u"UPDATE zel.alltypes SET c_int = 1 WHERE 1 = 2",
                                   nullptr, &n, &d, &sizes, &types),
              -112);
    EXPECT_EQ(db_describe_sql_stmt(conn.get(), u"SELECT x FROM zel.no_such_table", nullptr, &n, &d,
                                   &sizes, &types),
              -37);

    // Starting from -1 shows that the 0 and the 1 checked below were really written by the call.
    int32_t nullable = -1;
    EXPECT_EQ(
        db_odbc_column_nullable(conn.get(), nullptr, u"zel", u"alltypes", u"c_small", &nullable), 0)
        << conn.text();
    EXPECT_EQ(nullable, 0);
    EXPECT_EQ(
        db_odbc_column_nullable(conn.get(), nullptr, u"zel", u"alltypes", u"c_int", &nullable), 0);
    EXPECT_EQ(nullable, 1);
    // A null table name is refused with -65 instead of being searched for.
    EXPECT_EQ(db_odbc_column_nullable(conn.get(), nullptr, u"zel", nullptr, u"c_int", &nullable),
              -65);
}

// Covers three small lookups on one connection: the DBMS name of an SQL type, a query that yields
// one integer, and the server's clock.
TEST(Db2ColDesc, TypeNamesValuesAndClock) {
    DB2_NEED_PG();
    dcdMakeTable();
    Connected conn;
    const WCHAR* varchar_name = nullptr;
    const WCHAR* vargraphic_name = nullptr;
    ASSERT_EQ(DB_get_data_type(conn.get(), SQL_VARCHAR, &varchar_name), 0) << conn.text();
    ASSERT_EQ(DB_get_data_type(conn.get(), SQL_VARGRAPHIC, &vargraphic_name), 0);
    // These two are compared as text, so equal spelling is enough.
    EXPECT_EQ(std::u16string(vargraphic_name), std::u16string(varchar_name));
    EXPECT_NE(std::u16string(varchar_name), u"");
    const WCHAR* decimal_name = nullptr;
    const WCHAR* real_name = nullptr;
    ASSERT_EQ(DB_get_data_type(conn.get(), SQL_DECIMAL, &decimal_name), 0);
    ASSERT_EQ(DB_get_data_type(conn.get(), SQL_REAL, &real_name), 0);
    // This compares the pointers themselves: REAL and DECIMAL have to share one stored name. The
    // caller therefore does not own the string and must not free it.
    EXPECT_EQ(real_name, decimal_name);
    const WCHAR* name = nullptr;
    EXPECT_EQ(DB_get_data_type(conn.get(), SQL_TYPE_TIMESTAMP, &name), -51);

    // The three rows inserted with the table hold 10, 20 and 30, which makes 60. A test that
    // changed c_int or added rows would break this sum.
    EXPECT_EQ(db_fetch_int(conn.get(), u"SELECT SUM(c_int) FROM zel.alltypes"), 60);
    // No row is reported as -4 through the same return value that carries the result, so a query
    // whose answer can be negative cannot be told from an error.
    EXPECT_EQ(db_fetch_int(conn.get(), u"SELECT c_int FROM zel.alltypes WHERE c_int > 100"), -4);
    EXPECT_EQ(db_fetch_int(conn.get(), u"SELECT c_int FROM zel.no_such_table"), -37);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    // The SQLSTATE of the failure is kept as text in err_msg2; 42S02 is the state for a table that
    // was not found.
    EXPECT_EQ(std::u16string(conn->xerr.err_msg2), u"42S02");

    // The DBMS clock is asked once per connection.
    DB_SqlStats stats{};
    stats.mode = DB_SQL_STATS_COUNT;
    conn->sql_stats = &stats;
    time_t first = 0, second = 0;
    ASSERT_EQ(DB_dbms_current_time(conn.get(), &first), 0) << conn.text();
    // An unchanged count of prepared statements shows that the second answer came without asking
    // the server again.
    const int64_t prepares = stats.prepares;
    ASSERT_EQ(DB_dbms_current_time(conn.get(), &second), 0);
    EXPECT_EQ(stats.prepares, prepares);
    EXPECT_GE(second, first);
    // The second answer may run ahead by the time that has passed between the calls; five seconds
    // leave room for a slow machine.
    EXPECT_LE(second - first, 5);
    // conn is declared before stats and so is destroyed after it. Without this reset, closing the
    // connection would find a pointer to a dead object.
    conn->sql_stats = nullptr;
}

// The server's column registry: ALICE.ROADS has three registered columns.
int dcdRegisteredColumns(void*, const WCHAR* table, void** list, SHORT* count) {
    // A table the registry does not know is answered with -220, and the outputs are left
    // untouched.
    if (ZES_wstrcmp(table, u"ALICE.ROADS") != 0)
        return -220;
    // Ownership passes to the caller, which returns the block through dcdFreeColumns. That one
    // uses std::free, so the allocation has to come from the C heap. The zero fill leaves the
    // unset fields empty.
    auto* columns = static_cast<ZE_COLUMNINFO*>(std::calloc(3, sizeof(ZE_COLUMNINFO)));
    const char16_t* names[] = {u"OBJECTID", u"NAME", u"BUILT"};
    const LONG types[] = {ZE_INT32_TYPE, ZE_NCLOB_TYPE, ZE_DATE_TYPE};
    // The test below expects 0x1 | 0x2 to give a ZEL row id that allows no nulls. It also expects
    // buffer type SQL_DBCLOB for NAME and SQL_C_TIMESTAMP for BUILT, the two columns with a high
    // bit set, and 0 for OBJECTID, which has none.
    const LONG flags[] = {0x1 | 0x2, 0x4 | 0x8000000, 0x4 | 0x1000000};
    for (int i = 0; i < 3; ++i) {
        ZES_wstrcpy(columns[i].column, names[i]);
        columns[i].column_type = types[i];
        // Gives the sizes 10, 20 and 30, so a size that ends up at the wrong column shows. NAME,
        // at index 1, gets 20.
        columns[i].size = 10 * (i + 1);
        columns[i].flags = flags[i];
    }
    *list = columns;
    *count = 3;
    return 0;
}
// Counterpart of dcdRegisteredColumns: the list is one block, so the count is not needed to
// release it.
void dcdFreeColumns(SHORT, void* list) {
    std::free(list);
}

// Needs no database. The column list comes from the two callbacks above, and the same stream is
// then used again with a layer attached.
TEST(Db2ColDesc, ListedColumnsFromTheRegistry) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    // The cast hides the real signature from the compiler. The parameter list of the callback must
    // therefore match the type it is finally called through, and a change on one side goes
    // unnoticed at build time.
    conn->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(&dcdRegisteredColumns);
    conn->server_link.CB_registered_column_free_list =
        reinterpret_cast<DB_ServerCallback>(&dcdFreeColumns);
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_SPEC spec{};
    ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ALICE", "s1", &spec), 0);
    // The order and the letter case both differ from the registry's, so each result must be
    // matched by name: defs[0] is BUILT, the registry's third column.
    const WCHAR* names[] = {u"built", u"objectid", u"Name"};
    ZE_COLUMN_DEFW defs[3] = {};
    _ZE_LayerRecord* layers[3] = {};
    ASSERT_EQ(
        DB_table_get_column_defs(nullptr, stream, u"ALICE.ROADS", nullptr, 3, names, defs, layers),
        0);
    EXPECT_EQ(std::u16string(defs[0].column_name), u"BUILT");
    EXPECT_EQ(defs[0].zel_type, ZE_DATE_TYPE);
    EXPECT_EQ(defs[0].nulls_allowed, 1);
    EXPECT_EQ(defs[1].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL);
    EXPECT_EQ(defs[1].nulls_allowed, 0);
    EXPECT_EQ(defs[2].zel_type, ZE_NCLOB_TYPE);
    EXPECT_EQ(defs[2].size, 20);
    // The stream keeps the sizes and buffer type hints for its fetch code.
    const auto* kept = static_cast<const DB_DescribeRecord*>(stream->attr.describe);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count, 3);
    EXPECT_EQ(kept->buffer_types[0], SQL_C_TIMESTAMP);
    EXPECT_EQ(kept->buffer_types[1], 0);
    EXPECT_EQ(kept->buffer_types[2], SQL_DBCLOB);
    // The registry's size is kept as it is, 20 for NAME, with no unit added for a terminator as
    // there was for the varchar column described by the driver.
    EXPECT_EQ(kept->buffer_sizes[2], 20);
    // The spatial column of a layer's table is the layer's shape whatever
    // type the column list gives it (the extender's geometry has no type of
    // the engine's own).
    _ZE_LayerRecord layer{};
    stream->layer = &layer;
    ZES_wstrcpy(stream->attr.owner, u"ALICE");
    ZES_wstrcpy(stream->attr.table, u"ROADS");
    ZES_wstrcpy(stream->attr.spatial_column, u"NAME");
    const WCHAR* pair[] = {u"objectid", u"name"};
    // The same request runs with and without bit 0x4. The layer stays attached to the stream in
    // both rounds, so the registration's flags alone decide the outcome.
    for (const LONG flags : {LONG(0x1 | 0x4), LONG(0x1)}) {
        SCOPED_TRACE(flags);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        reg.flags = flags;
        ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
        ZE_COLUMN_DEFW two[2] = {};
        _ZE_LayerRecord* found[2] = {};
        ASSERT_EQ(
            DB_table_get_column_defs(nullptr, stream, u"ALICE.ROADS", &reg, 2, pair, two, found),
            0);
        EXPECT_EQ(two[0].zel_type, ZE_INT32_TYPE);
        EXPECT_EQ(found[0], nullptr);
        // Only a layer's registration makes the column a shape.
        EXPECT_EQ(two[1].zel_type, (flags & 0x4) != 0 ? ZE_SHAPE_TYPE : ZE_NCLOB_TYPE);
        EXPECT_EQ(found[1], (flags & 0x4) != 0 ? &layer : nullptr);
    }
    // Detaches the local layer so that closing and freeing the stream cannot touch it.
    stream->layer = nullptr;
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

// Stands in for the server's registration lookup. It fills just the flags and the row-id column,
// and answers -220 for other names.
int dcdRegistrationByName(void*, const WCHAR* table, ZE_REGINFO* reg) {
    // ALICE.ROADS is a layer; ALICE.OWNERS is a registered table without one.
    if (ZES_wstrcmp(table, u"ALICE.ROADS") == 0) {
        reg->flags = 0x1 | 0x4;
        ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
        return 0;
    }
    if (ZES_wstrcmp(table, u"ALICE.OWNERS") == 0) {
        reg->flags = 0x1;
        ZES_wstrcpy(reg->rowid_column, u"OWNER_ID");
        return 0;
    }
    return -220;
}

// A query may name the pseudo column ZE_ROW_ID. db_check_desc_column_name rewrites it in place to
// the row-id column of the layer's table among the stream's tables, and this test covers the
// rewrite and its refusals.
TEST(Db2ColDesc, RowIdPseudoColumnOfAQuery) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&dcdRegistrationByName);
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_SPEC spec{};
    ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ALICE", "s1", &spec), 0);
    // Owners comes first in the list but is registered without bit 0x4, so the search has to go
    // past it to roads.
    WCHAR owners[] = u"owners", roads[] = u"alice.roads";
    WCHAR* tables[] = {owners, roads};
    stream->tables = tables;
    stream->num_tables = 2;
    WCHAR column[64] = u"ze_row_id";
    // The rewritten text keeps the caller's own spelling as the alias, which leaves the result
    // column with the name that was asked for. The trailing blank is part of the result.
    EXPECT_EQ(db_check_desc_column_name(stream, column, 64), 0);
    EXPECT_EQ(std::u16string(column), u"ALICE.ROADS.OBJECTID ze_row_id ");
    WCHAR other[64] = u"NAME";
    EXPECT_EQ(db_check_desc_column_name(stream, other, 64), 0);
    EXPECT_EQ(std::u16string(other), u"NAME");
    // The rewritten text takes 31 units and a terminator, 32 in all. With room for 16 the call
    // returns -393 and leaves the name as it was.
    WCHAR small[16] = u"ZE_ROW_ID";
    EXPECT_EQ(db_check_desc_column_name(stream, small, 16), -393);
    EXPECT_EQ(std::u16string(small), u"ZE_ROW_ID");
    // Only owners is left, so there is no layer to take a row id from. The buffer is still too
    // small, yet the answer is -144, which shows that the table search comes before the length
    // check.
    stream->num_tables = 1;
    EXPECT_EQ(db_check_desc_column_name(stream, small, 16), -144);
    EXPECT_EQ(db_desc_add_feature_table(stream), 1);
    // The table list consists of local arrays, so it is taken off the stream before the stream is
    // closed.
    stream->tables = nullptr;
    stream->num_tables = 0;
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

// Checks how a column name, with or without its qualifiers, is matched against the stream's
// spatial and raster columns.
TEST(Db2ColDesc, ColumnsOfTheStream) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_SPEC spec{};
    ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ALICE", "s1", &spec), 0);
    ZES_wstrcpy(stream->attr.owner, u"ALICE");
    ZES_wstrcpy(stream->attr.table, u"ROADS");
    // The stream has no spatial column yet, and an unset name must not match anything.
    EXPECT_EQ(db_is_spatial_column(stream, u"SHAPE"), 0);
    ZES_wstrcpy(stream->attr.spatial_column, u"SHAPE");
    ZES_wstrcpy(stream->raster_column, u"IMAGE");
    ZES_wstrcpy(stream->raster_table, u"ROADS");
    struct Case {
        const char16_t* name;
        int spatial;
        int raster;
    };
    // Letter case does not matter, and a bare column name is enough. Any qualifier that is present
    // has to agree with the stream: rivers.shape fails on the table, and bob.roads.shape on the
    // owner although table and column fit.
    const Case cases[] = {
        {u"shape", 1, 0},
        {u"roads.shape", 1, 0},
        {u"alice.roads.SHAPE", 1, 0},
        {u"bob.roads.shape", 0, 0},
        {u"rivers.shape", 0, 0},
        {u"image", 0, 1},
        {u"alice.roads.image", 0, 1},
        {u"bob.roads.image", 0, 0},
        {u"name", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db_is_spatial_column(stream, c.name), c.spatial) << db2test::narrow(c.name);
        EXPECT_EQ(db_is_raster_column(stream, c.name), c.raster) << db2test::narrow(c.name);
    }
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

// The values a statement receives for its markers, as text, in marker order.
std::vector<std::string> dcdMarkerValues(SQLHSTMT stmt, int columns) {
    std::vector<std::string> out;
    // A failed execute or fetch returns an empty list, which then shows up as a mismatch in the
    // caller's comparison.
    if (!SQL_SUCCEEDED(SQLExecute(stmt)) || !SQL_SUCCEEDED(SQLFetch(stmt)))
        return out;
    for (int c = 1; c <= columns; ++c) {
        char text[64] = {};
        SQLLEN ind = 0;
        // Reading as SQL_C_CHAR lets the driver turn integers and doubles into text alike, so one
        // list of strings can hold the expected values of every type.
        SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_CHAR, text, sizeof text, &ind);
        out.push_back(ind == SQL_NULL_DATA ? "null" : text);
    }
    return out;
}

// Builds a one-row query that returns its own markers. For BIGINT and INTEGER it gives "SELECT
// CAST(? AS BIGINT), CAST(? AS INTEGER) FROM SYSIBM.SYSDUMMY1". The cast is needed because a bare
// marker in a select list has no type.
std::u16string dcdMarkerSelect(const std::vector<const char*>& types) {
    std::u16string text = u"SELECT ";
    for (size_t i = 0; i < types.size(); ++i) {
        if (i > 0)
            text += u", ";
        text += u"CAST(? AS ";
        text += db2test::w(types[i]);
        text += u")";
    }
    return text + u" FROM SYSIBM.SYSDUMMY1";
}

// Gives every lineage value a number that tells its origin: the tens digit is the set and the
// units digit the position. 43 is the third value of state_sublineage_b, from 10 * 4 + 2 + 1.
void dcdSetLineages(_DB_ConnectionRecord* conn) {
    DB_LineageValueSet* sets[] = {&conn->state_lineage_a, &conn->state_lineage_b,
                                  &conn->state_sublineage_a, &conn->state_sublineage_b,
                                  &conn->state_past_sublineage};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            sets[i]->values[k] = 10 * (i + 1) + k + 1; // 11 12 13, 21 22 23, ...
}

// Registers marker kinds under a key, prepares a statement, binds the values and reads them back
// from the server. A value bound to the wrong marker then appears at the wrong place in the
// result.
TEST(Db2StateParams, MarkersBoundInTextOrder) {
    DB2_NEED_PG();
    Connected conn;
    dcdSetLineages(conn.get());
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    log.logfile_data_id = 77;
    _DB_StateSelect sel{};
    sel.log_file = &log;

    struct Case {
        std::vector<int32_t> kinds;
        std::vector<const char*> types; // of the markers, the caller's last one included
        std::vector<std::string> values;
    };
    // In the second case kind 2 binds 21 and 22, kind 4 binds 41 to 43, kind 5 binds 51 and 53,
    // kind 6 the log file's 77 and kind 8 the keyset's 5, nine markers before the caller's 99. In
    // the third case kinds 0 and 9 bind nothing, so the caller's marker is the third.
    const Case cases[] = {
        // Lineage, spatial element, sublineage: markers 1-2, 3-7, 8-10, then the caller's 11.
        {{1, 7, 3},
         {"BIGINT", "BIGINT", "DOUBLE", "DOUBLE", "DOUBLE", "DOUBLE", "INTEGER", "BIGINT", "BIGINT",
          "BIGINT", "INTEGER"},
         {"11", "12", "1.5", "2.5", "3.5", "4.5", "7", "31", "32", "33", "99"}},
        {{2, 4, 5, 6, 8},
         {"BIGINT", "BIGINT", "BIGINT", "BIGINT", "BIGINT", "BIGINT", "BIGINT", "INTEGER",
          "INTEGER", "INTEGER"},
         {"21", "22", "41", "42", "43", "51", "53", "77", "5", "99"}},
        {{0, 9, 1}, {"BIGINT", "BIGINT", "INTEGER"}, {"11", "12", "99"}},
    };
    for (const Case& c : cases) {
        // Each round uses key 4 again, so this call has to start an empty list. Kinds left from
        // the round before would add markers the new statement does not have.
        ASSERT_EQ(db_init_state_select_params(conn.get(), 4), 0);
        for (int32_t kind : c.kinds)
            ASSERT_EQ(db_add_state_select_param(conn.get(), 4, kind), 0);
        _DB_StreamRecord* stream = nullptr;
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 1;
        ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ZEL", "s1", &spec), 0);
        stream->state_select = &sel;
        stream->keyset_id = 5;
        stream->search_envelope[0] = 1.5;
        stream->search_envelope[1] = 2.5;
        stream->search_envelope[2] = 3.5;
        stream->search_envelope[3] = 4.5;
        stream->search_srid = 7;
        // Preparing gives the stream its copy of the lists.
        ASSERT_EQ(db_open_parse(conn.get(), stream, &stream->attr.hstmt,
                                dcdMarkerSelect(c.types).c_str()),
                  0)
            << conn.text();
        // A start of 0 is taken as marker 1. On return next is the first free marker: 11 after the
        // ten of the first case.
        int32_t next = 0;
        ASSERT_EQ(db_bind_state_select_params(stream, 4, &next), 0) << conn.text();
        EXPECT_EQ(next, int32_t(c.types.size()));
        // SQLBindParameter stores the address and the driver reads the value at execution, so own
        // must stay in scope until dcdMarkerValues has run.
        int32_t own = 99;
        ASSERT_TRUE(
            SQL_SUCCEEDED(SQLBindParameter(stream->attr.hstmt, SQLUSMALLINT(next), SQL_PARAM_INPUT,
                                           SQL_C_SLONG, SQL_INTEGER, 0, 0, &own, 0, nullptr)));
        EXPECT_EQ(dcdMarkerValues(stream->attr.hstmt, int(c.types.size())), c.values);
        DB_stream_close(stream, 1, 1);
        DB_stream_free_record(stream);
    }

    // The form without stream: the log file comes from the caller; a
    // missing one is refused before anything is bound.
    ASSERT_EQ(db_init_state_select_params(conn.get(), 5), 0);
    // Kinds 3, 6 and 2 take three, one and two markers, which makes the six types listed below.
    for (int32_t kind : {3, 6, 2})
        ASSERT_EQ(db_add_state_select_param(conn.get(), 5, kind), 0);
    // Without a stream the statement handle belongs to the test, which closes it itself at the
    // end.
    SQLHSTMT cursor = nullptr;
    const std::vector<const char*> types = {"BIGINT",  "BIGINT", "BIGINT",
                                            "INTEGER", "BIGINT", "BIGINT"};
    ASSERT_EQ(db_open_parse(conn.get(), nullptr, &cursor, dcdMarkerSelect(types).c_str()), 0);
    int32_t next = 1;
    EXPECT_EQ(db_bind_state_select_params_no_stream(conn.get(), 5, cursor, nullptr, nullptr,
                                                    nullptr, &next),
              -65);
    // A negative start is also raised to 1, so six markers leave next at 7.
    next = -3;
    ASSERT_EQ(
        db_bind_state_select_params_no_stream(conn.get(), 5, cursor, &sel, nullptr, nullptr, &next),
        0);
    EXPECT_EQ(next, 7);
    EXPECT_EQ(dcdMarkerValues(cursor, 6),
              (std::vector<std::string>{"31", "32", "33", "77", "21", "22"}));
    // A key without a list binds nothing.
    next = 3;
    // Key 6 has not been set up. That is a success and not an error, and the counter keeps its
    // value.
    EXPECT_EQ(
        db_bind_state_select_params_no_stream(conn.get(), 6, cursor, &sel, nullptr, nullptr, &next),
        0);
    EXPECT_EQ(next, 3);
    db_close_cursor(&cursor);
    db_free_state_select_params(&conn->state_select_params);
}

// Makes chosen driver calls fail and checks the returned code, the extended error and what is left
// allocated. Each fault is set right before the call that should meet it, since it counts driver
// calls from there.
TEST(Db2ColDesc, FailuresOfTheDriver) {
    DB2_NEED_PG();
    dcdMakeTable();
    Connected conn;
    using db2cli::faults::Call;
    // Clears pending faults however the test ends, also when a fatal assertion returns early. As
    // it is declared after conn, it is destroyed first, and the connection closes without an
    // injected failure.
    struct Reset {
        ~Reset() { db2cli::faults::clear(); }
    } reset;
    const char16_t* two = u"SELECT c_int, c_varchar FROM zel.alltypes";
    int16_t n = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;

    // A failing column description: its state's code, the connection's
    // extended error and a log line with the column.
    db2cli::faults::failNth(Call::DescribeCol, 2, SQL_ERROR, "42S22", -206, "no such column");
    // State 42S22 decides the return code -38, whereas the extended error pairs the general -51
    // with the driver's native code -206.
    EXPECT_EQ(db_describe_sql_stmt(conn.get(), two, nullptr, &n, &d, &sizes, &types), -38);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(conn->xerr.ext_error, -206);
    EXPECT_NE(conn.text().find("db_describe_select describe error (-1), column 2."),
              std::string::npos)
        << conn.text();
    // An invalid descriptor index ends the list.
    db2cli::faults::failNth(Call::DescribeCol, 2, SQL_ERROR, "07009", -99999, "index");
    // The column described before the end of the list is kept, so the call succeeds with one
    // column and its three arrays must be freed.
    ASSERT_EQ(db_describe_sql_stmt(conn.get(), two, nullptr, &n, &d, &sizes, &types), 0);
    EXPECT_EQ(n, 1);
    std::free(d);
    std::free(sizes);
    std::free(types);
    db2cli::faults::failNth(Call::DescribeCol, 1, SQL_ERROR, "07005", -99999, "not a query");
    EXPECT_EQ(db_describe_sql_stmt(conn.get(), two, nullptr, &n, &d, &sizes, &types), -112);

    // A single value whose fetch loses the connection.
    db2cli::faults::failNth(Call::Fetch, 1, SQL_ERROR, "08S01", -30081, "gone");
    // State 08S01 means that the connection is lost, which has its own code, -409, in place of the
    // general -51.
    EXPECT_EQ(db_fetch_int(conn.get(), u"SELECT COUNT(*) FROM zel.alltypes"), -409);
    EXPECT_EQ(conn->xerr.ext_error, -30081);

    // A type name the driver cannot give. The process keeps the names it
    // has found, so this is the program's first ask for the type.
    const WCHAR* name = nullptr;
    db2cli::faults::failNth(Call::Fetch, 1, SQL_ERROR, "HY000", -1, "broken");
    EXPECT_EQ(DB_get_data_type(conn.get(), SQL_WLONGVARCHAR, &name), -51);
    // The second ask succeeds, so a failed lookup must not be remembered as the type's name.
    ASSERT_EQ(DB_get_data_type(conn.get(), SQL_WLONGVARCHAR, &name), 0);
    EXPECT_NE(std::u16string(name), u"");

    // A failing marker bind: -51, the diagnostic on the connection, and the
    // stream's statement is dropped.
    ASSERT_EQ(db_init_state_select_params(conn.get(), 8), 0);
    ASSERT_EQ(db_add_state_select_param(conn.get(), 8, 3), 0);
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_SPEC spec{};
    ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ZEL", "s1", &spec), 0);
    ASSERT_EQ(db_open_parse(conn.get(), stream, &stream->attr.hstmt,
                            dcdMarkerSelect({"BIGINT", "BIGINT", "BIGINT"}).c_str()),
              0);
    // Kind 3 binds three markers and the fault hits the second, so the failure comes when one
    // marker has already been bound.
    db2cli::faults::failNth(Call::BindParameter, 2, SQL_ERROR, "HY009", -99999, "bad bind");
    int32_t next = 1;
    EXPECT_EQ(db_bind_state_select_params(stream, 8, &next), -51);
    // The handle is gone after the failure, so a caller must prepare again before using the
    // stream's statement. The stream record itself still has to be closed and freed.
    EXPECT_EQ(stream->attr.hstmt, nullptr);
    EXPECT_EQ(std::u16string(conn->xerr.err_msg2), u"HY009");
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

} // namespace
