// The call layer: error maps, stored-procedure errors, descriptors on the
// test cluster (prepare, binds, execution, fetch, piecewise reads).

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"

using namespace db2cli;
using db2test::Db2Conn;
using db2test::narrow;

// The SQLSTATE and the native code both take part in the mapping. Rows with native code 0 are
// decided by the state alone. The four rows with 99999 share one state and still give -62, -37,
// -37 and -51, so there the native code decides. An empty state with code 0 ends at the general
// -51, while 01504 counts as success.
TEST(Db2CliErrors, FailedExecutionsMapToEngineCodes) {
    const struct {
        // Letter case does not matter here: 42s02 gives -37. The lost-connection check in the next
        // test does tell case apart.
        const char16_t* state;
        int32_t native;
        int code;
    } cases[] = {
        {u"42S22", -206, -38}, {u"42s02", 0, -37},
        {u"42502", -551, -25}, {u"42S21", 0, -19},
        {u"42S12", 0, -64},    {u"37000", -104, -64},
        {u"42710", 0, -62},    {u"08001", 0, -9},
        {u"42S11", 0, -63},    {u"38613", 0, -60},
        {u"99999", -601, -62}, {u"99999", -204, -37},
        {u"99999", -159, -37}, {u"99999", -444, -51},
        {u"01504", 0, 0},      {u"08S01", -30081, -409},
        {u"40003", 0, -409},   {u"23505", -803, -51},
        {u"", 0, -51},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S_return_zel_error(c.state, c.native, nullptr), c.code)
            << narrow(c.state) << " " << c.native;
}

// The whole state is compared, not its class: 08001 counts as lost and 08000 does not. Case counts
// too, so 08s01 is no match for 08S01.
TEST(Db2CliErrors, LostConnectionStatesAreExact) {
    for (const char16_t* s :
         {u"08S01", u"40003", u"55032", u"08001", u"08002", u"08004", u"08007", u"08003"})
        EXPECT_EQ(S_cli_connection_failed(s), 1) << narrow(s);
    for (const char16_t* s : {u"08s01", u"08000", u"57P01", u"", u"42S02"})
        EXPECT_EQ(S_cli_connection_failed(s), 0) << narrow(s);
    DB_CliErrorRecord e{};
    // Twelve bytes are five UTF-16 units and the terminator, 6 * 2.
    std::memcpy(e.sqlstate, u"55032", 12);
    EXPECT_EQ(db_cli_connection_failed_err(e), 1);
}

// No connection is opened: the function works on the record, the descriptor and the log alone. The
// procedure's code carries an offset of 20000, so -20037 comes back as -37.
TEST(Db2CliErrors, EngineCodesOfStoredProceduresAndTheirLog) {
    Db2Conn conn;
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    EXPECT_EQ(db_cli_set_sp_xerr(conn.get(), &def, -20037, u"table missing", u"zel_get_rowids"),
              -37);
    EXPECT_EQ(conn->xerr.zel_error, -37);
    // The extended and native codes also hold the engine code, not the raw -20037 that was passed
    // in.
    EXPECT_EQ(conn->xerr.ext_error, -37);
    EXPECT_EQ(def.native_error, -37);
    EXPECT_EQ(std::u16string(def.message), u"Zel error -37 returned from zel_get_rowids");
    EXPECT_EQ(std::u16string(conn->xerr.err_msg1), u"table missing");
    // The second message is the descriptor's message behind a SQLSTATE prefix, and the text given
    // by the caller goes into the first.
    EXPECT_EQ(std::u16string(conn->xerr.err_msg2),
              u"SQLSTATE: - Zel error -37 returned from zel_get_rowids");
    const std::string log = conn.text();
    EXPECT_NE(log.find("\nError executing stored procedure: zel_get_rowids\n"), std::string::npos);
    EXPECT_NE(log.find("zel_get_rowids\n\nmsg_code: -37\n"), std::string::npos);
    EXPECT_NE(log.find("\nERROR Message:\ntable missing\n"), std::string::npos);

    // Success writes nothing to the log.
    Db2Conn quiet;
    // The log is compared with a snapshot, so whatever it holds at the start does not matter.
    const std::string opened = quiet.text();
    db_cli_init(quiet.get(), &def);
    EXPECT_EQ(db_cli_set_sp_xerr(quiet.get(), &def, 0, u"", u"zel_get_rowids"), 0);
    EXPECT_EQ(quiet.text(), opened);
}

