// The server configuration against the test cluster: SERVER_CONFIG rows
// read into the record as the caller gets them, written back through the
// stored package, migrated, and the failures of both.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "dbsvr_config.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace svrcfgtest {

std::string narrowText(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

// The layer's connection on the test database as its own instance owner,
// with SERVER_CONFIG and LAYERS made afresh from the installation's texts.
struct CfgConn {
    dbtest::LayerConn c;
    bool ok = false;
    CfgConn() {
        if (dbtest::connectPg(c) != 0)
            return;
        ZES_wstrcpy(c->instance_owner, u"POSTGRES");
        ZES_wstrcpy(c->session_user, u"POSTGRES");
        c->cache.max_cursors = 240;
        run("DROP TABLE server_config");
        run("DROP TABLE layers");
        ok = run("CREATE TABLE server_config (prop_name NVARCHAR2(32) NOT NULL, char_prop_value "
                 "NVARCHAR2(512) NULL, num_prop_value INTEGER NULL, CONSTRAINT server_config_uk "
                 "UNIQUE (prop_name))") == 0 &&
             run("CREATE TABLE layers (layer_id INTEGER NOT NULL)") == 0;
    }
    ~CfgConn() {
        if (ok) {
            run("DROP TABLE server_config");
            run("DROP TABLE layers");
        }
        S_free_connection_cursors(c.get());
        db_dbtune_config_free(c.get());
    }
    _DB_ConnectionRecord* get() { return c.get(); }
    _DB_ConnectionRecord* operator->() { return c.get(); }
    // 0 or the Oracle number of the failure; committed.
    int run(const std::string& sql) {
        return db_execute_ddlsql(c.get(), dbtest::W(sql.c_str()).c_str(), 0, 1);
    }
    int rows() {
        DB_SDA_DEF sda;
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(c.get(), &sda);
        sda.ndfn_cols = 1;
        int32_t n = -1;
        int16_t ind = 0;
        db_sda_prepare_stmt(&sda, u"SELECT count(*) FROM POSTGRES.server_config");
        db_sda_define_by_pos(&sda, 1, &n, sizeof n, oradrv::ext::INT, &ind, nullptr, nullptr);
        db_sda_execute_and_fetch(&sda, 1);
        db_sda_free(&sda);
        return n;
    }
};

// Sets an environment variable for a scope.
struct EnvVar {
    std::string name;
    EnvVar(const char* n, const char* value) : name(n) {
        if (value)
            ZES_setenv(n, value);
        else
            ZES_unsetenv(n);
    }
    ~EnvVar() { ZES_unsetenv(name.c_str()); }
};

#define NEED_CFG(cc)                                                                               \
    ORA_NEED_PG();                                                                                 \
    CfgConn cc;                                                                                    \
    ASSERT_TRUE(cc.ok)

TEST(ServerConfig, AnEmptyTableGivesTheStartValues) {
    NEED_CFG(cc);
    EnvVar tmp("ZELTMP", nullptr);
    EnvVar trim("ZELTRIMLOCKING", nullptr);
    _ZE_ServerInfoRecord cfg;
    std::memset(&cfg, 0x5a, sizeof cfg);
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
    const struct {
        const char* what;
        LONG got, expect;
    } fields[] = {
        {"max_connections", cfg.max_connections, 64},
        {"child_timeout", cfg.child_timeout, 10},
        {"min_buf_size", cfg.min_buf_size, 16384},
        {"max_buf_size", cfg.max_buf_size, 32768},
        {"min_buf_objects", cfg.min_buf_objects, 200},
        {"max_blob_size", cfg.max_blob_size, 1000000},
        {"blob_mem", cfg.blob_mem, 1000000},
        {"autocommit", cfg.autocommit, 1000},
        {"max_initial_feats", cfg.max_initial_feats, 10000},
        {"max_distinct", cfg.max_distinct, 512},
        {"stream_pool_size", cfg.stream_pool_size, 6},
        {"shape_pts_buf_size", cfg.shape_pts_buf_size, 400000},
        {"attr_buf_size", cfg.attr_buf_size, 50000},
        {"raster_buf_size", cfg.raster_buf_size, 102400},
        {"max_array_size", cfg.max_array_size, 100},
        {"max_array_bytes", cfg.max_array_bytes, 550000},
        {"max_time_diff", cfg.max_time_diff, -1},
        {"status", cfg.status, 1},
        {"state_caching", cfg.state_caching, 1},
        {"tcp_keepalive", cfg.tcp_keepalive, 0},
        {"read_only", cfg.read_only, 0},
        {"default_precision", cfg.default_precision, 64},
        {"tlm_interval", cfg.tlm_interval, 1},
        {"logfile_pool_size", cfg.logfile_pool_size, 0},
        {"hold_logpool_tables", cfg.hold_logpool_tables, 1},
        {"small_id_block", cfg.small_id_block, 16},
        {"errlog_mode", cfg.errlog_mode, 7},
        {"procstats", cfg.procstats, -1},
        {"disable_autoreg", cfg.disable_autoreg, 1},
        {"trim_locking", cfg.trim_locking, 3},
        {"max_grids_per_feat", cfg.max_grids_per_feat, 8000},
        {"layer cache size", cfg.reserved4[4], 10},
        {"reserved", cfg.reserved4[0], 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.got, f.expect) << f.what;
    EXPECT_EQ(narrowText(cfg.temp_dir), "/tmp");
    EXPECT_EQ(narrowText(cfg.log_path), "");
}

TEST(ServerConfig, TheLayerCacheSizeFollowsTheLayerCount) {
    NEED_CFG(cc);
    const struct {
        int layers;
        LONG size;
    } cases[] = {{7, 15}, {10, 20}, {14, 20}};
    int have = 0;
    for (const auto& c : cases) {
        for (; have < c.layers; ++have)
            ASSERT_EQ(cc.run("INSERT INTO layers VALUES (" + std::to_string(have + 1) + ")"), 0);
        _ZE_ServerInfoRecord cfg;
        ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
        EXPECT_EQ(cfg.reserved4[4], c.size) << c.layers;
    }
}

TEST(ServerConfig, StoredRowsReadBackAsTheCallerGetsThem) {
    NEED_CFG(cc);
    EnvVar tmp("ZELTMP", nullptr);
    EnvVar trim("ZELTRIMLOCKING", nullptr);
    const char* rows[] = {
        "INSERT INTO server_config VALUES ('status', NULL, 2)",
        "INSERT INTO server_config VALUES ('DEFAULTPRECISION', NULL, 0)",
        "INSERT INTO server_config VALUES ('LOGS', '/var/log', 0)",
        "INSERT INTO server_config VALUES ('STATECACHING', NULL, 0)",
        "INSERT INTO server_config VALUES ('TCPKEEPALIVE', NULL, 5)",
        "INSERT INTO server_config VALUES ('CONNECTIONSMAX', NULL, 99)",
        "INSERT INTO server_config VALUES ('MAXBUFCOUNT', NULL, 333)",
        "INSERT INTO server_config VALUES ('NOSUCHPARAM', NULL, 1)",
        "INSERT INTO server_config VALUES ('TEMP', '/stored/temp', 0)",
        "INSERT INTO server_config VALUES ('TRIMLOCKINGTYPE', NULL, 2)",
        "INSERT INTO server_config VALUES ('MAXTIMEDIFF', NULL, NULL)",
    };
    for (const char* r : rows)
        ASSERT_EQ(cc.run(r), 0) << r;
    _ZE_ServerInfoRecord cfg;
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
    EXPECT_EQ(cfg.status, 2);
    EXPECT_EQ(cfg.default_precision, 64);
    EXPECT_EQ(narrowText(cfg.log_path), "UNUSED");
    EXPECT_EQ(cfg.state_caching, 0);
    EXPECT_EQ(cfg.tcp_keepalive, 1);
    EXPECT_EQ(cfg.max_connections, 99);
    EXPECT_EQ(cfg.min_buf_objects, 333);
    EXPECT_EQ(narrowText(cfg.temp_dir), "/stored/temp");
    EXPECT_EQ(cfg.trim_locking, 2);
    EXPECT_EQ(cfg.max_time_diff, 0);
    EXPECT_EQ(cfg.max_blob_size, 1000000);

    // The environment's trim locking word overrides the row; another word
    // leaves it.
    {
        EnvVar none("ZELTRIMLOCKING", "none");
        ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
        EXPECT_EQ(cfg.trim_locking, 1);
    }
    {
        EnvVar other("ZELTRIMLOCKING", "sometimes");
        ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
        EXPECT_EQ(cfg.trim_locking, 2);
    }
    // In the client's process a usable ZELTMP keeps its place.
    {
        EnvVar usable("ZELTMP", "/tmp");
        ASSERT_EQ(DB_server_config_read(cc.get(), 1, &cfg), 0);
        EXPECT_EQ(narrowText(cfg.temp_dir), "/tmp");
        ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
        EXPECT_EQ(narrowText(cfg.temp_dir), "/stored/temp");
    }
    // The statement stays prepared from the first read on.
    EXPECT_EQ(cc->cache.fixed[DB_CUR_READ_SERVER_CONFIG].in_use, 1);
    EXPECT_GE(cc->cache.fixed[DB_CUR_READ_SERVER_CONFIG].hits, 5);
}

TEST(ServerConfig, MoreRowsThanOneFetchAreAllRead) {
    NEED_CFG(cc);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(
            cc.run("INSERT INTO server_config VALUES ('X" + std::to_string(i) + "', NULL, 1)"), 0);
    ASSERT_EQ(cc.run("INSERT INTO server_config VALUES ('ZZ', NULL, 1)"), 0);
    ASSERT_EQ(cc.run("UPDATE server_config SET prop_name = 'SMALLIDBLOCK', num_prop_value = 77 "
                     "WHERE prop_name = 'X149'"),
              0);
    _ZE_ServerInfoRecord cfg;
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
    EXPECT_EQ(cfg.small_id_block, 77);
}

// With statement tracing on and no room for cached cursors, every read
// prepares its statement again and keeps one copy of its text.
TEST(ServerConfig, ATracedReadPreparedAgainKeepsOneCopyOfItsText) {
    NEED_CFG(cc);
    ASSERT_EQ(cc.run("INSERT INTO server_config VALUES ('SMALLIDBLOCK', NULL, 5)"), 0);
    DB_StatementTrace trace;
    std::memset(&trace, 0, sizeof trace);
    cc->stmt_trace = &trace;
    cc->cache.max_cursors = 0;
    for (int i = 0; i < 3; ++i) {
        _ZE_ServerInfoRecord cfg;
        ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
        EXPECT_EQ(cfg.small_id_block, 5);
    }
    CachedStatementSlot& slot = cc->cache.fixed[DB_CUR_READ_SERVER_CONFIG];
    EXPECT_EQ(slot.in_use, 0);
    ASSERT_NE(slot.traced_text, nullptr);
    EXPECT_EQ(narrowText(slot.traced_text),
              "SELECT prop_name, char_prop_value, num_prop_value FROM POSTGRES.SERVER_CONFIG ");
    cc->stmt_trace = nullptr;
    cc->cache.max_cursors = 240;
}

TEST(ServerConfig, AMissingTableIsReported) {
    NEED_CFG(cc);
    ASSERT_EQ(cc.run("DROP TABLE server_config"), 0);
    _ZE_ServerInfoRecord cfg;
    EXPECT_EQ(DB_server_config_read(cc.get(), 0, &cfg), -37);
    EXPECT_EQ(cfg.max_connections, 64);
}

TEST(ServerConfig, WritingStoresEveryParameterAndReadsBack) {
    NEED_CFG(cc);
    EnvVar trim("ZELTRIMLOCKING", nullptr);
    _ZE_ServerInfoRecord cfg;
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
    cfg.max_connections = 48;
    cfg.default_precision = 0;
    cfg.status = 2;
    cfg.read_only = 1;
    cfg.trim_locking = 1;
    cfg.max_grids_per_feat = 123;
    ZES_wstrcpy(cfg.temp_dir, u"/work/temp");
    _DB_ServerConfigRow failed;
    ASSERT_EQ(db_insert_server_config_table(cc.get(), &cfg, &failed), 0)
        << narrowText(cc->xerr.err_msg1) << " " << narrowText(cc->xerr.err_msg2);
    EXPECT_EQ(cc.rows(), 40);
    EXPECT_EQ(cfg.default_precision, 64);
    EXPECT_EQ(cc->trim_locking_type, 1);

    _ZE_ServerInfoRecord back;
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &back), 0);
    EXPECT_EQ(back.max_connections, 48);
    EXPECT_EQ(back.default_precision, 64);
    EXPECT_EQ(back.status, 2);
    EXPECT_EQ(back.read_only, 1);
    EXPECT_EQ(back.trim_locking, 1);
    EXPECT_EQ(back.max_grids_per_feat, 123);
    EXPECT_EQ(narrowText(back.temp_dir), "/work/temp");
    EXPECT_EQ(std::memcmp(&back.min_buf_size, &cfg.min_buf_size,
                          offsetof(_ZE_ServerInfoRecord, log_path) -
                              offsetof(_ZE_ServerInfoRecord, min_buf_size)),
              0);

    // Written again: every row exists, so each goes through the update.
    ZES_wstrcpy(cfg.temp_dir, u"/other/temp");
    cfg.max_connections = 12;
    ASSERT_EQ(db_insert_server_config_table(cc.get(), &cfg, &failed), 0);
    EXPECT_EQ(cc.rows(), 40);
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &back), 0);
    EXPECT_EQ(narrowText(back.temp_dir), "/other/temp");
    EXPECT_EQ(back.max_connections, 12);
}

