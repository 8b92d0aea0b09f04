#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "ZelTestDir.h"
#include "ZelTestListener.h"
#include "zelconfig.h"
#include "zelconninfo.h"
#include "zelcreate.h"

namespace {

std::u16string zciWide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A connection through the listener to the test server posing as the server
// the database name picks ("oracle", "sqlserver", "old" or any other).
struct ZciConnection {
    zeltest::Listener listener;
    ZE_CONNECTION c = nullptr;
    explicit ZciConnection(const char16_t* database) {
        ZE_ERRORW err;
        std::u16string inst = zciWide("port:" + listener.port());
        int rc = ZE_connection_createW(u"localhost", inst.c_str(), database, u"scott", u"tiger",
                                       &err, &c);
        EXPECT_EQ(rc, 0) << err.zel_error;
    }
    ~ZciConnection() {
        if (c != nullptr)
            ZE_connection_free(c);
    }
};

} // namespace

TEST(ZelConnInfo, LocalizedErrorTexts) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    WCHAR text[ZE_ERR_MSG1_LEN];
    ZES_unsetenv("ZEL_LANG");
    // Without ZEL_LANG: the fixed text, even for a bad handle.
    EXPECT_EQ(ZE_connection_get_error_stringW(nullptr, -22, text), 0);
    EXPECT_EQ(std::u16string(text), u"Shape or row not found");
    char narrow[ZE_ERR_MSG1_LEN];
    EXPECT_EQ(ZE_connection_get_error_string(nullptr, -4, narrow), 0);
    EXPECT_STREQ(narrow, "Stream finished");
    ZES_setenv("ZEL_LANG", "de");
    EXPECT_EQ(ZE_connection_get_error_string(nullptr, -4, narrow), ZE_INVALID_CONNECTION);
    EXPECT_EQ(ZE_connection_get_error_stringW(k.c, -22, text), 0);
    EXPECT_EQ(std::u16string(text), u"Zeile nicht gefunden");
    EXPECT_EQ(ZE_connection_get_error_string(k.c, -22, narrow), 0);
    EXPECT_STREQ(narrow, "Zeile nicht gefunden");
    // No localized text: the fixed one with the warning code.
    EXPECT_EQ(ZE_connection_get_error_stringW(k.c, -4, text), ZE_NO_LOCALIZED_MESSAGES);
    EXPECT_EQ(std::u16string(text), u"Stream finished");
    EXPECT_EQ(ZE_connection_get_error_stringW(k.c, -452, text), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_get_error_stringW(k.c, -1020, text), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_get_error_stringW(k.c, -4, nullptr), ZE_INVALID_POINTER);
    ZES_unsetenv("ZEL_LANG");
}

// The public entries made from the connection entry lists answer as their
// implementations do: on a live connection and on bad arguments.
TEST(ZelConnInfo, PublicEntriesPassToTheirImplementations) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    ZES_unsetenv("ZEL_LANG");
    WCHAR text[ZE_ERR_MSG1_LEN];
    ZE_ERRORW err;
    ZE_CONNECTION none = nullptr;
    struct Case {
        const char* entry;
        std::function<int()> call;
        int rc;
    } cases[] = {
        {"ZE_connection_set_concurrency", [&] { return ZE_connection_set_concurrency(k.c, 7); },
         ZE_INVALID_PARAM_VALUE},
        {"ZE_connection_set_concurrency",
         [&] { return ZE_connection_set_concurrency(k.c, ZE_UNPROTECTED_POLICY); }, 0},
        {"ZE_connection_set_concurrency", [&] { return ZE_connection_set_concurrency(nullptr, 0); },
         ZE_INVALID_CONNECTION},
        {"ZE_connection_get_error_stringW",
         [&] { return ZE_connection_get_error_stringW(k.c, -22, text); }, 0},
        {"ZE_connection_get_error_stringW",
         [&] { return ZE_connection_get_error_stringW(k.c, -22, nullptr); }, ZE_INVALID_POINTER},
        {"ZE_connection_get_ext_errorW", [&] { return ZE_connection_get_ext_errorW(k.c, &err); },
         0},
        {"ZE_connection_get_ext_errorW", [&] { return ZE_connection_get_ext_errorW(k.c, nullptr); },
         ZE_INVALID_POINTER},
        {"ZE_stream_get_ext_errorW", [&] { return ZE_stream_get_ext_errorW(nullptr, &err); },
         ZE_INVALID_POINTER},
        {"ZE_connection_createW",
         [&] {
             return ZE_connection_createW(u"localhost", u"port:1", u"oracle", u"scott", u"tiger",
                                          nullptr, &none);
         },
         ZE_INVALID_POINTER},
        {"ZE_connection_createW",
         [&] {
             return ZE_connection_createW(u"localhost", u"port:1", u"oracle", u"scott", u"tiger",
                                          &err, nullptr);
         },
         ZE_INVALID_POINTER},
        {"ZE_connection_free", [&] { return ZE_connection_free(nullptr); }, ZE_INVALID_CONNECTION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.rc) << c.entry;
    EXPECT_EQ(std::u16string(text), u"Shape or row not found");
    EXPECT_EQ(none, nullptr);
}