// A descriptor can be set up with a null connection, so the position rules are tested without the
// cluster.
TEST(Db2CliDescriptor, BindPositionsAndFreeingTwice) {
    DB_CLI_DEF def;
    db_cli_init(nullptr, &def);
    EXPECT_EQ(def.diag_kind, DB_CLI_DIAG_CONNECTION);
    EXPECT_EQ(def.text_ind, SQL_NTS);
    // Positions start at 1, and the count is the number of the last position used. Choosing
    // position 7 therefore leaves the count at 6, and the next bind takes 7. Positions 0 and -2
    // are refused with 0 and change nothing.
    def.bind_count = 3;
    EXPECT_EQ(db_cli_set_bind_pos(&def, 0), 0);
    EXPECT_EQ(db_cli_set_bind_pos(&def, -2), 0);
    EXPECT_EQ(def.bind_count, 3);
    EXPECT_EQ(db_cli_set_bind_pos(&def, 7), 1);
    EXPECT_EQ(def.bind_count, 6);
    EXPECT_EQ(db_cli_set_define_pos(&def, 2), 1);
    EXPECT_EQ(def.define_count, 1);
    def.prepared = 1;
    // Resetting the binds keeps the statement prepared, so it can be bound anew; S_cli_reset also
    // drops the prepared state.
    db_cli_reset_bind_params(&def);
    EXPECT_EQ(def.bind_count, 0);
    EXPECT_EQ(def.prepared, 1);
    S_cli_reset(&def);
    EXPECT_EQ(def.prepared, 0);
    // Never allocated: free does nothing, twice.
    db_cli_free(&def);
    db_cli_free(&def);
    EXPECT_EQ(def.hstmt, nullptr);
}

namespace dbclit {

// Gives each test a fresh zel.clit, created and committed on the main connection before the test
// body runs.
struct Db2CliTable : ::testing::Test {
    Db2Conn conn;
    void SetUp() override {
        DB2_NEED_PG();
        DB_CliErrorRecord e = conn.connect();
        ASSERT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
        // The result is ignored, because the table exists here only if an earlier run left it
        // behind.
        db_execute_ddlsql(conn.get(), u"DROP TABLE zel.clit", 0, 1);
        ASSERT_EQ(db_execute_ddlsql(conn.get(),
                                    u"CREATE TABLE zel.clit (id INTEGER NOT NULL PRIMARY KEY, "
                                    u"name VARCHAR(40), val DOUBLE PRECISION, doc BLOB)",
                                    1, 1),
                  0)
            << narrow(conn->xerr.err_msg1);
    }
    // The disconnect comes first: the drop runs in another session and would wait for locks held
    // by a transaction the test left open. TearDown also runs after a failed SetUp, hence the
    // check of connected.
    void TearDown() override {
        if (conn.connected) {
            db_disconnect(conn.get());
            db2test::Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.clit");
        }
    }
};

} // namespace dbclit

using dbclit::Db2CliTable;

