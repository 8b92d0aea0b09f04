/*
 * Drives the CLI entry points and the administrative calls against a live PostgreSQL database and
 * checks that a caller sees DB2's answers: return codes, SQLSTATEs, native codes, type names and
 * lengths. The fixture opens one connection per test; a test makes its objects through run, which
 * commits, or through adminExec, and then works through scoped statement handles whose diagnostics
 * are read straight after a failing call. Autocommit is off, so a second connection sees work only
 * after SQLEndTran. Objects can outlast the test that made them, so the tests use distinct table
 * names.
 */
#include "Db2Cli.h"
#include "Db2CliFaults.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2RewriteCases.h"
#include "Db2TestDb.h"

namespace {

using namespace db2cli;
using db2test::Db2TestDb;
using db2test::u16;

// Holds a handle's first diagnostic record in plain chars, ready to compare and to stream. Without
// a record the strings stay empty and native stays 0, so a check for a definite state then fails
// cleanly instead of reading leftovers.
struct Diag {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// Asks for record 1 only, which ODBC ranks as the most important one. The strings are filled only
// on a plain SQL_SUCCESS. The handle type must match the handle: failed logins are read from the
// connection, failed statements from the statement.
Diag diagOf(SQLSMALLINT type, SQLHANDLE h) {
    Diag d;
    SQLWCHAR state[6] = {0}, msg[512] = {0};
    SQLSMALLINT len = 0;
    if (SQLGetDiagRecW(type, h, 1, state, &d.native, msg, 512, &len) == SQL_SUCCESS) {
        // An SQLSTATE has five characters and a terminator, hence the buffer of six units. States
        // are ASCII, so narrowing them loses nothing.
        for (int i = 0; i < 5; ++i)
            d.state += static_cast<char>(state[i]);
        // Units from 0x80 up become '?', one for each UTF-16 unit, so the message stays ASCII and
        // can be searched with find whatever language the server reports in.
        for (int i = 0; msg[i]; ++i)
            d.message += msg[i] < 0x80 ? static_cast<char>(msg[i]) : '?';
    }
    return d;
}

// A statement handle freed at the end of the scope.
struct Stmt {
    SQLHSTMT h = nullptr;
    explicit Stmt(SQLHDBC dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h); }
    // Freeing the handle drops its cursor and bindings but ends no transaction. The struct owns h,
    // so it must not be copied: two copies would free the same handle. Locals die before the
    // fixture's members, so statements go before the fixture's connection does.
    ~Stmt() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    // The converted text lives only until the return, so the driver must take what it needs during
    // the call; a later SQLExecute has no access to it.
    SQLRETURN prepare(const std::string& sql) {
        std::u16string t = u16(sql);
        return SQLPrepareW(h, t.c_str(), SQL_NTS);
    }
    // Prepares and executes in one call. An UPDATE or DELETE that touches no row comes back as
    // SQL_NO_DATA, which is neither success nor error, so callers that allow it must test for it.
    SQLRETURN direct(const std::string& sql) {
        std::u16string t = u16(sql);
        return SQLExecDirectW(h, t.c_str(), SQL_NTS);
    }
    // Diagnostics belong to the last call made on this handle, so read them before using the
    // handle again. Calls on other handles do not disturb them.
    Diag diag() const { return diagOf(SQL_HANDLE_STMT, h); }
};

class Db2CliTest : public ::testing::Test {
  protected:
    // Without a usable database this returns early and leaves a_ unconnected. That is why each
    // test body starts with DB2_NEED_PG before it touches a_.
    void SetUp() override {
        if (!Db2TestDb::get().ok)
            return;
        SQLRETURN rc;
        Db2TestDb::connect(a_, rc);
        // A fatal failure here keeps the test body from running, so the bodies can rely on a live
        // connection once they are past DB2_NEED_PG.
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diagOf(SQL_HANDLE_DBC, a_.dbc).message;
    }

    // Runs texts on the main connection and commits; each must succeed.
    void run(std::initializer_list<std::string> texts) {
        for (const std::string& t : texts) {
            // A new handle for each text, freed at the end of the pass, so no cursor of one text
            // is open when the next runs or when the commit comes.
            Stmt s(a_.dbc);
            SQLRETURN rc = s.direct(t);
            // ASSERT returns from run only. After a failure the remaining texts and the commit are
            // skipped, yet the calling test goes on, so later failures in it may only be
            // consequences of this one.
            ASSERT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) << t << ": " << s.diag().message;
        }
        // Commits whatever is pending on the connection, including work the test did outside run
        // before calling it.
        ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT), SQL_SUCCESS);
    }

    // Runs a query of one integer and returns the value of its first row. It uses EXPECT because
    // gtest's ASSERT needs a void function. It does not commit, so the connection's transaction
    // stays open afterwards.
    long count(SQLHDBC dbc, const std::string& sql) {
        Stmt s(dbc);
        // The start value of -1 cannot be mistaken for a count, so a query that failed does not
        // satisfy a caller expecting 0.
        SQLINTEGER n = -1;
        SQLLEN ind = 0;
        EXPECT_EQ(s.prepare(sql), SQL_SUCCESS) << s.diag().message;
        EXPECT_EQ(SQLBindCol(s.h, 1, SQL_C_SLONG, &n, 0, &ind), SQL_SUCCESS);
        EXPECT_EQ(SQLExecute(s.h), SQL_SUCCESS) << s.diag().message;
        EXPECT_EQ(SQLFetch(s.h), SQL_SUCCESS) << s.diag().message;
        return n;
    }

    Db2TestDb::Connection a_;
};

// Follows one table through the two connections. The counts are 0 while the first insert is
// pending, 1 after its commit, 2 after a commit that follows a good and a failing insert, and
// still 2 after a DELETE that is rolled back.
TEST_F(Db2CliTest, TwoConnectionsKeepTheirTransactionsApart) {
    DB2_NEED_PG();
    Db2TestDb::Connection b;
    SQLRETURN rc;
    Db2TestDb::connect(b, rc);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diagOf(SQL_HANDLE_DBC, b.dbc).message;
    run({"CREATE TABLE zel.two (a INTEGER)"});
    {
        Stmt s(a_.dbc);
        ASSERT_EQ(s.direct("INSERT INTO zel.two VALUES (1)"), SQL_SUCCESS) << s.diag().message;
    }
    // Autocommit is off: the second connection sees the row after the commit only.
    EXPECT_EQ(count(b.dbc, "SELECT COUNT(*) FROM zel.two"), 0);
    // The count opened a transaction on b. Ending it makes the next count start in a new one, so
    // the result does not depend on the isolation level.
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, b.dbc, SQL_COMMIT), SQL_SUCCESS);
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(count(b.dbc, "SELECT COUNT(*) FROM zel.two"), 1);
    // A failing statement undoes itself only, not the transaction's earlier work.
    {
        // PostgreSQL by itself aborts the whole transaction at the first error, and the commit
        // would then discard row 2. The later count of 2 therefore shows that the driver confines
        // a failure to its own statement.
        Stmt ok(a_.dbc), bad(a_.dbc);
        ASSERT_EQ(ok.direct("INSERT INTO zel.two VALUES (2)"), SQL_SUCCESS);
        EXPECT_EQ(bad.direct("INSERT INTO zel.two VALUES ('x')"), SQL_ERROR);
    }
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(count(b.dbc, "SELECT COUNT(*) FROM zel.two"), 2);
    // A rollback undoes the first connection's work.
    {
        Stmt s(a_.dbc);
        ASSERT_EQ(s.direct("DELETE FROM zel.two"), SQL_SUCCESS);
    }
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_ROLLBACK), SQL_SUCCESS);
    // Counted on the connection that deleted the rows, since b would not have seen an uncommitted
    // DELETE in any case.
    EXPECT_EQ(count(a_.dbc, "SELECT COUNT(*) FROM zel.two"), 2);
    // A statement outlives the disconnect of its connection; freeing it then is safe.
    SQLHSTMT left = nullptr;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, b.dbc, &left), SQL_SUCCESS);
    // ODBC refuses to disconnect while a transaction is open, and the last count on b left one
    // open.
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, b.dbc, SQL_COMMIT), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(b.dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, left), SQL_SUCCESS);
    // The second free must answer SQL_INVALID_HANDLE, so the driver has to recognise a handle that
    // is already freed instead of following the pointer.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, left), SQL_INVALID_HANDLE);
}

