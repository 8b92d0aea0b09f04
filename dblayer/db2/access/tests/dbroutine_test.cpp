// The status pair of the engine's stored procedures: msgCode as a
// procedure of the test database returns it, through the layer's calls.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbroutine.h"

using namespace db2cli;
using db2test::Db2Conn;
using db2test::narrow;

TEST(Db2Routines, StatusCodesOfTheConvention) {
    // A null indicator means success whatever the number says, so 12345 gives 0. Otherwise codes
    // from -20998 to -20001 become engine codes by adding 20000: -20049 gives -49. Both ends just
    // outside that range, -20000 and -20999, and every other nonzero value here give -51, even a
    // positive 100 or an engine code such as -51 itself.
    const struct {
        int32_t msg_code;
        int is_null;
        int code;
    } cases[] = {{0, 0, 0},        {12345, 1, 0},    {-20001, 0, -1},  {-20998, 0, -998},
                 {-20049, 0, -49}, {-20000, 0, -51}, {-20999, 0, -51}, {-1, 0, -51},
                 {100, 0, -51},    {-51, 0, -51},    {20001, 0, -51}};
    for (const auto& c : cases)
        EXPECT_EQ(db_sp_status_code(c.msg_code, c.is_null), c.code) << c.msg_code;
}

TEST(Db2Routines, MsgCodeOfAProcedureBecomesTheEngineCode) {
    DB2_NEED_PG();
    db2test::Db2TestDb& db = db2test::Db2TestDb::get();
    // The procedure returns the wanted number, or null on request, and always puts the number in
    // its text, so the test can tell which call an answer belongs to.
    ASSERT_TRUE(db.exec(
        "CREATE OR REPLACE PROCEDURE zel.zel_test_status (wanted integer, give_null integer, "
        "INOUT msgcode integer, INOUT reserved varchar) LANGUAGE plpgsql AS $$ BEGIN "
        "msgcode := CASE WHEN give_null = 1 THEN NULL ELSE wanted END; "
        "reserved := 'status ' || wanted; END $$; "
        "GRANT EXECUTE ON PROCEDURE zel.zel_test_status TO zel"));
    Db2Conn conn;
    ASSERT_EQ(conn.connect().status, 0) << conn.text();

    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    // The statement is prepared once and executed for each case; only the bound values change.
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"call ZEL.zel_test_status (?,?,?,?)"), 0)
        << narrow(def.message);
    // The binds below hold the addresses of these variables, so they must live as long as the
    // statement is used.
    int32_t wanted = 0, give_null = 0, msg_code = 0;
    SQLLEN msg_ind = 0, text_ind = SQL_NTS;
    WCHAR text[DB_CLI_SP_MSG_BYTES / 2] = {0};

    const struct {
        int32_t msg_code;
        int give_null;
        int code;       // the engine code returned
        int32_t native; // the extended error's native code
    } cases[] = {{0, 0, 0, 0},
                 {-20049, 1, 0, 0},
                 {-20001, 0, -1, -1},
                 {-20998, 0, -998, -998},
                 {-20037, 0, -37, -37},
                 {-20000, 0, -51, -20000},
                 {-20999, 0, -51, -20999},
                 {-1, 0, -51, -1},
                 {100, 0, -51, 100}};
    for (const auto& c : cases) {
        wanted = c.msg_code;
        give_null = c.give_null;
        // A stale 777 would map to -51, so a call that failed to return its output would show up
        // in the success cases.
        msg_code = 777;
        // The bind calls take no position and count up in call order, so each round has to start
        // from an empty list.
        db_cli_reset_bind_params(&def);
        ASSERT_EQ(db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &wanted, 0, nullptr), 0);
        ASSERT_EQ(db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &give_null, 0, nullptr), 0);
        ASSERT_EQ(
            db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind),
            0);
        ASSERT_EQ(
            db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 511, text, 512, &text_ind),
            0);
        ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0) << narrow(def.message);
        // An error left by the previous case would otherwise make a later success look like a
        // failure.
        DB_instance_clear_xerr(conn.get());
        const std::string status = "status " + std::to_string(c.msg_code);
        EXPECT_EQ(narrow(text), status);
        EXPECT_EQ(db_sp_call_status(conn.get(), &def, msg_code, msg_ind, text, u"zel_test_status"),
                  c.code)
            << c.msg_code;
        if (c.code == 0) {
            EXPECT_EQ(conn->xerr.zel_error, 0) << c.msg_code;
            continue;
        }
        EXPECT_EQ(conn->xerr.zel_error, c.code) << c.msg_code;
        // For a code within the range the native code is the translated one, such as -37. For
        // others it keeps the procedure's own number, so -20000 is not lost behind the general
        // -51.
        EXPECT_EQ(conn->xerr.ext_error, c.native) << c.msg_code;
        EXPECT_EQ(narrow(conn->xerr.err_msg1), status) << c.msg_code;
    }
    db_cli_free(&def);
    const std::string log = conn.text();
    EXPECT_NE(log.find("Error executing stored procedure: zel_test_status"), std::string::npos)
        << log;
    // The log shows the translated code, -998, not the -20998 that the procedure returned.
    EXPECT_NE(log.find("msg_code: -998"), std::string::npos) << log;
    db_disconnect(conn.get());
    EXPECT_TRUE(db.exec("DROP PROCEDURE zel.zel_test_status"));
}