// Rows go in as one array of parameters and come back in blocks, with sums and null counts that
// would show a lost, repeated or shifted row.
TEST_F(Db2CliTable, ParameterArraysGoInAndBlockFetchesComeOut) {
    // 250 rows in one execution of an array of parameter sets.
    constexpr int kRows = 250;
    std::vector<int32_t> ids(kRows);
    std::vector<double> vals(kRows);
    // An indicator of 0 marks a fixed-size value as present. Every seventh row from i = 0 up to
    // 245 becomes null, 36 rows in all.
    std::vector<SQLLEN> id_ind(kRows, 0), val_ind(kRows, 0);
    for (int i = 0; i < kRows; ++i) {
        ids[i] = i + 1;
        vals[i] = i * 0.5;
        if (i % 7 == 0)
            val_ind[i] = SQL_NULL_DATA;
    }
    SQLHSTMT cursor = nullptr;
    ASSERT_EQ(db_open_parse(conn.get(), nullptr, &cursor,
                            u"INSERT INTO zel.clit (id, val) VALUES (?, ?)"),
              0);
    // CLI keeps the addresses and reads the arrays at execution, so the vectors must not be
    // resized or destroyed before then.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(cursor, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                               0, 0, ids.data(), 0, id_ind.data())));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(cursor, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE,
                                               0, 0, vals.data(), 0, val_ind.data())));
    // Zero rows succeed and insert nothing. Had this call stored id 1, the full execution below
    // would fail on the primary key.
    EXPECT_EQ(db_odbc_execute_nrows(conn.get(), cursor, 0, DB_EXEC_ARRAY_COMMIT), 0);
    EXPECT_EQ(db_odbc_execute_nrows(conn.get(), cursor, kRows, DB_EXEC_ARRAY_COMMIT), 0)
        << narrow(conn->xerr.err_msg1);
    db_close_cursor(&cursor);
    EXPECT_EQ(cursor, nullptr);
    // This query runs in another session and sees only committed rows, so it also proves the
    // commit. The figures are 250 rows, 250 - 36 = 214 values and 250 * 251 / 2 = 31375.
    EXPECT_EQ(db2test::Db2TestDb::get().value(
                  "SELECT count(*) || ' ' || count(val) || ' ' || sum(id) FROM zel.clit"),
              "250 214 31375");

    // Read back in blocks of 100 through a descriptor.
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT id, val FROM zel.clit ORDER BY id"), 0);
    // The buffers must hold as many elements as the block size given to db_cli_execute_stmt, since
    // a fetch may fill them all.
    std::vector<int32_t> out_ids(100);
    std::vector<double> out_vals(100);
    std::vector<SQLLEN> out_id_ind(100), out_val_ind(100);
    ASSERT_EQ(db_cli_define_by_pos(&def, SQL_C_SLONG, out_ids.data(), 0, out_id_ind.data()), 0);
    ASSERT_EQ(db_cli_define_by_pos(&def, SQL_C_DOUBLE, out_vals.data(), 0, out_val_ind.data()), 0);
    // For a query the count is the number of rows per fetch.
    ASSERT_EQ(db_cli_execute_stmt(&def, 100), 0);
    std::vector<SQLULEN> blocks;
    int64_t sum = 0, nulls = 0;
    int rc;
    // A short last block still returns 0, and the end is reported by the call after it. Only the
    // first db_cli_get_num_rows elements belong to the current block; in the block of 50 the rest
    // is not part of the result.
    while ((rc = db_cli_fetch(&def)) == 0) {
        blocks.push_back(db_cli_get_num_rows(&def));
        for (SQLULEN i = 0; i < db_cli_get_num_rows(&def); ++i) {
            sum += out_ids[i];
            nulls += out_val_ind[i] == SQL_NULL_DATA;
            // For a null only the indicator is meaningful; the element of out_vals must not be
            // read.
            if (out_val_ind[i] != SQL_NULL_DATA) {
                // Row i was stored as id i + 1 with value i * 0.5, so id 3 must carry 1.0.
                EXPECT_DOUBLE_EQ(out_vals[i], (out_ids[i] - 1) * 0.5);
            }
        }
    }
    EXPECT_EQ(rc, DB_CLI_END_OF_ROWS);
    EXPECT_EQ(blocks, (std::vector<SQLULEN>{100, 100, 50}));
    EXPECT_EQ(sum, 31375);
    EXPECT_EQ(nulls, 36);
    db_cli_free(&def);
}

// Text and a large binary value go in through binds and come back through db_cli_get_data, the
// binary one in several pieces.
TEST_F(Db2CliTable, WideTextBindsAndPiecewiseReads) {
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"INSERT INTO zel.clit (id, name, doc) VALUES (?, ?, ?)"),
              0);
    int32_t id = 1;
    WCHAR name[11] = u"Grüße0123";
    // With a buffer of 60000 bytes the value takes three reads: 60000, 60000 and 30000. The byte
    // pattern repeats every 256 bytes, which does not divide 60000, so a skipped or repeated piece
    // would show.
    std::vector<unsigned char> doc(150000);
    for (size_t i = 0; i < doc.size(); ++i)
        doc[i] = static_cast<unsigned char>(i * 31 + 7);
    // This variable is both the buffer length and the indicator. It is bound by address and must
    // stay valid until the execution.
    SQLLEN doc_len = static_cast<SQLLEN>(doc.size());
    ASSERT_EQ(db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr), 0);
    EXPECT_EQ(def.zero_ind, 0);
    // Characters in, bytes to CLI; no indicator on a text: SQL_NTS.
    ASSERT_EQ(db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_WVARCHAR, 10, name, 11, nullptr), 0);
    ASSERT_EQ(
        db_cli_bind_by_pos(&def, SQL_C_BINARY, SQL_BLOB, doc.size(), doc.data(), doc_len, &doc_len),
        0);
    EXPECT_EQ(def.bind_count, 3);
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0) << narrow(def.message);
    // For an insert this is the number of rows affected.
    EXPECT_EQ(db_cli_get_num_rows(&def), 1u);
    db_cli_free(&def);

    // The descriptor is set up again after the free. The insert has not been committed by this
    // test, but the query runs on the same connection and sees it.
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT name, doc FROM zel.clit WHERE id = 1"), 0);
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    ASSERT_EQ(db_cli_fetch(&def), 0);
    WCHAR back[20] = {0};
    SQLLEN ind = 0;
    // The size is given in bytes here, whereas the text bind above counts characters.
    EXPECT_EQ(db_cli_get_data(&def, 1, SQL_C_WCHAR, back, sizeof back, &ind), 0);
    EXPECT_EQ(std::u16string(back), std::u16string(name));
    std::vector<unsigned char> read;
    unsigned char piece[60000];
    int rc;
    // A result of 1 means the buffer was filled and more data follows; 0 means this was the last
    // piece.
    while ((rc = db_cli_get_data(&def, 2, SQL_C_BINARY, piece, sizeof piece, &ind)) == 1 ||
           rc == 0) {
        // On a truncated read the indicator gives the length still available before the call, or
        // SQL_NO_TOTAL, and not the size of the piece. The piece is then the whole buffer, as
        // binary data has no terminator.
        const size_t got = rc == 1 || ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(sizeof piece)
                               ? sizeof piece
                               : static_cast<size_t>(ind);
        read.insert(read.end(), piece, piece + got);
        // Another read would use up the end-of-data answer that is checked after the loop.
        if (rc == 0)
            break;
    }
    EXPECT_EQ(read, doc);
    EXPECT_EQ(db_cli_get_data(&def, 2, SQL_C_BINARY, piece, sizeof piece, &ind),
              DB_CLI_END_OF_ROWS);
    EXPECT_EQ(db_cli_fetch(&def), DB_CLI_END_OF_ROWS);
    db_cli_free(&def);
}