// A missing name must be reported by the prepare itself, not put off until the execution, so the
// driver has to ask the server at that point. A missing sequence gives the same state and code as
// a missing table.
TEST_F(Db2CliTest, PrepareFailsForAMissingTableOrSequence) {
    DB2_NEED_PG();
    for (const char* sql : {"SELECT * FROM zel.no_such_table",
                            "SELECT PREVVAL FOR zel.no_such_seq FROM SYSIBM.SYSDUMMY1",
                            "INSERT INTO zel.no_such_table VALUES (?)"}) {
        // The three failures share one transaction with no rollback between them, and the CREATE
        // TABLE after the loop still has to succeed in it.
        Stmt s(a_.dbc);
        EXPECT_EQ(s.prepare(sql), SQL_ERROR) << sql;
        Diag d = s.diag();
        EXPECT_EQ(d.state, "42S02") << sql;
        EXPECT_EQ(d.native, -204) << sql;
        // The statement was not prepared: executing it is out of sequence.
        EXPECT_EQ(SQLExecute(s.h), SQL_ERROR);
    }
    // A prepare of an existing table succeeds at once.
    run({"CREATE TABLE zel.present (a INTEGER)"});
    Stmt s(a_.dbc);
    EXPECT_EQ(s.prepare("SELECT a FROM zel.present"), SQL_SUCCESS);
}

// Checks the mapping of PostgreSQL's errors to DB2's in four groups: statement errors on one
// connection, a lock timeout between two, a connection ended by the server, and refused logins.
TEST_F(Db2CliTest, FailuresReportDb2StatesAndCodes) {
    DB2_NEED_PG();
    // Made by the administrator, so the test's login has no right to read it. The case on
    // public.secret depends on that for its 42502.
    ASSERT_TRUE(Db2TestDb::get().adminExec("CREATE TABLE public.secret (a integer)"));
    run({"CREATE TABLE zel.parent (id INTEGER PRIMARY KEY)",
         "CREATE TABLE zel.child (id INTEGER NOT NULL REFERENCES zel.parent, "
         "name VARCHAR(3), n SMALLINT CHECK (n > 0))",
         "CREATE INDEX zel.child_ix ON zel.child (id)", "INSERT INTO zel.parent VALUES (1)",
         "CREATE SEQUENCE zel.fresh"});
    // The state depends on the statement as well as on the error. With -204, a missing table gives
    // 42S02 in a query but 42704 in DROP TABLE, and a missing index gives 42S12. With -601, a
    // second table gives 42710 and a second index 42S11. Among the values, 'abcd' overflows
    // VARCHAR(3), 99999 exceeds SMALLINT's 32767, and zel.fresh has no previous value because
    // nothing has drawn from it.
    struct Case {
        const char* sql;
        const char* state;
        SQLINTEGER native;
    } const cases[] = {
        {"INSERT INTO zel.parent VALUES (1)", "23505", -803},
        {"INSERT INTO zel.child (id) VALUES (2)", "23503", -530},
        {"INSERT INTO zel.child (id) VALUES (NULL)", "23502", -407},
        {"INSERT INTO zel.child (id, n) VALUES (1, -1)", "23513", -545},
        {"INSERT INTO zel.child (id, name) VALUES (1, 'abcd')", "22001", -302},
        {"INSERT INTO zel.child (id, n) VALUES (1, 99999)", "22003", -413},
        {"DROP TABLE zel.no_such_table", "42704", -204},
        {"DROP INDEX zel.no_such_index", "42S12", -204},
        {"SELECT no_such_column FROM zel.child", "42S22", -206},
        {"CREATE TABLE zel.parent (id INTEGER)", "42710", -601},
        {"CREATE INDEX child_ix ON zel.child (name)", "42S11", -601},
        {"ALTER TABLE zel.child ADD COLUMN name INTEGER", "42S21", -612},
        {"SELECT a FROM public.secret", "42502", -551},
        {"SELEC 1 FROM SYSIBM.SYSDUMMY1", "37000", -104},
        {"SELECT no_such_function(1) FROM SYSIBM.SYSDUMMY1", "42884", -440},
        {"SELECT PREVVAL FOR zel.fresh FROM SYSIBM.SYSDUMMY1", "51035", -845},
        {"COMMIT", "0A000", -142},
    };
    for (const Case& c : cases) {
        // No rollback stands between the cases. If one failure aborted the transaction, the cases
        // after it would report PostgreSQL's aborted-transaction error instead of their own.
        Stmt s(a_.dbc);
        EXPECT_EQ(s.direct(c.sql), SQL_ERROR) << c.sql;
        Diag d = s.diag();
        EXPECT_EQ(d.state, c.state) << c.sql << ": " << d.message;
        EXPECT_EQ(d.native, c.native) << c.sql << ": " << d.message;
        EXPECT_FALSE(d.message.empty()) << c.sql;
    }
    // A row locked by another connection: a lock timeout is DB2's deadlock or timeout.
    Db2TestDb::Connection b;
    SQLRETURN rc;
    Db2TestDb::connect(b, rc);
    ASSERT_TRUE(SQL_SUCCEEDED(rc));
    // lockA keeps its row lock because a_ is not committed. The timeout, 100 milliseconds, is set
    // for b's session only. Without it the update through lockB would wait forever, since the
    // thread that holds the lock is the one waiting.
    Stmt lockA(a_.dbc), timeoutB(b.dbc), lockB(b.dbc);
    ASSERT_EQ(lockA.direct("UPDATE zel.parent SET id = 1 WHERE id = 1"), SQL_SUCCESS);
    ASSERT_EQ(timeoutB.direct("SET lock_timeout = 100"), SQL_SUCCESS) << timeoutB.diag().message;
    EXPECT_EQ(lockB.direct("UPDATE zel.parent SET id = 1 WHERE id = 1"), SQL_ERROR);
    EXPECT_EQ(lockB.diag().state, "40001");
    EXPECT_EQ(lockB.diag().native, -911);
    // A connection the server ends is lost: DB2's communication failure.
    Db2TestDb::Connection c;
    Db2TestDb::connect(c, rc);
    ASSERT_TRUE(SQL_SUCCEEDED(rc));
    {
        Stmt pid(c.dbc);
        SQLINTEGER backend = 0;
        SQLLEN ind = 0;
        // The process id must come from c itself, because it names the server process that the
        // administrator ends next.
        ASSERT_EQ(pid.direct("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1"), SQL_SUCCESS);
        SQLBindCol(pid.h, 1, SQL_C_SLONG, &backend, 0, &ind);
        ASSERT_EQ(SQLFetch(pid.h), SQL_SUCCESS);
        // pg_terminate_backend only signals the process and returns, so the connection may still
        // answer for a moment. The repeated prepare below allows for that.
        ASSERT_TRUE(Db2TestDb::get().adminExec("SELECT pg_terminate_backend(" +
                                               std::to_string(backend) + ")"));
    }
    // A prepare notices it first, then direct execution as well.
    Stmt prepared(c.dbc), lost(c.dbc);
    SQLRETURN prc = prepared.prepare("SELECT 1 FROM SYSIBM.SYSDUMMY1");
    if (prc == SQL_SUCCESS) // the end reached the client after the statement left
        prc = prepared.prepare("SELECT 1 FROM SYSIBM.SYSDUMMY1");
    EXPECT_EQ(prc, SQL_ERROR);
    EXPECT_EQ(prepared.diag().state, "08S01") << prepared.diag().message;
    EXPECT_EQ(prepared.diag().native, -30081);
    // A handle that has seen no error gets the same state, so the loss is known to the connection
    // and not just to the statement that first met it.
    SQLRETURN lrc = lost.direct("SELECT 1 FROM SYSIBM.SYSDUMMY1");
    EXPECT_EQ(lrc, SQL_ERROR);
    EXPECT_EQ(lost.diag().state, "08S01") << lost.diag().message;
    EXPECT_EQ(lost.diag().native, -30081);
    // Logins: a wrong password and an unknown database.
    Db2TestDb::Connection wrong, unknown;
    // After a failed connect the connection handle must still exist, because the reason is read
    // from it. A bad password and an unknown database differ in both state and code: 08001 with
    // -30082 against 08004 with -1013.
    Db2TestDb::connect(wrong, rc, "zel", "not the password");
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(diagOf(SQL_HANDLE_DBC, wrong.dbc).state, "08001");
    EXPECT_EQ(diagOf(SQL_HANDLE_DBC, wrong.dbc).native, -30082);
    Db2TestDb::connect(unknown, rc, "zel", Db2TestDb::password(), "no_such_dsn");
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(diagOf(SQL_HANDLE_DBC, unknown.dbc).state, "08004");
    EXPECT_EQ(diagOf(SQL_HANDLE_DBC, unknown.dbc).native, -1013);
}