TEST(ServerConfig, AFailedWriteNamesTheProperty) {
    NEED_CFG(cc);
    ASSERT_EQ(cc.run("DROP TABLE server_config"), 0);
    _ZE_ServerInfoRecord cfg;
    ZES_initialize_serverinfo(&cfg);
    cfg.max_connections = 5;
    _DB_ServerConfigRow failed;
    int rc = db_insert_server_config_table(cc.get(), &cfg, &failed);
    EXPECT_EQ(rc, -51);
    EXPECT_EQ(narrowText(failed.name), "CONNECTIONS");
    EXPECT_EQ(failed.numeric_value, 5);
    EXPECT_EQ(narrowText(failed.text_value), "");
    EXPECT_EQ(cc->xerr.zel_error, -51);
    EXPECT_EQ(cc->xerr.ext_error, -942);
    EXPECT_EQ(narrowText(cc->xerr.err_msg1),
              "Error executing stored procedure svr_config_util.insert/update_server_config");
    EXPECT_NE(narrowText(cc->xerr.err_msg2), "");
}

TEST(ServerConfig, MigrationAddsMissingRowsAndKeepsStoredValues) {
    NEED_CFG(cc);
    ASSERT_EQ(cc.run("INSERT INTO server_config VALUES ('CONNECTIONS', NULL, 99)"), 0);
    ASSERT_EQ(cc.run("INSERT INTO server_config VALUES ('TEMP', '/kept', 0)"), 0);
    _DB_ServerConfigRow failed;
    ASSERT_EQ(DB_svr_config_table_migrate(cc.get(), &failed), 0);
    EXPECT_EQ(cc.rows(), 40);
    _ZE_ServerInfoRecord cfg;
    ASSERT_EQ(DB_server_config_read(cc.get(), 0, &cfg), 0);
    EXPECT_EQ(cfg.max_connections, 99);
    EXPECT_EQ(cfg.max_grids_per_feat, 8000);
    EXPECT_EQ(cfg.small_id_block, 16);

    // With the newest row present nothing changes.
    ASSERT_EQ(cc.run("DELETE FROM server_config WHERE prop_name = 'BLOBMEM'"), 0);
    ASSERT_EQ(DB_svr_config_table_migrate(cc.get(), &failed), 0);
    EXPECT_EQ(cc.rows(), 39);
}