TEST(ZelConnInfo, ExtendedErrors) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    ZE_ERRORW err;
    // After a successful call everything is zero.
    ZES_clear_connection_error(k.c);
    ASSERT_EQ(ZE_connection_get_ext_errorW(k.c, &err), 0);
    EXPECT_EQ(err.zel_error, 0);
    EXPECT_EQ(err.err_msg1[0], 0);
    // A failed call: the server tells its own error.
    ASSERT_EQ(ZES_connection_ok(k.c), 0);
    ZES_connection_return(k.c, -51, 1);
    ASSERT_EQ(ZE_connection_get_ext_errorW(k.c, &err), 0);
    EXPECT_EQ(err.zel_error, -51);
    EXPECT_EQ(err.ext_error, 942);
    EXPECT_EQ(std::u16string(err.err_msg1), u"ORA-00942: from the server");
    ZE_ERROR narrow;
    ASSERT_EQ(ZE_connection_get_ext_error(k.c, &narrow), 0);
    EXPECT_EQ(narrow.ext_error, 942);
    EXPECT_STREQ(narrow.err_msg2, "second text");
    EXPECT_EQ(ZE_connection_get_ext_error(k.c, nullptr), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_connection_get_ext_errorW(k.c, nullptr), ZE_INVALID_POINTER);
}