// A column of the spatial extender's types comes to the client as a BLOB:
// so it is described, and so it is read, piece by piece, to the end of its
// value.
TEST_F(Db2CliTest, ASpatialColumnIsDescribedAndReadAsABlob) {
    DB2_NEED_PG();
    std::string error;
    // Row 1 carries the bytes 01 to 05, which are looked for below, and row 2 is NULL. The GRANT
    // is needed because the administrator, not the test's login, creates the table.
    ASSERT_TRUE(Db2TestDb::get().adminExec(
        "CREATE TABLE zel.spatial (id integer, g db2gse.st_point); "
        "GRANT ALL ON zel.spatial TO zel; INSERT INTO zel.spatial VALUES (1, ROW(0, 1, 2, 1, 2, "
        "false, NULL, NULL, false, NULL, NULL, 0, 0, 1, 1, '\\x0102030405'::bytea, "
        "NULL)::db2gse.st_geometry), (2, NULL)",
        &error))
        << error;
    Stmt s(a_.dbc);
    ASSERT_EQ(s.prepare("SELECT g FROM zel.spatial ORDER BY id"), SQL_SUCCESS) << s.diag().message;
    SQLWCHAR name[64];
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeColW(s.h, 1, name, 64, &nameLen, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(type, SQL_BLOB);
    ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << s.diag().message;
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    std::string whole;
    // Eight bytes are far less than the value needs, so reading it must take several calls.
    char piece[8];
    SQLLEN ind = 0;
    int pieces = 0;
    // Repeated SQLGetData calls on one column continue where the last one stopped. The loop ends
    // only at SQL_NO_DATA, which comes on the call after the last piece.
    for (SQLRETURN rc;
         (rc = SQLGetData(s.h, 1, SQL_C_BINARY, piece, sizeof piece, &ind)) != SQL_NO_DATA;) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << s.diag().message;
        // This also rules out the negative indicators: the value may not be NULL, and the driver
        // must know the length instead of answering SQL_NO_TOTAL.
        ASSERT_GT(ind, 0);
        // The indicator gives the length available before the call, which can exceed the buffer.
        // The smaller of the two is what was written, so no byte beyond piece is read.
        whole.append(piece, static_cast<size_t>(std::min<SQLLEN>(ind, sizeof piece)));
        // Stops a driver that never reports the end from looping forever.
        ASSERT_LT(++pieces, 100);
    }
    EXPECT_GT(pieces, 1);
    // The digits are searched for as characters. What arrives is the text form of the composite
    // value, in which the bytea appears in hexadecimal, not five raw bytes.
    EXPECT_NE(whole.find("0102030405"), std::string::npos) << whole;
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    // A NULL is a successful read with SQL_NULL_DATA in the indicator. Moving to the next row also
    // starts the column afresh after the pieces of row 1.
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(s.h, 1, SQL_C_BINARY, piece, sizeof piece, &ind)));
    EXPECT_EQ(ind, SQL_NULL_DATA);
}

// The statement is prepared but never executed, so names, types, sizes and nullability must be
// known from the prepare alone.
TEST_F(Db2CliTest, DescribesColumnsWithDb2Types) {
    DB2_NEED_PG();
    ASSERT_TRUE(Db2TestDb::get().adminExec("CREATE TYPE zel.st_point AS (x float8, y float8)"));
    run({"CREATE TABLE zel.typed (v VARCHAR(20), c CLOB(1M), b BLOB(1M), d sysibm.dbclob, "
         "ch CHAR(4), n DECIMAL(9,2), i INTEGER NOT NULL, bi BIGINT, si SMALLINT, f DOUBLE, "
         "ts TIMESTAMP, \"MixedCase\" INTEGER, shape zel.st_point, g VARGRAPHIC(12), "
         "gc GRAPHIC(3))"});
    Stmt s(a_.dbc);
    ASSERT_EQ(s.prepare("SELECT v, c, b, d, ch, n, i, bi, si, f, ts, \"MixedCase\", shape, g, gc, "
                        "i + 1 FROM zel.typed"),
              SQL_SUCCESS)
        << s.diag().message;
    // One entry per column in the order of the select list. Type 0, size 0 and nullable -1 mean
    // unchecked. Unquoted names come back in upper case, as in DB2, while "MixedCase" keeps its
    // spelling. The expression i + 1 has no name and is called by its position, 16.
    struct Want {
        const char* name;
        SQLSMALLINT type;
        SQLULEN size; // 0: not checked
        SQLSMALLINT nullable;
        const char* structured;
        const char* typeName;
    } const want[] = {
        {"V", SQL_VARCHAR, 20, SQL_NULLABLE, "", "VARCHAR"},
        {"C", SQL_CLOB, 0, SQL_NULLABLE, "", "CLOB"},
        {"B", SQL_BLOB, 0, SQL_NULLABLE, "", "BLOB"},
        {"D", SQL_DBCLOB, 0, SQL_NULLABLE, "", "DBCLOB"},
        {"CH", SQL_CHAR, 4, SQL_NULLABLE, "", "CHAR"},
        {"N", SQL_NUMERIC, 9, SQL_NULLABLE, "", "DECIMAL"},
        {"I", SQL_INTEGER, 0, SQL_NO_NULLS, "", "INTEGER"},
        {"BI", SQL_BIGINT, 0, SQL_NULLABLE, "", "BIGINT"},
        {"SI", SQL_SMALLINT, 0, SQL_NULLABLE, "", "SMALLINT"},
        {"F", SQL_FLOAT, 0, SQL_NULLABLE, "", "DOUBLE"},
        {"TS", SQL_TYPE_TIMESTAMP, 0, SQL_NULLABLE, "", "TIMESTAMP"},
        {"MixedCase", SQL_INTEGER, 0, SQL_NULLABLE, "", "INTEGER"},
        {"SHAPE", 0, 0, SQL_NULLABLE, "\"ZEL\".\"ST_POINT\"", "ST_POINT"},
        {"G", SQL_VARGRAPHIC, 12, SQL_NULLABLE, "", "VARGRAPHIC"},
        {"GC", SQL_GRAPHIC, 3, SQL_NULLABLE, "", "GRAPHIC"},
        {"16", SQL_INTEGER, 0, -1, "", "INTEGER"},
    };
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(s.h, &columns), SQL_SUCCESS);
    // Ties the table to the select list: a column added to one but not to the other stops here,
    // before the loop could index past want.
    ASSERT_EQ(columns, static_cast<SQLSMALLINT>(std::size(want)));
    for (SQLUSMALLINT col = 1; col <= columns; ++col) {
        const Want& w = want[col - 1];
        SQLWCHAR name[64];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ASSERT_EQ(SQLDescribeColW(s.h, col, name, 64, &nameLen, &type, &size, &digits, &nullable),
                  SQL_SUCCESS)
            << w.name;
        EXPECT_EQ(std::u16string(name, nameLen), u16(w.name));
        if (w.type) {
            EXPECT_EQ(type, w.type) << w.name;
        }
        if (w.size) {
            EXPECT_EQ(size, w.size) << w.name;
        }
        if (w.nullable >= 0) {
            EXPECT_EQ(nullable, w.nullable) << w.name;
        }
        // Built-in types are expected to give an empty name, so the buffer starts with "?". A call
        // that wrote nothing would otherwise pass.
        char structured[64] = "?";
        SQLSMALLINT len = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttribute(s.h, col, SQL_DESC_STRUCTURED_TYPE_NAME,
                                                  structured, sizeof structured, &len, nullptr)));
        EXPECT_STREQ(structured, w.structured) << w.name;
        char typeName[64] = "";
        ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttribute(s.h, col, SQL_DESC_TYPE_NAME, typeName,
                                                  sizeof typeName, &len, nullptr)));
        EXPECT_STREQ(typeName, w.typeName) << w.name;
    }
    SQLWCHAR name[8];
    SQLSMALLINT nameLen, type, digits, nullable;
    SQLULEN size;
    // Columns count from 1, so columns + 1, here 17, is the first invalid number and must be an
    // error.
    EXPECT_EQ(
        SQLDescribeColW(s.h, columns + 1, name, 8, &nameLen, &type, &size, &digits, &nullable),
        SQL_ERROR);
    // The catalogue's columns: DB2's names and types, NULLABLE in column 11.
    Stmt cat(a_.dbc);
    // The catalogue is asked in upper case, as DB2 stores names, although PostgreSQL folds the
    // unquoted names of the CREATE TABLE to lower case. The driver has to bridge the two.
    std::u16string schema = u"ZEL", table = u"TYPED", column = u"I";
    ASSERT_EQ(SQLColumnsW(cat.h, nullptr, 0, schema.c_str(), SQL_NTS, table.c_str(), SQL_NTS,
                          column.c_str(), SQL_NTS),
              SQL_SUCCESS)
        << cat.diag().message;
    SQLWCHAR colName[32];
    SQLSMALLINT dataType = 0, nullableCol = -1;
    SQLLEN ind[3];
    // The buffer length is in bytes, not characters, hence sizeof on a wide array.
    SQLBindCol(cat.h, 4, SQL_C_WCHAR, colName, sizeof colName, &ind[0]);
    SQLBindCol(cat.h, 5, SQL_C_SHORT, &dataType, 0, &ind[1]);
    SQLBindCol(cat.h, 11, SQL_C_SHORT, &nullableCol, 0, &ind[2]);
    ASSERT_EQ(SQLFetch(cat.h), SQL_SUCCESS) << cat.diag().message;
    EXPECT_EQ(std::u16string(colName), u"I");
    EXPECT_EQ(dataType, SQL_INTEGER);
    EXPECT_EQ(nullableCol, SQL_NO_NULLS);
    EXPECT_EQ(SQLFetch(cat.h), SQL_NO_DATA);
}

