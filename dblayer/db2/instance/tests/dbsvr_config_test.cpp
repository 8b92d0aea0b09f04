// The server configuration of a DB2 instance: SERVER_CONFIG read over the
// defaults, a record written back and read again, the upgrade repair.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbsvr_config.h"
#include "dbsystab.h"
#include "zelschema.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;

namespace {

// IF EXISTS lets the drop succeed in a database that has no server_config, so SetUp can run it
// unconditionally and start from a known state whatever an interrupted run left behind.
const char* kDropSvrConfig = "DROP TABLE IF EXISTS zel.server_config";

// Two sessions are at work: the calls under test go through conn, while rows are planted and
// checked through Db2TestDb. What conn writes is therefore visible to the checks only after
// db_transaction_commit, and locks it still holds can block a DROP sent from the other side.
struct SvrConfig : ::testing::Test {
    Db2Conn conn;
    // The parentheses value-initialise the record, which zeroes a plain struct.
    // WrittenRecordReadsBack compares two such records byte by byte, so stray heap contents in an
    // unset field or in padding would make equal configurations look different.
    std::unique_ptr<_ZE_ServerInfoRecord> record{new _ZE_ServerInfoRecord()};

    // Set only when SetUp itself made LAYERS, so that TearDown never drops a table that was there
    // before.
    bool made_layers = false;

    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_TRUE(Db2TestDb::get().exec(kDropSvrConfig));
        // The layer count reads LAYERS: made here when the database lacks it.
        if (Db2TestDb::get().value("SELECT to_regclass('zel.layers') IS NULL") == "t") {
            // Only the number of rows matters to cacheFor, so one column is enough. A table made
            // here is empty, which gives an expected cache size of 10.
            ASSERT_TRUE(Db2TestDb::get().exec(
                "CREATE TABLE zel.layers (layer_id integer); ALTER TABLE zel.layers OWNER TO zel"));
            made_layers = true;
        }
        ASSERT_EQ(conn.connect().status, 0) << conn.text();
        // The instance open reads it after the connect.
        ZES_wstrcpy(conn->current_database, conn->database_name);
        ASSERT_EQ(DB_instance_svr_config_tables_create(conn.get(), nullptr), 0) << conn.text();
        unsetenv("ZELTMP");
    }
    void TearDown() override {
        unsetenv("ZELTMP");
        // GoogleTest calls TearDown even when SetUp stopped early, so the database may not be
        // available here.
        if (!Db2TestDb::get().ok)
            return;
        // The program's other tests expect a database without these tables.
        db_transaction_commit(conn.get());
        // Runs after the commit above, because DROP TABLE needs an exclusive lock and would wait
        // for a transaction still open on conn.
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.server_config");
        if (made_layers)
            Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.layers");
    }
    // The argument is the whole clause including the word WHERE; the empty default counts the full
    // table.
    static int rows(const std::string& where = "") {
        return std::atoi(
            Db2TestDb::get().value("SELECT count(*) FROM zel.server_config " + where).c_str());
    }
    static int cacheFor() {
        const int n = std::atoi(Db2TestDb::get().value("SELECT count(*) FROM zel.layers").c_str());
        // Rounds the number of layers down to a multiple of 5 and adds 10. With 7 layers that is 7
        // - 2 + 10 = 15, with 5 or none it is 10, so the result is always 6 to 10 above the count.
        return n - n % 5 + 10;
    }
};