TEST(ZelConnInfo, ServerFacts) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    ZE_RELEASEW rel;
    ASSERT_EQ(ZE_connection_get_releaseW(k.c, &rel), 0);
    EXPECT_EQ(rel.release, 92011);
    ZE_RELEASE nrel;
    ASSERT_EQ(ZE_connection_get_release(k.c, &nrel), 0);
    EXPECT_STREQ(nrel.desc, "ORACLE 9.2 test server");
    LONG kind = 0;
    ASSERT_EQ(ZES_get_dbms_id(k.c, &kind), 0);
    EXPECT_EQ(kind, 1);
    int t = ZE_connection_get_server_time(k.c);
    EXPECT_NEAR(t, static_cast<int>(time(nullptr)), 60);
    struct tm when;
    ASSERT_EQ(ZE_connection_get_database_time(k.c, &when), 0);
    struct tm expect;
    time_t billion = 1000000000;
    localtime_r(&billion, &expect);
    EXPECT_EQ(when.tm_year, expect.tm_year);
    EXPECT_EQ(when.tm_min, expect.tm_min);
    LONG id = 0, props = 0;
    ASSERT_EQ(ZE_connection_get_dbms_info(k.c, &id, &props), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(props, 7);
    WCHAR name[ZE_INSTANCE_LEN + 1];
    ASSERT_EQ(ZE_connection_get_sql_infoW(k.c, 0, name), 0);
    EXPECT_EQ(std::u16string(name), u"UPPER");
    EXPECT_EQ(ZE_connection_get_sql_infoW(k.c, 1, name), -1008);
    EXPECT_EQ(ZE_connection_get_sql_infoW(k.c, 3, name), -1009);
    char narrow[ZE_INSTANCE_LEN + 1];
    ASSERT_EQ(ZE_connection_get_sql_info(k.c, 2, narrow), 0);
    EXPECT_STREQ(narrow, "LOWER");
    LONG count = 0;
    WCHAR** words = nullptr;
    ASSERT_EQ(ZE_connection_get_keyword_infoW(k.c, &count, &words), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::u16string(words[1]), u"TABLE");
    ZE_connection_free_keyword_infoW(count, words);
    CHAR** nwords = nullptr;
    ASSERT_EQ(ZE_connection_get_keyword_info(k.c, &count, &nwords), 0);
    EXPECT_STREQ(nwords[0], "SELECT");
    ZE_connection_free_keyword_info(count, nwords);
    ASSERT_EQ(ZE_connection_get_server_nameW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"localhost");
    ASSERT_EQ(ZE_connection_get_instance_name(k.c, narrow), 0);
    EXPECT_EQ(std::string(narrow), "port:" + k.listener.port());
    ASSERT_EQ(ZE_connection_get_user_nameW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"DBUSER"); // asked of an Oracle server
    ASSERT_EQ(ZE_connection_get_schema_nameW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"zel");
    ASSERT_EQ(ZE_connection_get_zeldba_name(k.c, narrow), 0);
    EXPECT_STREQ(narrow, "scott");
    BOOL admin = 0;
    ASSERT_EQ(ZE_connection_is_admin(k.c, &admin), 0);
    EXPECT_EQ(admin, 1);
    EXPECT_EQ(k.c->administrator, 1);
}

TEST(ZelConnInfo, SettingsAndTransactions) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    LONG ids[2] = {1001, 1001};
    EXPECT_EQ(ZE_connection_set_application_ids(k.c, ids, 2), 0);
    ids[1] = 7;
    EXPECT_EQ(ZE_connection_set_application_ids(k.c, ids, 2), -501);
    EXPECT_EQ(ZE_connection_set_application_ids(k.c, nullptr, 1), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_connection_set_application_ids(k.c, ids, -1), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_set_propertyW(k.c, u"ZE_UNICODE_STRING_TYPE_ONLY", u"true"), 0);
    EXPECT_EQ(k.c->unicode_only, 1);
    EXPECT_EQ(ZE_connection_set_property(k.c, "ZE_UNICODE_STRING_TYPE_ONLY", "FALSE"), 0);
    EXPECT_EQ(k.c->unicode_only, 0);
    EXPECT_EQ(ZE_connection_set_propertyW(k.c, u"ZE_GENERIC_DDL_STRING_TYPE", u"maybe"),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_set_propertyW(k.c, u"ZE_UNICODE_STRING_TYPE_ONLY", u"1"),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_set_propertyW(k.c, u"OTHER", u"TRUE"), ZE_INVALID_CONNECTION_PROPERTY);
    EXPECT_EQ(ZE_connection_set_property(k.c, "OTHER", "TRUE"), ZE_INVALID_CONNECTION_PROPERTY);
    WCHAR kw[ZE_NAME_LEN], param[ZE_NAME_LEN], config[ZE_DBTUNE_CONFIG_STR_LEN];
    EXPECT_EQ(ZE_connection_import_dbtuneW(k.c, u"/tmp/dbtune.zel", kw, param, config), -429);
    EXPECT_EQ(std::u16string(param), u"B_STORAGE");
    char nk[ZE_NAME_LEN], np[ZE_NAME_LEN], nc[ZE_DBTUNE_CONFIG_STR_LEN];
    EXPECT_EQ(ZE_connection_import_dbtune(k.c, "/tmp/dbtune.zel", nk, np, nc), -429);
    EXPECT_STREQ(nc, "PCTFREE x");
    std::u16string long_name(512, u'f');
    EXPECT_EQ(ZE_connection_export_dbtuneW(k.c, long_name.c_str()), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_export_dbtune(k.c, "/tmp/out.zel"), 0);
    EXPECT_EQ(ZE_connection_update_table_statsW(k.c, nullptr), 0);
    EXPECT_EQ(ZE_connection_update_table_stats(k.c, "ALL"), 0);
    EXPECT_EQ(ZE_connection_disable_tlm_check(k.c), 0);
    EXPECT_EQ(ZE_connection_enable_tlm_check(k.c), 0);
    EXPECT_EQ(ZE_connection_start_transaction(k.c), 0);
    EXPECT_EQ(ZE_connection_commit_transaction(k.c), 0);
    EXPECT_EQ(ZE_connection_rollback_transaction(k.c), 0);
    EXPECT_EQ(ZE_connection_set_transaction_autocommit(k.c, -1), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_set_transaction_autocommit(k.c, 100), 0);
    LONG interval = 0;
    EXPECT_EQ(ZE_connection_get_transaction_autocommit(k.c, &interval), 0);
    EXPECT_EQ(interval, 500);
    EXPECT_EQ(ZES_convert_binary_layer(k.c, u"T", u"SHAPE", 3), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_convert_binary_layer(k.c, u"T", u"SHAPE", 1), 0);
    EXPECT_EQ(ZES_convert_binary_table(k.c, nullptr, 1), ZE_INVALID_POINTER);
    EXPECT_EQ(ZES_convert_binary_table(k.c, u"T", 2), 0);
    // The server test: a recent command answers without asking.
    EXPECT_EQ(ZE_connection_test_server(k.c, 3600), 0);
    k.c->last_command_time = 0;
    EXPECT_EQ(ZE_connection_test_server(k.c, 3600), 0);
    EXPECT_GT(k.c->last_command_time, 0);
    k.c->network_failure = 1;
    EXPECT_EQ(ZE_connection_test_server(k.c, 3600), ZE_NET_FAILURE);
    k.c->network_failure = 0;
}