// GRAPHIC(n) and VARGRAPHIC(n) keep their length in the catalogue and
// refuse a longer text; two tables of one length share its type, and a
// length out of DB2's range is refused.
TEST_F(Db2CliTest, GraphicColumnsKeepTheirLengths) {
    DB2_NEED_PG();
    // 'fives' fills its five characters exactly, so the limit itself is accepted. The column added
    // by ALTER TABLE goes through the same length rule as those of CREATE TABLE.
    run({"CREATE TABLE zel.g1 (a VARGRAPHIC(5) NOT NULL, b GRAPHIC(2))",
         "CREATE TABLE zel.g2 (a VARGRAPHIC(5))", "ALTER TABLE zel.g2 ADD COLUMN c VARGRAPHIC(7)",
         "INSERT INTO zel.g1 VALUES ('fives', 'ab')"});
    {
        Stmt s(a_.dbc);
        EXPECT_EQ(s.direct("INSERT INTO zel.g1 VALUES ('sixsix', 'ab')"), SQL_ERROR);
        EXPECT_EQ(s.diag().state, "22001") << s.diag().message;
    }
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_ROLLBACK), SQL_SUCCESS);
    {
        Stmt s(a_.dbc);
        // 16337 is one more than DB2's largest VARGRAPHIC length, 16336.
        EXPECT_EQ(s.direct("CREATE TABLE zel.g3 (a VARGRAPHIC(16337))"), SQL_ERROR);
    }
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_ROLLBACK), SQL_SUCCESS);
    // Exactly one row is left: the good one was committed by run, and the refused one left nothing
    // behind.
    EXPECT_EQ(count(a_.dbc, "SELECT COUNT(*) FROM zel.g1 WHERE a = 'fives' AND b = 'ab'"), 1);
    struct Want {
        const char* table;
        const char* column;
        SQLSMALLINT type;
        SQLINTEGER size;
        const char* typeName;
    } const want[] = {{"G1", "A", SQL_VARGRAPHIC, 5, "VARGRAPHIC"},
                      {"G1", "B", SQL_GRAPHIC, 2, "GRAPHIC"},
                      {"G2", "A", SQL_VARGRAPHIC, 5, "VARGRAPHIC"},
                      {"G2", "C", SQL_VARGRAPHIC, 7, "VARGRAPHIC"}};
    // Compares two sources for each column, the result of SQLColumnsW and the syscat.columns view.
    // Both must give the declared length in characters: 5, not a byte count.
    for (const Want& w : want) {
        Stmt cat(a_.dbc);
        std::u16string schema = u"ZEL", table = u16(w.table), column = u16(w.column);
        ASSERT_EQ(SQLColumnsW(cat.h, nullptr, 0, schema.c_str(), SQL_NTS, table.c_str(), SQL_NTS,
                              column.c_str(), SQL_NTS),
                  SQL_SUCCESS)
            << cat.diag().message;
        SQLSMALLINT dataType = 0;
        SQLINTEGER size = 0;
        SQLLEN ind[2];
        SQLBindCol(cat.h, 5, SQL_C_SHORT, &dataType, 0, &ind[0]);
        SQLBindCol(cat.h, 7, SQL_C_SLONG, &size, 0, &ind[1]);
        ASSERT_EQ(SQLFetch(cat.h), SQL_SUCCESS) << cat.diag().message;
        EXPECT_EQ(dataType, w.type) << w.table << "." << w.column;
        EXPECT_EQ(size, w.size) << w.table << "." << w.column;
        EXPECT_EQ(count(a_.dbc, std::string("SELECT COUNT(*) FROM syscat.columns WHERE tabschema = "
                                            "'ZEL' AND tabname = '") +
                                    w.table + "' AND colname = '" + w.column +
                                    "' AND typename = '" + w.typeName +
                                    "' AND length = " + std::to_string(w.size)),
                  1)
            << w.table << "." << w.column;
    }
}

// A table's owner keeps his rights through a REVOKE of single privileges,
// as DB2's creator does through CONTROL.
TEST_F(Db2CliTest, AnOwnerKeepsHisRightsThroughARevoke) {
    DB2_NEED_PG();
    // In PostgreSQL an owner can lose his own rights through a REVOKE, so the first one would
    // leave zel unable to read its own table. The rights have to be given back after the
    // statement.
    run({"CREATE TABLE zel.own (a INTEGER)", "INSERT INTO zel.own VALUES (1)",
         "GRANT SELECT ON ZEL.OWN TO USER ZEL", "REVOKE SELECT ON ZEL.OWN FROM USER ZEL",
         "REVOKE INSERT, DELETE ON TABLE zel.own FROM PUBLIC"});
    EXPECT_EQ(count(a_.dbc, "SELECT COUNT(*) FROM zel.own"), 1);
    run({"INSERT INTO zel.own VALUES (2)", "DELETE FROM zel.own WHERE a = 1"});
    // After row 2 is added and row 1 deleted, only the value 2 remains. The sum therefore shows
    // that the INSERT and the DELETE both took effect.
    EXPECT_EQ(count(a_.dbc, "SELECT SUM(a) FROM zel.own"), 2);
}