TEST_F(SvrConfig, EmptyTableGivesTheDefaults) {
    ASSERT_EQ(DB_server_config_read(conn.get(), 0, record.get()), 0)
        << conn.text() << narrow(conn->xerr.err_msg1) << narrow(conn->xerr.err_msg2);
    const _ZE_ServerInfoRecord& r = *record;
    // The values are copied while the array is built, so the table has to stand after the read.
    // Each entry carries a label because a bare number in a failure would not tell which field is
    // wrong.
    const struct {
        LONG value, expected;
        const char* what;
    } cases[] = {
        {r.max_connections, 64, "CONNECTIONS"},
        {r.child_timeout, 10, "accept wait"},
        {r.min_buf_size, 16384, "MINBUFSIZE"},
        {r.max_buf_size, 32768, "MAXBUFSIZE"},
        {r.min_buf_objects, 200, "MINBUFOBJECTS"},
        {r.max_blob_size, 1000000, "MAXBLOBSIZE"},
        {r.autocommit, 1000, "AUTOCOMMIT"},
        {r.stream_pool_size, 3, "STREAMPOOLSIZE"},
        {r.max_time_diff, -1, "MAXTIMEDIFF"},
        {r.status, 1, "STATUS"},
        {r.state_caching, 1, "STATECACHING"},
        {r.default_precision, 64, "DEFAULTPRECISION"},
        {r.allow_session_logfile, 1, "ALLOWSESSIONLOGFILE"},
        {r.hold_logpool_tables, 1, "HOLDLOGPOOLTABLES"},
        {r.small_id_block, 16, "SMALLIDBLOCK"},
        {r.errlog_mode, 7, "ERRLOGMODE"},
        {r.procstats, -1, "PROCSTATS"},
        {r.disable_autoreg, 1, "DISABLEAUTOREG"},
        {r.max_grids_per_feat, 8000, "MAXGRIDSPERFEAT"},
        {r.read_only, 0, "READONLY"},
        {r.int64_types, 0, "INT64TYPES"},
        {r.reserved4[4], cacheFor(), "layer cache size"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    // Depends on SetUp having removed ZELTMP: with the variable set, its directory would take the
    // place of /tmp.
    EXPECT_EQ(narrow(r.temp_dir), "/tmp");
    EXPECT_EQ(narrow(r.log_path), "");
}

TEST_F(SvrConfig, MissingTableGivesTheDefaultsAndMinus37) {
    ASSERT_TRUE(Db2TestDb::get().exec("DROP TABLE zel.server_config"));
    setenv("ZELTMP", "/var/tmp", 1);
    // The error code does not mean an unusable record: the defaults, including the directory from
    // ZELTMP, are filled in all the same.
    EXPECT_EQ(DB_server_config_read(conn.get(), 0, record.get()), -37);
    EXPECT_EQ(record->max_connections, 64);
    EXPECT_EQ(narrow(record->temp_dir), "/var/tmp");
}

TEST_F(SvrConfig, RowsOverTheDefaults) {
    ASSERT_TRUE(Db2TestDb::get().exec(
        "INSERT INTO zel.server_config VALUES ('STATUS', NULL, 0), ('READONLY', NULL, 5), "
        "('DEFAULTPRECISION', NULL, 0), ('MAXBUFCOUNT', NULL, 77), ('autocommit', NULL, 5), "
        "('TEMPDIR', '/no/such/dir', 0), ('NOSUCHPARAM', 'x', 3), ('CONNECTIONS', NULL, NULL), "
        "('MAXTIMEDIFF', NULL, 30), ('LOGS', 'x', 1), ('TCPKEEPALIVE', NULL, -2)"));
    // The unknown NOSUCHPARAM row does not fail the read.
    ASSERT_EQ(DB_server_config_read(conn.get(), 0, record.get()), 0) << conn.text();
    EXPECT_EQ(record->status, 0);
    // The stored 5 is reduced to the flag value 1, whereas the STATUS row is taken over as it
    // stands.
    EXPECT_EQ(record->read_only, 1);
    // A stored 0 gives the default of 64, not a precision of 0.
    EXPECT_EQ(record->default_precision, 64);
    // The MAXBUFCOUNT row lands in min_buf_objects and replaces its default of 200.
    EXPECT_EQ(record->min_buf_objects, 77);
    // The row is named in lower case, so names match regardless of case.
    EXPECT_EQ(record->autocommit, 5);
    EXPECT_EQ(record->max_connections, 64); // a NULL number keeps the default
    EXPECT_EQ(record->max_time_diff, 30);
    EXPECT_EQ(record->tcp_keepalive, 1);
    EXPECT_EQ(narrow(record->log_path), "UNUSED");
    EXPECT_EQ(narrow(record->temp_dir), "/no/such/dir"); // prefix match of TEMP

    // Threaded: the stored directory replaces only an unusable one.
    const std::string usable = conn.dir;
    setenv("ZELTMP", usable.c_str(), 1);
    ASSERT_EQ(DB_server_config_read(conn.get(), 1, record.get()), 0);
    EXPECT_EQ(narrow(record->temp_dir), usable);
    setenv("ZELTMP", "/no/such/zeltmp", 1);
    ASSERT_EQ(DB_server_config_read(conn.get(), 1, record.get()), 0);
    // Neither directory is meant to exist, and the stored one still wins over ZELTMP.
    EXPECT_EQ(narrow(record->temp_dir), "/no/such/dir");
}

TEST_F(SvrConfig, WrittenRecordReadsBack) {
    ASSERT_EQ(DB_server_config_read(conn.get(), 0, record.get()), 0);
    _ZE_ServerInfoRecord& r = *record;
    r.max_connections = 12;
    r.raster_buf_size = 4096;
    r.default_precision = 0;
    r.read_only = 1;
    r.max_time_diff = -1;
    r.procstats = 300;
    r.int64_types = 1;
    ZES_wstrcpy(r.temp_dir, u"/var/tmp");
    ZE_SERVERCONFIG_ERRORW failed{};
    ASSERT_EQ(db_insert_server_config_table(conn.get(), record.get(), &failed), 0) << conn.text();
    // The write corrects the caller's record too: the 0 set above has become 64. Without that, the
    // byte comparison at the end would fail, since a read never yields the 0.
    EXPECT_EQ(r.default_precision, 64);
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    EXPECT_EQ(rows(), 36);
    // In SQL, joining with NULL gives NULL, so this one value proves that the text is '/var/tmp'
    // and that the number is stored as 0 and not left NULL.
    EXPECT_EQ(Db2TestDb::get().value("SELECT char_prop_value || num_prop_value FROM "
                                     "zel.server_config WHERE prop_name = 'TEMP'"),
              "/var/tmp0");
    EXPECT_EQ(Db2TestDb::get().value(
                  "SELECT count(*) FROM zel.server_config WHERE char_prop_value IS NOT NULL"),
              "1");

    // Written again: every row updated, none added.
    r.max_connections = 13;
    ASSERT_EQ(db_insert_server_config_table(conn.get(), record.get(), &failed), 0);
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    EXPECT_EQ(rows(), 36);

    std::unique_ptr<_ZE_ServerInfoRecord> back(new _ZE_ServerInfoRecord());
    ASSERT_EQ(DB_server_config_read(conn.get(), 0, back.get()), 0);
    EXPECT_EQ(std::memcmp(back.get(), record.get(), sizeof r), 0);
    EXPECT_EQ(back->max_connections, 13);
}

TEST_F(SvrConfig, WriteThatCannotStoreNamesTheParameter) {
    ASSERT_EQ(DB_server_config_read(conn.get(), 0, record.get()), 0);
    ASSERT_EQ(db_transaction_commit(conn.get()), 0); // the read's lock goes
    ASSERT_TRUE(Db2TestDb::get().exec("DROP TABLE zel.server_config"));
    ZE_SERVERCONFIG_ERRORW failed{};
    EXPECT_EQ(db_insert_server_config_table(conn.get(), record.get(), &failed), -51);
    // The failure details describe the parameter being stored when the write stopped, here
    // CONNECTIONS with its default of 64.
    EXPECT_EQ(narrow(failed.name), "CONNECTIONS");
    EXPECT_EQ(failed.numeric_value, 64);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    // -204 is the SQLCODE DB2 uses for an undefined object name, kept beside the engine's own -51.
    EXPECT_EQ(conn->xerr.ext_error, -204);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure insert_server_config");
    const std::string log = conn.text();
    EXPECT_NE(log.find("Error insert data to server_config table."), std::string::npos) << log;
    EXPECT_NE(log.find("Property name: CONNECTIONS\n\tNumeric property value : 64"),
              std::string::npos)
        << log;
}

TEST_F(SvrConfig, UpgradeRepair) {
    ASSERT_TRUE(Db2TestDb::get().exec("INSERT INTO zel.server_config VALUES ('STATUS', NULL, 0)"));
    ZE_SERVERCONFIG_ERRORW failed{};
    EXPECT_EQ(DB_svr_config_table_migrate(conn.get(), &failed), 0);
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    // A table that merely lacks parameters is left alone: the single STATUS row stays single.
    EXPECT_EQ(rows(), 1);

    ASSERT_TRUE(Db2TestDb::get().exec(
        "INSERT INTO zel.server_config VALUES ('SESSIONLOGPOOLSIZE', NULL, 4)"));
    EXPECT_EQ(DB_svr_config_table_migrate(conn.get(), &failed), 0) << conn.text();
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    // The SESSIONLOGPOOLSIZE row is what sets the repair off. It is removed, STATUS is kept, and
    // the 35 other parameters are added, which makes 36.
    EXPECT_EQ(rows(), 36);
    EXPECT_EQ(rows("WHERE prop_name = 'SESSIONLOGPOOLSIZE'"), 0);
    // The stored 0 survives; a table refilled from the defaults would show 1.
    EXPECT_EQ(Db2TestDb::get().value(
                  "SELECT num_prop_value FROM zel.server_config WHERE prop_name = 'STATUS'"),
              "0");
    EXPECT_EQ(Db2TestDb::get().value(
                  "SELECT num_prop_value FROM zel.server_config WHERE prop_name = 'SMALLIDBLOCK'"),
              "16");
}

} // namespace