TEST(ZelConnInfo, Databases) {
    ZciConnection k(u"sqlserver");
    ASSERT_NE(k.c, nullptr);
    LONG kind = 0;
    ZES_get_dbms_id(k.c, &kind);
    EXPECT_EQ(kind, 5);
    WCHAR name[ZE_NAME_LEN];
    ASSERT_EQ(ZE_connection_get_admin_databaseW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"zeladmin");
    ASSERT_EQ(ZE_connection_get_databaseW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"userdb");
    ASSERT_EQ(ZE_connection_get_default_databaseW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"model");
    LONG count = 0;
    WCHAR** list = nullptr;
    ASSERT_EQ(ZE_database_listW(k.c, &count, &list), 0);
    // SQL Server: the second to last entry gives way to the last.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::u16string(list[0]), u"userdb");
    EXPECT_EQ(std::u16string(list[1]), u"zeladmin");
    free(list);
    CHAR** nlist = nullptr;
    ASSERT_EQ(ZE_database_list(k.c, &count, &nlist), 0);
    EXPECT_STREQ(nlist[1], "zeladmin");
    free(nlist);
    ASSERT_EQ(ZE_database_useW(k.c, u"other"), 0);
    EXPECT_EQ(k.c->current_database[0], 0);
    EXPECT_EQ(ZE_database_use(k.c, nullptr), ZE_INVALID_POINTER);
    // The schema name of an SQL Server comes from the server.
    ASSERT_EQ(ZE_connection_get_schema_nameW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"scott");

    ZciConnection o(u"oracle");
    ASSERT_NE(o.c, nullptr);
    ASSERT_EQ(ZE_connection_get_databaseW(o.c, name), 0);
    EXPECT_EQ(name[0], 0); // Oracle has no databases
}