TEST_F(Db2CliTest, ParameterArraysInsertAndRowArraysFetch) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.arrays (id INTEGER, name VARCHAR(16))"});
    constexpr int kRows = 250;
    std::vector<SQLINTEGER> ids(kRows);
    // Column-wise binding: one flat array with 16 units per row, so the name of row i starts at i
    // * 16. The longest name, n249, has four units.
    std::vector<SQLWCHAR> names(kRows * 16);
    std::vector<SQLLEN> idInd(kRows, 0), nameInd(kRows);
    std::set<SQLINTEGER> expected;
    for (int i = 0; i < kRows; ++i) {
        // The ids run 1, 8, 15 up to 1744. The reader gets the row number back as (id - 1) / 7 and
        // can check the name against it, which shows that ids and names stay paired.
        ids[i] = i * 7 + 1;
        expected.insert(ids[i]);
        std::u16string n = u16("n" + std::to_string(i));
        std::copy(n.begin(), n.end(), &names[i * 16]);
        // The indicator counts bytes, two for each UTF-16 unit: "n42" gives 6.
        nameInd[i] = static_cast<SQLLEN>(n.size() * 2);
    }
    Stmt ins(a_.dbc);
    ASSERT_EQ(ins.prepare("INSERT INTO zel.arrays (id, name) VALUES (?, ?)"), SQL_SUCCESS);
    SQLULEN processed = 0;
    // The set size travels by value inside the pointer argument, while the processed count below
    // is a real address. That variable must live until the execution.
    ASSERT_EQ(
        SQLSetStmtAttrW(ins.h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0),
        SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttrW(ins.h, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(ins.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                               ids.data(), 0, idInd.data()),
              SQL_SUCCESS);
    // The buffer length of 32 bytes is the step from one row's name to the next, so it must equal
    // the 16 units reserved per row.
    ASSERT_EQ(SQLBindParameter(ins.h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 16, 0,
                               names.data(), 32, nameInd.data()),
              SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(ins.h))) << ins.diag().message;
    EXPECT_EQ(processed, static_cast<SQLULEN>(kRows));
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT), SQL_SUCCESS);

    Stmt sel(a_.dbc);
    ASSERT_EQ(sel.prepare("SELECT id, name FROM zel.arrays ORDER BY id"), SQL_SUCCESS);
    constexpr int kBlock = 100;
    SQLINTEGER outIds[kBlock];
    // Sixteen characters, the column's width, plus a terminator. The bind passes the 34 bytes of
    // one element as the step between rows.
    SQLWCHAR outNames[kBlock][17];
    SQLLEN outIdInd[kBlock], outNameInd[kBlock];
    SQLULEN fetched = 0;
    ASSERT_EQ(
        SQLSetStmtAttrW(sel.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0),
        SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttrW(sel.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttrW(sel.h, SQL_ATTR_DEFERRED_PREPARE,
                              reinterpret_cast<SQLPOINTER>(SQL_DEFERRED_PREPARE_OFF), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(sel.h, 1, SQL_C_SLONG, outIds, 0, outIdInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(sel.h, 2, SQL_C_WCHAR, outNames, sizeof outNames[0], outNameInd),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(sel.h), SQL_SUCCESS);
    std::vector<SQLULEN> blocks;
    std::set<SQLINTEGER> got;
    SQLRETURN rc;
    // A partly filled last block still returns SQL_SUCCESS, and SQL_NO_DATA comes only when no row
    // is left. Only the first fetched entries are valid, since the rest may still hold rows of the
    // previous block.
    while ((rc = SQLFetchScroll(sel.h, SQL_FETCH_NEXT, 0)) == SQL_SUCCESS) {
        blocks.push_back(fetched);
        for (SQLULEN i = 0; i < fetched; ++i) {
            got.insert(outIds[i]);
            std::u16string n(outNames[i]);
            EXPECT_EQ(n, u16("n" + std::to_string((outIds[i] - 1) / 7)));
        }
    }
    EXPECT_EQ(rc, SQL_NO_DATA);
    // 250 rows in blocks of 100 give 100, 100 and 50. With 250 distinct ids in got as well, no row
    // was lost or delivered twice.
    EXPECT_EQ(blocks, (std::vector<SQLULEN>{100, 100, 50}));
    EXPECT_EQ(got, expected);
}

TEST_F(Db2CliTest, LongValuesAreReadInPieces) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.pieces (id INTEGER, b BLOB(1M))"});
    constexpr SQLLEN kPiece = 60000;
    // The sizes cover an empty value, one that fits the buffer exactly, and one that needs two
    // full pieces and a half.
    for (size_t total : {size_t(0), size_t(60000), size_t(150000)}) {
        std::vector<unsigned char> value(total);
        unsigned char none = 0; // the driver wants a buffer for an empty value too
        // The pattern repeats every 251 bytes, which does not divide the piece size. With 150000
        // bytes the value starts with 153 and its second piece with 243, so a piece repeated or
        // swapped shows up.
        for (size_t i = 0; i < total; ++i)
            value[i] = static_cast<unsigned char>((i * 31 + total) % 251);
        Stmt ins(a_.dbc);
        SQLINTEGER id = static_cast<SQLINTEGER>(total);
        SQLLEN len = static_cast<SQLLEN>(total), idInd = 0;
        ASSERT_EQ(ins.prepare("INSERT INTO zel.pieces VALUES (?, cast(? as blob(1M)))"),
                  SQL_SUCCESS)
            << ins.diag().message;
        SQLBindParameter(ins.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idInd);
        // len serves as both buffer length and indicator. For the empty value it is 0, which
        // stores a value of no bytes and not a NULL.
        SQLBindParameter(ins.h, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB, total, 0,
                         total ? value.data() : &none, len, &len);
        ASSERT_EQ(SQLExecute(ins.h), SQL_SUCCESS) << ins.diag().message;

        Stmt sel(a_.dbc);
        ASSERT_EQ(sel.prepare("SELECT b FROM zel.pieces WHERE id = " + std::to_string(total)),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(sel.h), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(sel.h), SQL_SUCCESS);
        std::vector<unsigned char> got, piece(kPiece);
        SQLRETURN rc;
        int pieces = 0;
        for (;;) {
            SQLLEN ind = 0;
            rc = SQLGetData(sel.h, 1, SQL_C_BINARY, piece.data(), kPiece, &ind);
            if (rc == SQL_NO_DATA)
                break;
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << sel.diag().message;
            ++pieces;
            // SQL_SUCCESS_WITH_INFO means the buffer is full and more follows. The indicator then
            // does not tell what this call wrote, so the full piece is taken. On SQL_SUCCESS it is
            // the length of the last piece.
            SQLLEN n = (rc == SQL_SUCCESS_WITH_INFO) ? kPiece : ind;
            if (rc == SQL_SUCCESS_WITH_INFO) {
                EXPECT_EQ(sel.diag().state, "01004");
            }
            got.insert(got.end(), piece.begin(), piece.begin() + n);
            if (rc == SQL_SUCCESS)
                break;
        }
        EXPECT_EQ(got, value) << total;
        // The quotient rounds up: 150000 gives 209999 / 60000 = 3 and 60000 gives 119999 / 60000 =
        // 1. Size 0 gives 0 and is raised to 1, because an empty value still takes one successful
        // call.
        EXPECT_EQ(pieces, std::max<int>(1, static_cast<int>((total + kPiece - 1) / kPiece)))
            << total;
        // Once the last piece is delivered, another read of the column must say SQL_NO_DATA and
        // not start again.
        EXPECT_EQ(SQLGetData(sel.h, 1, SQL_C_BINARY, piece.data(), kPiece, nullptr), SQL_NO_DATA);
    }
}

TEST_F(Db2CliTest, PreparedCallGivesItsOutValuesEveryTime) {
    DB2_NEED_PG();
    // PostgreSQL's CALL returns INOUT arguments as a result row, from which the driver has to fill
    // the caller's output buffers.
    ASSERT_TRUE(Db2TestDb::get().adminExec(
        "CREATE PROCEDURE zel.twice (a integer, INOUT b integer, INOUT c varchar) "
        "LANGUAGE plpgsql AS $$ BEGIN b := a * 2; c := 'x' || a; END $$; "
        "GRANT EXECUTE ON PROCEDURE zel.twice TO zel"));
    Stmt call(a_.dbc);
    // The upper-case name and the blank before the parenthesis are deliberate input: the name must
    // find zel.twice all the same.
    ASSERT_EQ(call.prepare("call ZEL.TWICE (?,?,? )"), SQL_SUCCESS) << call.diag().message;
    SQLINTEGER in = 0, out = 0;
    SQLWCHAR text[16] = {0};
    SQLLEN inInd = 0, outInd = 0, textInd = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(call.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &in, 0,
                               &inInd),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(call.h, 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &out, 0,
                               &outInd),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(call.h, 3, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_VARCHAR, 15, 0, text,
                               sizeof text, &textInd),
              SQL_SUCCESS);
    // Bound addresses are read and written at each execution, so a new input needs no new bind. 21
    // gives 42 and "x21", then 5 gives 10 and "x5". The second text is shorter, so a missing
    // terminator would show as "x51".
    for (SQLINTEGER v : {21, 5}) {
        in = v;
        ASSERT_EQ(SQLExecute(call.h), SQL_SUCCESS) << call.diag().message;
        EXPECT_EQ(out, v * 2);
        EXPECT_EQ(std::u16string(text), u16("x" + std::to_string(v)));
    }
}

TEST_F(Db2CliTest, StatementsTouchingNoRowGiveNoData) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.none (a INTEGER)", "INSERT INTO zel.none VALUES (1)"});
    for (const char* sql :
         {"UPDATE zel.none SET a = 2 WHERE a = 99", "DELETE FROM zel.none WHERE a = 99"}) {
        // The same text goes through direct and through prepared execution, because both paths
        // must turn zero affected rows into SQL_NO_DATA.
        Stmt direct(a_.dbc), prepared(a_.dbc);
        EXPECT_EQ(direct.direct(sql), SQL_NO_DATA) << sql;
        ASSERT_EQ(prepared.prepare(sql), SQL_SUCCESS) << sql;
        EXPECT_EQ(SQLExecute(prepared.h), SQL_NO_DATA) << sql;
    }
    Stmt hit(a_.dbc);
    EXPECT_EQ(hit.direct("UPDATE zel.none SET a = 2 WHERE a = 1"), SQL_SUCCESS);
    SQLLEN rows = 0;
    EXPECT_EQ(SQLRowCount(hit.h, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 1);
}