TEST(ServerConfig, ExistenceCheckAndDelete) {
    NEED_CFG(cc);
    ASSERT_EQ(cc.run("INSERT INTO server_config VALUES ('MINSTANDALONELOGS', NULL, 3)"), 0);
    int exists = -1;
    ASSERT_EQ(S_check_svr_config_para_exist(cc.get(), "MAXGRIDSPERFEAT", 0, &exists), 0);
    EXPECT_EQ(exists, 0);
    ASSERT_EQ(S_check_svr_config_para_exist(cc.get(), "MINSTANDALONELOGS", 0, &exists), 0);
    EXPECT_EQ(exists, 1);
    ASSERT_EQ(S_check_svr_config_para_exist(cc.get(), "MINSTANDALONELOGS", 1, &exists), 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(cc.rows(), 0);
    ASSERT_EQ(cc.run("DROP TABLE server_config"), 0);
    exists = -1;
    EXPECT_EQ(S_check_svr_config_para_exist(cc.get(), "STATUS", 0, &exists), -51);
    EXPECT_EQ(exists, -1);
}

} // namespace svrcfgtest

namespace svrcfgtest {

TEST(ServerConfig, APackageRefusalBecomesItsEngineCode) {
    NEED_CFG(cc);
    // The insert of RASTERBUFSIZE breaks the check; the update finds no row
    // and the package refuses it as -20022.
    ASSERT_EQ(cc.run("ALTER TABLE server_config ADD CONSTRAINT small_values CHECK "
                     "(num_prop_value < 100000)"),
              0);
    _ZE_ServerInfoRecord cfg;
    ZES_initialize_serverinfo(&cfg);
    cfg.max_connections = 20;
    cfg.raster_buf_size = 102400;
    _DB_ServerConfigRow failed;
    EXPECT_EQ(db_insert_server_config_table(cc.get(), &cfg, &failed), -22);
    EXPECT_EQ(narrowText(failed.name), "RASTERBUFSIZE");
    EXPECT_EQ(failed.numeric_value, 102400);
    EXPECT_EQ(cc->xerr.zel_error, -22);
    EXPECT_EQ(cc->xerr.ext_error, 0);
    EXPECT_NE(narrowText(cc->xerr.err_msg2).find("RASTERBUFSIZE"), std::string::npos);
    // What was written before stays written.
    EXPECT_EQ(cc.rows(), 1);
}

// A connection on the test database whose calls fail as planned.
struct FaultConn {
    dbtest::LayerConn c;
    int rc;
    explicit FaultConn(std::vector<oradrv::FaultPlan> plans) {
        rc = dbtest::connectWith(
            c,
            [plans] {
                oradrv::PgOptions o = oratest::pgOptions();
                return oradrv::makeFaultSession(oradrv::makePgSession(o), plans);
            },
            u"postgres", u"");
        ZES_wstrcpy(c->instance_owner, u"POSTGRES");
        ZES_wstrcpy(c->session_user, u"POSTGRES");
        c->cache.max_cursors = 240;
    }
    ~FaultConn() { S_free_connection_cursors(c.get()); }
};

TEST(ServerConfig, ALostConnectionFailsTheReadAndTheWrite) {
    NEED_CFG(cc);
    {
        FaultConn fc({{oradrv::FaultKind::Execute, 1, 3113}});
        ASSERT_EQ(fc.rc, 0);
        _ZE_ServerInfoRecord cfg;
        EXPECT_EQ(DB_server_config_read(fc.c.get(), 0, &cfg), -409);
        EXPECT_EQ(cfg.max_connections, 64);
        EXPECT_EQ(fc.c->xerr.ext_error, 3113);
    }
    {
        FaultConn fc({{oradrv::FaultKind::Prepare, 1, 3114}});
        ASSERT_EQ(fc.rc, 0);
        _ZE_ServerInfoRecord cfg;
        ZES_initialize_serverinfo(&cfg);
        _DB_ServerConfigRow failed;
        EXPECT_EQ(db_insert_server_config_table(fc.c.get(), &cfg, &failed), -69);
        EXPECT_EQ(fc.c->xerr.zel_error, -69);
    }
    EXPECT_EQ(cc.rows(), 0);
}

} // namespace svrcfgtest

namespace svrcfgtest {

TEST(ServerConfig, ExhaustedMemoryFailsTheReadCleanly) {
    NEED_CFG(cc);
    ASSERT_EQ(cc.run("INSERT INTO server_config VALUES ('CONNECTIONS', NULL, 7)"), 0);
    for (long n = 1;; ++n) {
        _ZE_ServerInfoRecord cfg;
        int rc;
        bool fired;
        {
            ZesAllocFailure fail(n, true);
            rc = DB_server_config_read(cc.get(), 0, &cfg);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(cfg.max_connections, 7);
            break;
        }
        if (rc == 0) {
            EXPECT_EQ(cfg.max_connections, 7) << n;
        }
        S_free_connection_cursors(cc.get());
    }
}

} // namespace svrcfgtest