// The server's dispatch table has a row for every command of the list: one
// it has no handler for is answered "not supported", and the conversation
// goes on.
TEST(ZelConnInfo, CommandsWithoutAHandlerAreNotSupported) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    for (LONG op : {ZEL_CMD_LayerCreate, ZEL_CMD_Unused279, ZEL_CMD_VersionCreateInTrans}) {
        SCOPED_TRACE(op);
        ASSERT_EQ(ZES_srvr_command(k.c->channel, op), 0);
        ASSERT_EQ(CH_flush(k.c->channel), 0);
        LONG answer = 0;
        ASSERT_EQ(CH_read_long(k.c->channel, &answer), 0);
        EXPECT_EQ(answer, ZE_IOMGR_NOT_AVAILABLE);
    }
    EXPECT_NEAR(ZE_connection_get_server_time(k.c), static_cast<int>(time(nullptr)), 60);
}

TEST(ZelConnInfo, OlderServersGetNothingSent) {
    ZciConnection k(u"old");
    ASSERT_NE(k.c, nullptr);
    EXPECT_EQ(k.c->server_release.release, 80000);
    struct tm when;
    EXPECT_EQ(ZE_connection_get_database_time(k.c, &when), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_connection_set_propertyW(k.c, u"ZE_UNICODE_STRING_TYPE_ONLY", u"TRUE"),
              ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_connection_disable_tlm_check(k.c), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_connection_test_server(k.c, 0), ZE_IOMGR_NOT_AVAILABLE);
    LONG ids[1] = {1001};
    EXPECT_EQ(ZE_connection_set_application_ids(k.c, ids, 1), ZE_IOMGR_NOT_AVAILABLE);
    WCHAR name[ZE_NAME_LEN];
    ASSERT_EQ(ZE_connection_get_zeldba_nameW(k.c, name), 0);
    EXPECT_EQ(std::u16string(name), u"ZEL");
    BOOL admin = 1;
    ASSERT_EQ(ZE_connection_is_admin(k.c, &admin), 0);
    EXPECT_EQ(admin, 0);
    // The channel is still in step after all of these.
    EXPECT_NEAR(ZE_connection_get_server_time(k.c), static_cast<int>(time(nullptr)), 60);
}

TEST(ZelConnInfo, QualifiedTableNames) {
    ZciConnection k(u"oracle");
    ASSERT_NE(k.c, nullptr);
    WCHAR db[ZE_NAME_LEN], owner[160], table[160];
    ASSERT_EQ(ZES_parse_table_name(k.c, u"sales:scott.orders", db, owner, table), 0);
    EXPECT_EQ(std::u16string(db), u"sales");
    EXPECT_EQ(std::u16string(owner), u"scott");
    EXPECT_EQ(std::u16string(table), u"orders");
    ASSERT_EQ(ZES_parse_table_name(k.c, u"\"a.b\".orders", db, owner, table), 0);
    EXPECT_EQ(std::u16string(owner), u"\"a.b\"");
    ASSERT_EQ(ZES_parse_table_name(k.c, u"orders", db, owner, table), 0);
    EXPECT_EQ(std::u16string(table), u"orders");
    EXPECT_EQ(owner[0], 0);
    std::u16string longer(227, u'x');
    EXPECT_EQ(ZES_parse_table_name(k.c, longer.c_str(), db, owner, table), ZE_INVALID_PARAM_VALUE);
    std::u16string long_db = std::u16string(40, u'd') + u":o.t";
    EXPECT_EQ(ZES_parse_table_name(k.c, long_db.c_str(), db, owner, table), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(ZES_parse_table_name(k.c, u"x", nullptr, owner, table), ZE_INVALID_POINTER);
}

TEST(ZelConnInfo, DbmsKinds) {
    struct Case {
        const char* desc;
        LONG kind;
    } cases[] = {
        {"Oracle 10g", 1},           {"Informix/UDO", 7}, {"informix", 2}, {"Sybase", 3},
        {"Microsoft SQL Server", 5}, {"SQLSERVER", 5},    {"Ingres", -1},  {"DB2/NT Extended", 8},
        {"DB2 extended edition", 8}, {"DB2", 4},          {"VelInfo", 6},  {"other", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZES_dbms_id_of(c.desc), c.kind) << c.desc;
}