TEST_F(Db2CliTest, EveryRewrittenTextPrepares) {
    DB2_NEED_PG();
    // The fixture texts run one by one, each committed, before the cases that refer to their
    // objects are prepared.
    for (const char* f : db2test::kRewriteFixture)
        run({f});
    for (const db2test::RewriteCase& c : db2test::kRewriteCases) {
        Stmt s(a_.dbc);
        EXPECT_EQ(s.prepare(c.db2), SQL_SUCCESS) << c.db2 << ": " << s.diag().message;
        // Texts without markers run too (a temporary table for the texts after it).
        if (std::strchr(c.db2, '?') == nullptr) {
            // A statement that succeeds but affects no row is fine here. What is checked is that
            // PostgreSQL accepts the translated text.
            SQLRETURN rc = SQLExecute(s.h);
            EXPECT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
                << c.db2 << ": " << s.diag().message;
        }
        // Makes what this case created last for the cases that follow and ends its transaction.
        SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT);
    }
    // The bare VALUES list gives two rows, and the temporary table is replaced.
    Stmt v(a_.dbc);
    SQLINTEGER x1 = 3, x2 = 4;
    SQLLEN i1 = 0, i2 = 0;
    // In DB2 the list ?,? without parentheses is two rows of one column. Read as one row with two
    // columns, it would count 1 instead of 2.
    ASSERT_EQ(v.prepare("SELECT COUNT(*) FROM (VALUES ?,?) l (zel_state_id)"), SQL_SUCCESS);
    SQLBindParameter(v.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &x1, 0, &i1);
    SQLBindParameter(v.h, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &x2, 0, &i2);
    SQLINTEGER n = 0;
    SQLLEN nInd = 0;
    SQLBindCol(v.h, 1, SQL_C_SLONG, &n, 0, &nInd);
    ASSERT_EQ(SQLExecute(v.h), SQL_SUCCESS) << v.diag().message;
    ASSERT_EQ(SQLFetch(v.h), SQL_SUCCESS);
    EXPECT_EQ(n, 2);
    // The second pass meets the table left by the first. PostgreSQL alone would refuse the
    // duplicate name, so WITH REPLACE has to drop the old table first.
    for (int i = 0; i < 2; ++i) {
        Stmt t(a_.dbc);
        EXPECT_EQ(t.direct("DECLARE GLOBAL TEMPORARY TABLE ids (id CHAR(10)) WITH REPLACE ON "
                           "COMMIT PRESERVE ROWS"),
                  SQL_SUCCESS)
            << t.diag().message;
    }
}

// The instead-of triggers of a view with compound bodies run as written:
// IF / ELSEIF / ELSE pick the statement, an update counts its row, SIGNAL and
// RAISE_ERROR of the engine's states come back in the class of the engine's
// own errors, and a table dropped takes its view along while the trigger
// still drops as an inoperative one.
TEST_F(Db2CliTest, CompoundTriggersOfAViewRunTheirBranches) {
    DB2_NEED_PG();
    // In the view, rows of the base table show state 0 and rows of zel.t_iv_a show their own. The
    // triggers branch on that value and write only to zel.t_iv_a, marking a changed base row with
    // 7 and an inserted row with 8.
    run({"CREATE TABLE zel.t_iv (id INTEGER, name VARCHAR(20))",
         "CREATE TABLE zel.t_iv_a (id INTEGER, name VARCHAR(20), zel_state_id BIGINT)",
         "INSERT INTO zel.t_iv VALUES (1, 'ash')",
         "CREATE VIEW zel.t_iv_v AS SELECT id, name, 0 zel_state_id FROM zel.t_iv UNION ALL "
         "SELECT id, name, zel_state_id FROM zel.t_iv_a",
         "CREATE TRIGGER ZEL.TIV_UPDATE Instead of Update on ZEL.T_IV_V Referencing New as New "
         "Old as Old for Each Row Mode DB2SQL Begin atomic If New.NAME = 'bad' Then SIGNAL "
         "SQLSTATE '-20187' SET MESSAGE_TEXT = 'ZE_NO_STATE_SET.'; ElseIf Old.ZEL_STATE_ID = 0 "
         "Then INSERT INTO zel.t_iv_a VALUES (Old.ID, New.NAME, 7); Else UPDATE zel.t_iv_a SET "
         "name = New.NAME WHERE id = Old.ID; End If; end ",
         "CREATE TRIGGER ZEL.TIV_INSERT Instead of Insert on ZEL.T_IV_V Referencing New as New "
         "for Each Row Mode DB2SQL Begin atomic Values (case when New.NAME is null Then 0 Else "
         "RAISE_ERROR('-20045', 'Attempted insert of non-null value') END); INSERT INTO "
         "zel.t_iv_a VALUES (New.ID, 'made', 8); end "});
    // Renders zel.t_iv_a as id:name:state, joined by commas in order of state, so that one string
    // comparison checks the number of rows and their content.
    const auto adds = [&] {
        Stmt s(a_.dbc);
        EXPECT_EQ(s.direct("SELECT id || ':' || name || ':' || zel_state_id FROM zel.t_iv_a "
                           "ORDER BY zel_state_id"),
                  SQL_SUCCESS)
            << s.diag().message;
        std::string out;
        SQLCHAR buf[64];
        SQLLEN ind = 0;
        while (SQLFetch(s.h) == SQL_SUCCESS) {
            SQLGetData(s.h, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
            out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<char*>(buf));
        }
        return out;
    };
    // The base row gets a new version; that version is then changed in place.
    Stmt first(a_.dbc);
    // The view row has state 0, so the ElseIf branch inserts (1, 'elm', 7). The caller updated one
    // row of the view and must be told 1, although the trigger ran an INSERT.
    ASSERT_EQ(first.direct("UPDATE zel.t_iv_v SET name = 'elm' WHERE id = 1"), SQL_SUCCESS)
        << first.diag().message;
    SQLLEN rows = 0;
    EXPECT_EQ(SQLRowCount(first.h, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 1);
    Stmt second(a_.dbc);
    // The row now has state 7, so the Else branch changes it in place. The result is one row named
    // oak, not a second version beside elm.
    ASSERT_EQ(second.direct("UPDATE zel.t_iv_v SET name = 'oak' WHERE zel_state_id = 7"),
              SQL_SUCCESS)
        << second.diag().message;
    EXPECT_EQ(adds(), "1:oak:7");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT), SQL_SUCCESS);
    // The refusals of the bodies.
    Stmt bad(a_.dbc);
    // The base row still stands in the view with state 0, so the WHERE finds it and the test for
    // 'bad' comes first. The engine's -20187 reaches the caller as Z0187, just as -20045 becomes
    // Z0045 below.
    EXPECT_EQ(bad.direct("UPDATE zel.t_iv_v SET name = 'bad' WHERE zel_state_id = 0"), SQL_ERROR);
    EXPECT_EQ(bad.diag().state, "Z0187");
    EXPECT_NE(bad.diag().message.find("ZE_NO_STATE_SET."), std::string::npos);
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_ROLLBACK), SQL_SUCCESS);
    Stmt shape(a_.dbc);
    EXPECT_EQ(shape.direct("INSERT INTO zel.t_iv_v VALUES (2, 'x', 0)"), SQL_ERROR);
    EXPECT_EQ(shape.diag().state, "Z0045");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_ROLLBACK), SQL_SUCCESS);
    Stmt none(a_.dbc);
    // A missing name is NULL, so the CASE yields 0 and the body goes on to its INSERT. The stored
    // name 'made' and state 8 come from the trigger, not from the caller.
    EXPECT_EQ(none.direct("INSERT INTO zel.t_iv_v (id) VALUES (3)"), SQL_SUCCESS)
        << none.diag().message;
    EXPECT_EQ(adds(), "1:oak:7,3:made:8");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_COMMIT), SQL_SUCCESS);
    // The table goes with its view; the triggers drop all the same, once.
    run({"DROP TABLE zel.t_iv", "DROP TRIGGER ZEL.TIV_UPDATE", "DROP TRIGGER ZEL.TIV_INSERT"});
    Stmt again(a_.dbc);
    // The first drop used up whatever remained of the trigger, so a second one must report an
    // undefined object.
    EXPECT_EQ(again.direct("DROP TRIGGER ZEL.TIV_UPDATE"), SQL_ERROR);
    EXPECT_EQ(again.diag().state, "42704");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, a_.dbc, SQL_ROLLBACK), SQL_SUCCESS);
}