// Three outcomes are kept apart: a failed prepare, an execution that finds no row, and an
// execution the database refuses.
TEST_F(Db2CliTable, FailuresKeepTheirDiagnosticAndLogTwoLines) {
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    // A missing table fails at the prepare.
    EXPECT_EQ(db_cli_prepare_stmt(&def, u"SELECT id FROM zel.no_such_table"), -37);
    // After a failed prepare the statement is not open, but its diagnostic can still be asked for
    // until the free.
    EXPECT_EQ(db_cli_is_open(&def), 0);
    EXPECT_EQ(db_cli_current_error(&def, "42S02"), 1);
    db_cli_free(&def);

    // An update that touches no row: 100, nothing logged.
    const std::string before = conn.text();
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"UPDATE zel.clit SET name = 'x' WHERE id = -1"), 0);
    EXPECT_EQ(db_cli_execute_stmt(&def, 1), DB_CLI_NO_ROWS);
    EXPECT_EQ(conn.text(), before);
    db_cli_free(&def);

    // A duplicate key at execution: -51, the diagnostic in the descriptor,
    // the two verbose lines in the log, and the extended error on request.
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"INSERT INTO zel.clit (id) VALUES (5)", 1, 1), 0);
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"INSERT INTO zel.clit (id) VALUES (5)"), 0);
    // The descriptor keeps the database's own -803 and 23505, while the return value is the mapped
    // engine code.
    EXPECT_EQ(db_cli_execute_stmt(&def, 1), -51);
    EXPECT_EQ(narrow(def.sqlstate), "23505");
    EXPECT_EQ(def.native_error, -803);
    const std::string message = narrow(def.message);
    EXPECT_FALSE(message.empty());
    EXPECT_NE(conn.text().find("db_cli_execute_stmt: -803, 23505\ndb_cli_execute_stmt: " + message +
                               "\n"),
              std::string::npos)
        << conn.text();
    // Copies the descriptor's diagnostic into the connection record: the mapped code, the native
    // code, the message and the state.
    db_cli_set_xerr(conn.get(), &def);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(conn->xerr.ext_error, -803);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), message);
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "23505");
    db_cli_free(&def);
    // Ends the transaction in which the insert failed.
    db_rollback_ddlsql(conn.get());
}

namespace {

// The trace writer is a plain function that receives just the connection, so its count and its
// result live outside the test, which has to reset them.
int g_traced = 0;
int g_trace_result = 0;
int countTrace(_DB_ConnectionRecord*) {
    ++g_traced;
    return g_trace_result;
}

} // namespace

TEST_F(Db2CliTable, StatisticsCountByKindAndTheTraceRunsFirst) {
    // Zeroed memory lets every counter start at 0. The statistics are attached after SetUp, so the
    // statements that made the table are not counted.
    auto* stats = static_cast<DB_SqlStats*>(std::calloc(1, sizeof(DB_SqlStats)));
    stats->mode = DB_SQL_STATS_TRACE;
    stats->trace_writer = countTrace;
    conn->sql_stats = stats;
    g_traced = 0;
    g_trace_result = 0;

    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"  insert INTO zel.clit (id) VALUES (?)"), 0);
    // The kind is found despite the leading blanks and lower case, and the text is kept unchanged.
    EXPECT_EQ(stats->last_kind, DB_SQL_KIND_INSERT);
    EXPECT_EQ(std::u16string(stats->last_text), u"  insert INTO zel.clit (id) VALUES (?)");
    int32_t id = 41;
    ASSERT_EQ(db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr), 0);
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    // The bind holds the address of id, so a new value is enough for the next execution.
    id = 42;
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    // A trace writer that fails stops the execution with its code.
    g_trace_result = -77;
    id = 43;
    EXPECT_EQ(db_cli_execute_stmt(&def, 1), -77);
    g_trace_result = 0;
    db_cli_free(&def);

    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT id FROM zel.clit ORDER BY id"), 0);
    // The same variable now receives the fetched column.
    ASSERT_EQ(db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, nullptr), 0);
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    std::vector<int32_t> ids;
    while (db_cli_fetch(&def) == 0)
        ids.push_back(id);
    db_cli_free(&def);
    ASSERT_EQ(db_commit_ddlsql(conn.get()), 0);

    EXPECT_EQ(ids, (std::vector<int32_t>{41, 42}));
    EXPECT_EQ(stats->prepares, 2);
    // Two inserts and one query. The execution with id 43 was stopped by the trace before it ran,
    // so it is missing here and in the rows, yet it makes g_traced 4.
    EXPECT_EQ(stats->executes, 3);
    EXPECT_EQ(stats->inserted, 2);
    EXPECT_EQ(stats->selects, 1);
    // The loop calls fetch three times, but the call that finds the end is not counted.
    EXPECT_EQ(stats->fetch_calls, 2);
    EXPECT_EQ(stats->rows_fetched, 2);
    EXPECT_EQ(stats->handles_allocated, 2);
    EXPECT_EQ(stats->handles_freed, 2);
    EXPECT_EQ(stats->commits, 1);
    EXPECT_EQ(g_traced, 4);
}

// A prepared query can be described without being executed.
TEST_F(Db2CliTable, ColumnsAreDescribedAndTheCatalogueListsThem) {
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT id, name, val FROM zel.clit"), 0);
    const struct {
        const char* name;
        // Names come back in upper case although the table was created in lower case, and DOUBLE
        // PRECISION is reported as SQL_FLOAT.
        int16_t type;
    } expect[] = {{"ID", SQL_INTEGER}, {"NAME", SQL_VARCHAR}, {"VAL", SQL_FLOAT}};
    for (int i = 0; i < 3; ++i) {
        WCHAR name[64] = {0};
        int16_t name_length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // Columns count from 1. The name buffer is measured in characters, while db_cli_get_info
        // below takes bytes.
        ASSERT_EQ(db_cli_describe_column(&def, i + 1, name, 64, &name_length, &type, &size, &digits,
                                         &nullable),
                  0);
        EXPECT_EQ(narrow(name), expect[i].name);
        EXPECT_EQ(type, expect[i].type) << expect[i].name;
        EXPECT_EQ(nullable, i == 0 ? SQL_NO_NULLS : SQL_NULLABLE) << expect[i].name;
    }
    int16_t length = 0;
    WCHAR dbms[64] = {0};
    EXPECT_EQ(db_cli_get_info(&def, SQL_DBMS_NAME, dbms, sizeof dbms, &length), 0);
    EXPECT_FALSE(narrow(dbms).empty());
    db_cli_free(&def);

    // The catalogue: one row per column, and -65 without a table.
    db_cli_init(conn.get(), &def);
    EXPECT_EQ(db_cli_describe_columns(&def, nullptr, u"ZEL", nullptr, nullptr), -65);
    ASSERT_EQ(db_cli_describe_columns(&def, nullptr, u"ZEL", u"CLIT", nullptr), 0);
    WCHAR column[64] = {0};
    SQLLEN ind = 0;
    // A define without a buffer passes over column 1. Moving to position 4 makes the next define
    // take the column name, the fourth column of a CLI catalogue result.
    ASSERT_EQ(db_cli_define_by_pos(&def, SQL_C_WCHAR, nullptr, 0, nullptr), 0);
    ASSERT_EQ(db_cli_set_define_pos(&def, 4), 1);
    ASSERT_EQ(db_cli_define_by_pos(&def, SQL_C_WCHAR, column, 64, &ind), 0);
    std::vector<std::string> names;
    // No execution is needed, because db_cli_describe_columns has already opened the result.
    while (db_cli_fetch(&def) == 0)
        names.push_back(narrow(column));
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "NAME", "VAL", "DOC"}));
    db_cli_free(&def);
}