TEST_F(Db2CliTest, PositionedUpdateChangesTheCursorsRow) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.pos (id INTEGER, name VARCHAR(8))",
         "INSERT INTO zel.pos VALUES (1, 'a'), (2, 'b'), (3, 'c')"});
    Stmt cur(a_.dbc);
    // The condition skips row 1, so the cursor's first row is not the table's first row, and an
    // update that hit the wrong row would be noticed.
    ASSERT_EQ(cur.prepare("SELECT id FROM zel.pos WHERE id >= 2 ORDER BY id FOR UPDATE OF name"),
              SQL_SUCCESS)
        << cur.diag().message;
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(cur.h, &columns), SQL_SUCCESS);
    // The translation adds the row's ctid as a last column for positioned updates. The caller must
    // not see it, so only id is counted.
    EXPECT_EQ(columns, 1);
    SQLINTEGER id = 0;
    SQLLEN ind = 0;
    ASSERT_EQ(SQLBindCol(cur.h, 1, SQL_C_SLONG, &id, 0, &ind), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(cur.h), SQL_SUCCESS) << cur.diag().message;
    SQLWCHAR name[20];
    SQLSMALLINT nameLen = 0;
    // The name is assigned by the driver, since the test sets none. It is put into the text of the
    // positioned statements.
    ASSERT_EQ(SQLGetCursorNameW(cur.h, name, 20, &nameLen), SQL_SUCCESS);
    std::string cursor(name, name + nameLen);
    Stmt upd(a_.dbc);
    // Before the first fetch the cursor stands on no row.
    EXPECT_EQ(upd.direct("UPDATE zel.pos SET name = 'z' WHERE CURRENT OF " + cursor), SQL_ERROR);
    EXPECT_EQ(upd.diag().state, "24504");
    ASSERT_EQ(SQLFetch(cur.h), SQL_SUCCESS);
    ASSERT_EQ(id, 2);
    // The caller binds one marker. The row's ctid is a second parameter that the driver supplies
    // from the cursor's current row.
    ASSERT_EQ(upd.prepare("UPDATE zel.pos SET name = ? WHERE CURRENT OF " + cursor), SQL_SUCCESS)
        << upd.diag().message;
    SQLWCHAR value[] = u"new";
    SQLLEN valueInd = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(upd.h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 8, 0, value,
                               sizeof value, &valueInd),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(upd.h), SQL_SUCCESS) << upd.diag().message;
    // The first count shows that row 2 was changed, the second that no other row was.
    EXPECT_EQ(count(a_.dbc, "SELECT COUNT(*) FROM zel.pos WHERE name = 'new' AND id = 2"), 1);
    EXPECT_EQ(count(a_.dbc, "SELECT COUNT(*) FROM zel.pos WHERE name = 'new'"), 1);
    Stmt unknown(a_.dbc);
    EXPECT_EQ(unknown.direct("DELETE FROM zel.pos WHERE CURRENT OF NO_SUCH_CURSOR"), SQL_ERROR);
    // A name that belongs to no cursor gives 34000, unlike the 24504 of a cursor that exists but
    // stands on no row.
    EXPECT_EQ(unknown.diag().state, "34000");
}

TEST_F(Db2CliTest, AdministrativeCallsStandIn) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.stats (a INTEGER PRIMARY KEY)"});
    sqlca ca;
    // The database's code page is UTF-8.
    int16_t codePage = 0;
    char codeSet[20] = {0};
    // One setting is written as a 16-bit number and the other as a string, so the buffers differ
    // in type behind the same char pointer.
    db2CfgParam params[2] = {{SQLF_DBTN_CODEPAGE, reinterpret_cast<char*>(&codePage), 0},
                             {SQLF_DBTN_CODESET, codeSet, 0}};
    db2Cfg cfg = {2, params, db2CfgDatabase | db2CfgDelayed, nullptr};
    EXPECT_EQ(db2CfgGet(db2Version810, &cfg, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    // 1208 is IBM's code page number for UTF-8.
    EXPECT_EQ(codePage, 1208);
    EXPECT_STREQ(codeSet, "UTF-8");
    // Statistics and index rebuilds of a table; a missing table is DB2's -204.
    char table[] = "ZEL.STATS", missing[] = "ZEL.NO_SUCH";
    db2RunstatsData rs = {};
    rs.piTablename = reinterpret_cast<unsigned char*>(table);
    rs.iRunstatsFlags = 13;
    // These calls take no connection handle, so the driver has to find the connection itself. The
    // return value tells only that the call was made, and the outcome is in ca.sqlcode: the
    // missing table below also returns 0 but leaves -204.
    EXPECT_EQ(db2Runstats(db2Version810, &rs, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    db2ReorgData ro = {};
    ro.reorgType = 4;
    ro.pTableName = table;
    EXPECT_EQ(db2Reorg(db2Version810, &ro, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    rs.piTablename = reinterpret_cast<unsigned char*>(missing);
    EXPECT_EQ(db2Runstats(db2Version810, &rs, &ca), 0);
    EXPECT_EQ(ca.sqlcode, -204);
    // The state field has five characters and no terminator, so the length must be given.
    EXPECT_EQ(std::string(ca.sqlstate, 5), "42S02");
    // The failure leaves the connection's transaction usable.
    Stmt s(a_.dbc);
    // Row 7 is pending when the reorganisation fails. The DELETE afterwards must give SQL_SUCCESS
    // and not SQL_NO_DATA, which shows that the row and its transaction survived.
    ASSERT_EQ(s.direct("INSERT INTO zel.stats VALUES (7)"), SQL_SUCCESS);
    ro.pTableName = missing;
    EXPECT_EQ(db2Reorg(db2Version810, &ro, &ca), 0);
    EXPECT_EQ(ca.sqlcode, -204);
    ASSERT_EQ(s.direct("DELETE FROM zel.stats WHERE a = 7"), SQL_SUCCESS);
    // The SQLCA of a failed statement and its message text.
    ASSERT_EQ(s.direct("INSERT INTO zel.stats VALUES (1)"), SQL_SUCCESS);
    ASSERT_EQ(s.direct("INSERT INTO zel.stats VALUES (1)"), SQL_ERROR);
    // Must come before any other call on s, because it reports that handle's last failure.
    ASSERT_EQ(SQLGetSQLCA(a_.env, a_.dbc, s.h, &ca), SQL_SUCCESS);
    EXPECT_EQ(ca.sqlcode, -803);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "23505");
    char text[1024];
    // Lines are to be at most 40 characters wide, and the return value is the length of the text.
    int32_t n = sqlaintp_api(text, sizeof text, 40, "db2sql.mo", &ca);
    ASSERT_GT(n, 0);
    std::string msg(text, n);
    // Searching backwards from position 0 is a test for the prefix. The code -803 becomes
    // SQL0803N.
    EXPECT_EQ(msg.rfind("SQL0803N  ", 0), 0u) << msg;
    EXPECT_NE(msg.find("SQLSTATE=23505"), std::string::npos) << msg;
    size_t start = 0;
    // Measures each line that ends in a newline. The rest after the last newline is checked once
    // the loop is done.
    for (size_t nl; (nl = msg.find('\n', start)) != std::string::npos; start = nl + 1)
        EXPECT_LE(nl - start, 40u) << msg;
    EXPECT_LE(msg.size() - start, 40u) << msg;
    // Package binds have nothing to bind.
    EXPECT_EQ(sqlabndx("zelsrvfn.bnd", nullptr, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
}

TEST_F(Db2CliTest, InjectedFaultsTakeTheNthCall) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.faults (a INTEGER)", "INSERT INTO zel.faults VALUES (1), (2)"});
    Stmt s(a_.dbc);
    ASSERT_EQ(s.prepare("SELECT a FROM zel.faults ORDER BY a"), SQL_SUCCESS);
    // Each kind of call has its own count: the second execution fails although fetches come in
    // between, and the first fetch fails whatever ran before it.
    faults::failNth(faults::Call::Execute, 2, SQL_ERROR, "08S01", -30081, "connection lost");
    faults::failNth(faults::Call::Fetch, 1, SQL_NO_DATA, "", 0);
    EXPECT_EQ(SQLExecute(s.h), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA); // injected: the row is still there
    EXPECT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(s.h), SQL_ERROR);
    EXPECT_EQ(s.diag().state, "08S01");
    EXPECT_EQ(s.diag().native, -30081);
    ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
    // The fault was used up by the second execution, so the third reaches the server again. The
    // cursor is closed first, so that the statement can be executed anew.
    EXPECT_EQ(SQLExecute(s.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
    faults::failNth(faults::Call::Prepare, 1, SQL_ERROR, "42S02", -204);
    // Faults belong to no handle, so one left armed could strike a later test. Clearing removes
    // the prepare fault before it is met.
    faults::clear();
    EXPECT_EQ(s.prepare("SELECT a FROM zel.faults"), SQL_SUCCESS);
}

TEST_F(Db2CliTest, AnswersTheDriverChecksOfTheConnect) {
    DB2_NEED_PG();
    SQLUSMALLINT supported = 0;
    EXPECT_EQ(SQLGetFunctions(a_.dbc, SQL_API_SQLDATASOURCES, &supported), SQL_SUCCESS);
    EXPECT_EQ(supported, SQL_TRUE);
    SQLINTEGER positioned = 0;
    EXPECT_EQ(
        SQLGetInfoW(a_.dbc, SQL_POSITIONED_STATEMENTS, &positioned, sizeof positioned, nullptr),
        SQL_SUCCESS);
    // The two bits are ODBC's positioned update and SELECT FOR UPDATE, and both must be set.
    EXPECT_EQ(positioned & 6, 6);
    SQLWCHAR db[64];
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQLGetInfoW(a_.dbc, SQL_DATABASE_NAME, db, sizeof db, &len), SQL_SUCCESS);
    // DB2 reports the database by its upper-case name.
    std::u16string upper = u16(Db2TestDb::get().database);
    // Raises only ASCII letters and so does not depend on the process's locale.
    for (char16_t& ch : upper)
        if (ch >= u'a' && ch <= u'z')
            ch = static_cast<char16_t>(ch - u'a' + u'A');
    EXPECT_EQ(std::u16string(db), upper);
    // DB2's type names, with the literal prefix and suffix of VARCHAR.
    struct Type {
        SQLSMALLINT type;
        const char* name;
        const char* prefix;
    } const types[] = {{SQL_VARCHAR, "VARCHAR", "'"},
                       {SQL_BLOB, "BLOB", "BLOB('"},
                       {SQL_INTEGER, "INTEGER", ""},
                       {SQL_DOUBLE, "DOUBLE", ""}};
    for (const Type& t : types) {
        Stmt s(a_.dbc);
        ASSERT_EQ(SQLGetTypeInfoW(s.h, t.type), SQL_SUCCESS) << s.diag().message;
        char name[129] = "";
        SQLWCHAR prefix[8] = {0};
        SQLLEN nameInd = 0, prefixInd = 0;
        SQLBindCol(s.h, 1, SQL_C_CHAR, name, sizeof name, &nameInd);
        SQLBindCol(s.h, 4, SQL_C_WCHAR, prefix, sizeof prefix, &prefixInd);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << t.name;
        EXPECT_STREQ(name, t.name);
        // A type without a literal prefix may report NULL or an empty string, and both are
        // accepted as none.
        EXPECT_EQ(prefixInd == SQL_NULL_DATA ? std::u16string() : std::u16string(prefix),
                  u16(t.prefix))
            << t.name;
    }
}

TEST_F(Db2CliTest, TimestampsFetchIntoDateAndTimeBuffers) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.times (ts TIMESTAMP)"});
    // Written through a timestamp parameter, read back through each of the buffer kinds.
    SQL_TIMESTAMP_STRUCT in = {2026, 12, 20, 7, 55, 30, 0};
    SQLLEN inInd = 0;
    Stmt ins(a_.dbc);
    ASSERT_EQ(ins.prepare("INSERT INTO zel.times VALUES (?)"), SQL_SUCCESS);
    // 26 is the length of a timestamp written out with six fractional digits.
    ASSERT_EQ(SQLBindParameter(ins.h, 1, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26,
                               0, &in, sizeof in, &inInd),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(ins.h), SQL_SUCCESS) << ins.diag().message;
    // The ODBC 2 and ODBC 3 codes for the same struct must both be accepted. The inserted row is
    // not committed, but these reads share its connection and see it.
    for (SQLSMALLINT cType : {SQL_C_TIMESTAMP, SQL_C_TYPE_TIMESTAMP}) {
        Stmt s(a_.dbc);
        SQL_TIMESTAMP_STRUCT out = {};
        SQLLEN ind = 0;
        ASSERT_EQ(s.prepare("SELECT ts FROM zel.times"), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(s.h, 1, cType, &out, sizeof out, &ind), SQL_SUCCESS) << cType;
        ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << cType << ": " << s.diag().message;
        EXPECT_EQ(out.year, 2026);
        EXPECT_EQ(out.day, 20);
        EXPECT_EQ(out.minute, 55);
        EXPECT_EQ(out.second, 30);
    }
    Stmt d(a_.dbc);
    SQL_DATE_STRUCT date = {};
    SQLLEN dInd = 0;
    // The cast leaves a plain date, which is read into the three-field date struct.
    ASSERT_EQ(d.prepare("SELECT CAST(ts AS DATE) FROM zel.times"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(d.h, 1, SQL_C_DATE, &date, sizeof date, &dInd), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(d.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(d.h), SQL_SUCCESS) << d.diag().message;
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 12);
    // The server's clock through the one-row table.
    Stmt now(a_.dbc);
    SQL_TIMESTAMP_STRUCT ts = {};
    SQLLEN tsInd = 0;
    ASSERT_EQ(now.prepare("SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1"), SQL_SUCCESS);
    // 16 is the size of the timestamp struct: six 16-bit fields and a 32-bit fraction.
    ASSERT_EQ(SQLBindCol(now.h, 1, SQL_C_TIMESTAMP, &ts, 16, &tsInd), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(now.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(now.h), SQL_SUCCESS) << now.diag().message;
    EXPECT_GE(ts.year, 2024);
}

TEST_F(Db2CliTest, DescribesRealWithItsPrecisionInBits) {
    DB2_NEED_PG();
    Stmt s(a_.dbc);
    ASSERT_EQ(s.prepare("SELECT CAST(1.5 AS REAL), CAST(2.5 AS DOUBLE) FROM SYSIBM.SYSDUMMY1"),
              SQL_SUCCESS)
        << s.diag().message;
    SQLWCHAR name[64];
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeColW(s.h, 1, name, 64, &nameLen, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(type, SQL_REAL);
    // The size is the 24 bits of a single-precision significand, not a number of decimal digits.
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(digits, 0);
}

// A character value fetched into a numeric buffer reads as a number only
// when its text is one: the row of a text that is none fails with 22005,
// as DB2 answers, and a numeric text or a NULL reads as it is.
TEST_F(Db2CliTest, ATextFetchedIntoANumberMustBeOne) {
    DB2_NEED_PG();
    run({"CREATE TABLE zel.numtext (id INTEGER, t VARCHAR(20))",
         "INSERT INTO zel.numtext VALUES (1, ' 12.5 '), (2, NULL), (3, 'abc')"});
    // Blanks around a number are allowed, so ' 12.5 ' gives 12.5 and the indicator 8, the size of
    // a double. For NULL only the indicator is set, and value keeps its initial 0. For 'abc' the
    // fetch itself fails.
    const struct {
        int id;
        SQLRETURN rc;
        const char* state;
        double value;
        SQLLEN ind;
    } cases[] = {{1, SQL_SUCCESS, "", 12.5, 8},
                 {2, SQL_SUCCESS, "", 0, SQL_NULL_DATA},
                 {3, SQL_ERROR, "22005", 0, 0}};
    for (const auto& k : cases) {
        Stmt s(a_.dbc);
        ASSERT_EQ(s.prepare("SELECT t FROM zel.numtext WHERE id = " + std::to_string(k.id)),
                  SQL_SUCCESS)
            << s.diag().message;
        double value = 0;
        SQLLEN ind = 0;
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_DOUBLE, &value, 0, &ind), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << s.diag().message;
        EXPECT_EQ(SQLFetch(s.h), k.rc) << k.id;
        if (k.rc == SQL_ERROR) {
            EXPECT_EQ(s.diag().state, k.state) << k.id;
            // After a failed fetch the buffer and the indicator have no defined content, so they
            // are not compared.
            continue;
        }
        EXPECT_EQ(ind, k.ind) << k.id;
        EXPECT_EQ(value, k.value) << k.id;
    }
    // The minimum of a text column bound as a number, as a statistics
    // request asks for it.
    Stmt m(a_.dbc);
    // The minimum is taken over text and converted only when fetched. The aggregate skips the
    // NULL, and 'abc' is never converted because it is not the result.
    ASSERT_EQ(m.prepare("SELECT min(t) FROM zel.numtext"), SQL_SUCCESS) << m.diag().message;
    double value = 0;
    SQLLEN ind = 0;
    ASSERT_EQ(SQLBindCol(m.h, 1, SQL_C_DOUBLE, &value, 0, &ind), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(m.h), SQL_SUCCESS) << m.diag().message;
    EXPECT_EQ(SQLFetch(m.h), SQL_SUCCESS); // " 12.5 " sorts first
    run({"DROP TABLE zel.numtext"});
}

} // namespace
