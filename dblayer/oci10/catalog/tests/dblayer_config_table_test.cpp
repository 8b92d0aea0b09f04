// Storage keywords against the test cluster: keywords read with their
// fallbacks, the DBTUNE table listed, written, deleted and upgraded.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zeldbtune.h"
#include "zelwstr.h"

namespace dbtunetest {

std::string txt(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

std::u16string wide(const std::string& s) {
    return dbtest::W(s.c_str());
}

// The layer connected to the test database as postgres, the instance owner,
// with the faults of the plans in its session.
int connectWithFaults(dbtest::LayerConn& lc, const std::vector<oradrv::FaultPlan>& plans) {
    int rc = dbtest::connectWith(
        lc,
        [plans] {
            oradrv::PgOptions o = oratest::pgOptions();
            return oradrv::makeFaultSession(oradrv::makePgSession(o), plans);
        },
        u"postgres", u"");
    if (rc == 0) {
        ZES_wstrcpy(lc->instance_owner, u"POSTGRES");
        ZES_wstrcpy(lc->session_user, u"POSTGRES");
    }
    return rc;
}

struct TuneConn {
    dbtest::LayerConn c;
    bool ok = false;
    explicit TuneConn(bool lobColumn = true) {
        if (dbtest::connectPg(c) != 0)
            return;
        ZES_wstrcpy(c->instance_owner, u"POSTGRES");
        ZES_wstrcpy(c->session_user, u"POSTGRES");
        c->cache.max_cursors = 240;
        run("DROP TABLE dbtune");
        ok = run(std::string("CREATE TABLE dbtune (keyword NVARCHAR2(32) NOT NULL, "
                             "parameter_name NVARCHAR2(32) NOT NULL, config_string ") +
                 (lobColumn ? "NCLOB" : "NVARCHAR2(2000)") +
                 " NULL, CONSTRAINT dbtune_uk UNIQUE (keyword, parameter_name))") == 0;
    }
    ~TuneConn() {
        if (ok)
            run("DROP TABLE dbtune");
        S_free_connection_cursors(c.get());
        db_dbtune_config_free(c.get());
    }
    _DB_ConnectionRecord* get() { return c.get(); }
    _DB_ConnectionRecord* operator->() { return c.get(); }
    int run(const std::string& sql) { return db_execute_ddlsql(c.get(), wide(sql).c_str(), 0, 1); }
    void row(const char* k, const char* p, const char* v) {
        std::string value = v ? "'" + std::string(v) + "'" : "NULL";
        ASSERT_EQ(
            run(std::string("INSERT INTO dbtune VALUES ('") + k + "', '" + p + "', " + value + ")"),
            0);
    }
    // keyword -> parameter -> string, as listed.
    std::map<std::string, std::map<std::string, std::string>> table() {
        std::map<std::string, std::map<std::string, std::string>> out;
        ZE_DBTUNEKEYWORD** list = nullptr;
        int count = 0;
        EXPECT_EQ(DB_dbtune_get_list(c.get(), nullptr, nullptr, &list, &count), 0);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < list[i]->num_parameters; ++j)
                out[txt(list[i]->name)][txt(list[i]->parameters[j].name)] =
                    txt(list[i]->parameters[j].value);
        ZES_dbtunekeywordinfo_free_list(list, count);
        return out;
    }
};

#define NEED_TUNE(tc)                                                                              \
    ORA_NEED_PG();                                                                                 \
    TuneConn tc;                                                                                   \
    ASSERT_TRUE(tc.ok)

// One keyword record for a write; the records own nothing of the caller.
struct Records {
    std::vector<ZE_DBTUNEKEYWORD> keywords;
    std::vector<std::vector<ZE_DBTUNEPARAM>> params;
    std::vector<std::u16string> values;
    std::vector<ZE_DBTUNEKEYWORD*> pointers;
    Records(std::initializer_list<
            std::pair<const char*, std::vector<std::pair<const char*, const char*>>>>
                spec) {
        values.reserve(1000);
        for (const auto& k : spec) {
            ZE_DBTUNEKEYWORD kw;
            std::memset(&kw, 0, sizeof kw);
            ZES_wstrncpy(kw.name, wide(k.first).c_str(), 31);
            std::vector<ZE_DBTUNEPARAM> ps;
            for (const auto& p : k.second) {
                ZE_DBTUNEPARAM param;
                std::memset(&param, 0, sizeof param);
                ZES_wstrncpy(param.name, wide(p.first).c_str(), 31);
                values.push_back(wide(p.second));
                param.value = &values.back()[0];
                ps.push_back(param);
            }
            params.push_back(ps);
            keywords.push_back(kw);
        }
        for (size_t i = 0; i < keywords.size(); ++i) {
            keywords[i].num_parameters = static_cast<int>(params[i].size());
            keywords[i].parameters = params[i].data();
        }
        for (auto& k : keywords)
            pointers.push_back(&k);
    }
    ZE_DBTUNEKEYWORD** list() { return pointers.data(); }
    int count() const { return static_cast<int>(pointers.size()); }
};

TEST(DbtuneTable, KeywordsReadWithTheirFallbacks) {
    NEED_TUNE(tc);
    tc.row("DEFAULTS", "B_STORAGE", "TABLESPACE DEF");
    tc.row("DEFAULTS", "F_STORAGE", "TABLESPACE DEFF");
    tc.row("MINE", "F_STORAGE", "TABLESPACE MINE");
    tc.row("MINE", "S_STORAGE", nullptr);
    tc.row("MINE", "SDO_SRID", "8307");
    tc.row("MINE", "NOT_A_PARAMETER", "x");
    tc.row("OTHER", "GEOMETRY_STORAGE", "SDO_GEOMETRY");

    DBTUNE_KEYWORD_INFO* info = nullptr;
    ASSERT_EQ(db_read_layer_config(tc.get(), u"mine", &info), 0);
    EXPECT_EQ(info->found, 1);
    EXPECT_EQ(txt(info->keyword), "MINE");
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_F_STORAGE)), "TABLESPACE MINE");
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_B_STORAGE)), "TABLESPACE DEF");
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_S_STORAGE)), "");
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_D_STORAGE)), "PCTFREE 0 INITRANS 4");
    EXPECT_EQ(db_get_dbtune_int_param(info, DBTUNE_SDO_SRID), 8307);

    // A keyword without rows reads as the default keyword.
    ASSERT_EQ(db_read_layer_config(tc.get(), u"NOBODY", &info), 0);
    EXPECT_EQ(info->found, 0);
    EXPECT_EQ(txt(info->keyword), "DEFAULTS");
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_F_STORAGE)), "TABLESPACE DEFF");
    EXPECT_EQ(db_get_dbtune_int_param(info, DBTUNE_SDO_SRID), 0);

    // An empty keyword reads DEFAULTS.
    ASSERT_EQ(db_read_layer_config(tc.get(), u"", &info), 0);
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_B_STORAGE)), "TABLESPACE DEF");

    // Rasters need a keyword with rows.
    EXPECT_EQ(db_read_raster_config(tc.get(), u"", &info), -65);
    EXPECT_EQ(db_read_raster_config(tc.get(), u"NOBODY", &info), -313);
    ASSERT_EQ(db_read_raster_config(tc.get(), u"OTHER", &info), 0);
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_GEOMETRY_STORAGE)), "SDO_GEOMETRY");

    // Log files fall back to LOGFILE_DEFAULTS, which counts as found.
    tc.row("LOGFILE_DEFAULTS", "LF_STORAGE", "TABLESPACE LOGS");
    ASSERT_EQ(db_read_logfile_config(tc.get(), u"", &info), 0);
    EXPECT_EQ(info->found, 1);
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_LF_STORAGE)), "TABLESPACE LOGS");
}

TEST(DbtuneTable, ACachedKeywordIsServedUntilAnotherIsRead) {
    NEED_TUNE(tc);
    tc.row("A", "F_STORAGE", "ONE");
    tc.row("B", "F_STORAGE", "TWO");
    DBTUNE_KEYWORD_INFO* info = nullptr;
    ASSERT_EQ(db_read_layer_config(tc.get(), u"A", &info), 0);
    ASSERT_EQ(tc.run("UPDATE dbtune SET config_string = 'CHANGED' WHERE keyword = 'A'"), 0);
    ASSERT_EQ(db_read_layer_config(tc.get(), u"a", &info), 0);
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_F_STORAGE)), "ONE");
    ASSERT_EQ(db_read_layer_config(tc.get(), u"B", &info), 0);
    ASSERT_EQ(db_read_layer_config(tc.get(), u"A", &info), 0);
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_F_STORAGE)), "CHANGED");
}

TEST(DbtuneTable, ListingRowsAndKeywords) {
    NEED_TUNE(tc);
    ZE_DBTUNEKEYWORD** list = reinterpret_cast<ZE_DBTUNEKEYWORD**>(1);
    int count = -1;
    ASSERT_EQ(DB_dbtune_get_list(tc.get(), nullptr, nullptr, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(DB_dbtune_get_list(tc.get(), u"NONE", nullptr, &list, &count), 0);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(count, 0);
    ZES_dbtunekeywordinfo_free_list(list, count);

    tc.row("B_KEY", "F_STORAGE", "X");
    tc.row("A_KEY", "F_STORAGE", nullptr);
    tc.row("A_KEY", "B_STORAGE", "Y");
    WCHAR** keywords = nullptr;
    ASSERT_EQ(DB_dbtune_get_keywords(tc.get(), &keywords, &count), 0);
    EXPECT_EQ(count, 2);
    ZES_dbtune_free_keyword_list(keywords, count);

    auto t = tc.table();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t["A_KEY"]["F_STORAGE"], "");
    EXPECT_EQ(t["A_KEY"]["B_STORAGE"], "Y");
    EXPECT_EQ(t["B_KEY"]["F_STORAGE"], "X");

    ASSERT_EQ(DB_dbtune_get_list(tc.get(), u"a_key", u"b_storage", &list, &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(list[0]->num_parameters, 1);
    EXPECT_EQ(txt(list[0]->parameters[0].value), "Y");
    ZES_dbtunekeywordinfo_free_list(list, count);

    _DB_CompressConfig compress;
    // Without a DBTUNE existence answer of its own the test table counts.
    tc.row("DEFAULTS", "COMPRESS_ROLLBACK_SEGMENT", "RBS1");
    ASSERT_EQ(db_read_compress_config(tc.get(), &compress), 0);
    EXPECT_EQ(compress.found, 1);
    EXPECT_EQ(txt(compress.rollback_segment), "RBS1");
}

TEST(DbtuneTable, AlteringWritesTheRecordsOnly) {
    NEED_TUNE(tc);
    Records r(
        {{"mine", {{"f_storage", "TABLESPACE T"}, {"SDO_UB_1", "100"}, {"SDO_SRID", "8307.9"}}}});
    _DB_DbtuneFailedRow failed;
    ASSERT_EQ(DB_dbtune_insert(tc.get(), r.list(), r.count(), 1, &failed), 0)
        << txt(tc->xerr.err_msg1) << txt(tc->xerr.err_msg2);
    auto t = tc.table();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t["MINE"].size(), 3u);
    EXPECT_EQ(t["MINE"]["F_STORAGE"], "TABLESPACE T");
    EXPECT_EQ(t["MINE"]["SDO_UB_1"], "100.000000");
    EXPECT_EQ(t["MINE"]["SDO_SRID"], "8307");

    // A row that exists is updated.
    Records again({{"MINE", {{"F_STORAGE", "TABLESPACE U"}}}});
    ASSERT_EQ(DB_dbtune_insert(tc.get(), again.list(), again.count(), 1, &failed), 0);
    t = tc.table();
    EXPECT_EQ(t["MINE"]["F_STORAGE"], "TABLESPACE U");
    EXPECT_EQ(t["MINE"].size(), 3u);

    // Obsolete parameters are converted and never written.
    Records old({{"OLD", {{"F_TBLSP", "FEATS"}, {"F_PCTFRE", "10"}}}});
    ASSERT_EQ(DB_dbtune_insert(tc.get(), old.list(), old.count(), 1, &failed), 0);
    t = tc.table();
    ASSERT_EQ(t["OLD"].size(), 1u);
    EXPECT_EQ(t["OLD"]["F_STORAGE"], " TABLESPACE FEATS  PCTFREE 10 ");
}

TEST(DbtuneTable, AnUnknownParameterFailsTheWrite) {
    NEED_TUNE(tc);
    Records r(
        {{"FIRST", {{"F_STORAGE", "A"}}}, {"SECOND", {{"B_STORAGE", "B"}, {"NO_SUCH", "C"}}}});
    _DB_DbtuneFailedRow failed;
    EXPECT_EQ(DB_dbtune_insert(tc.get(), r.list(), r.count(), 1, &failed), -429);
    EXPECT_EQ(txt(failed.keyword), "SECOND");
    EXPECT_EQ(txt(failed.parameter), "NO_SUCH");
    EXPECT_EQ(txt(failed.config_string), "C");
    db_transaction_rollback(tc.get());
    EXPECT_EQ(tc.table().size(), 0u);
}

TEST(DbtuneTable, LoadingAFileCompletesTheBuiltInKeywords) {
    NEED_TUNE(tc);
    Records r({{"DEFAULTS", {{"F_STORAGE", "TABLESPACE D"}}}, {"SITE", {{"B_STORAGE", "X"}}}});
    _DB_DbtuneFailedRow failed;
    ASSERT_EQ(DB_dbtune_insert(tc.get(), r.list(), r.count(), 0, &failed), 0)
        << txt(tc->xerr.err_msg1) << txt(tc->xerr.err_msg2);
    auto t = tc.table();
    EXPECT_EQ(t.size(), 17u);
    EXPECT_EQ(t["DEFAULTS"].size(), 53u);
    EXPECT_EQ(t["DEFAULTS"]["F_STORAGE"], "TABLESPACE D");
    EXPECT_EQ(t["DEFAULTS"]["B_STORAGE"], "PCTFREE 0 INITRANS 4");
    EXPECT_EQ(t["TOPOLOGY_DEFAULTS"].size(), 20u);
    EXPECT_EQ(t["TOPOLOGY_DEFAULTS"]["UI_TOPOLOGY_TEXT"], "The topology default configuration");
    EXPECT_EQ(t["ST_GEOMETRY"]["GEOMETRY_STORAGE"], "ST_GEOMETRY");
    EXPECT_EQ(t["LOGFILE_DEFAULTS"]["SESSION_TEMP_TABLE"], "0");
    EXPECT_EQ(t["SITE"].size(), 1u);
}

TEST(DbtuneTable, DeletingKeywordsAndRows) {
    NEED_TUNE(tc);
    tc.row("K", "F_STORAGE", "1");
    tc.row("K", "B_STORAGE", "2");
    tc.row("L", "F_STORAGE", "3");
    EXPECT_EQ(DB_dbtune_delete_data(tc.get(), nullptr, nullptr), -66);
    EXPECT_EQ(DB_dbtune_delete_data(tc.get(), u"", u"F_STORAGE"), -66);
    ASSERT_EQ(DB_dbtune_delete_data(tc.get(), u"k", u"f_storage"), 0);
    auto t = tc.table();
    EXPECT_EQ(t["K"].size(), 1u);
    ASSERT_EQ(DB_dbtune_delete_data(tc.get(), u"K", nullptr), 0);
    t = tc.table();
    EXPECT_EQ(t.count("K"), 0u);
    EXPECT_EQ(t["L"].size(), 1u);
}

TEST(DbtuneTable, UpgradingCompletesBuiltInKeywords) {
    NEED_TUNE(tc);
    tc.row("TERRAIN_DEFAULTS", "F_STORAGE", "MINE");
    tc.row("TERRAIN_DEFAULTS", "XML_TAGS_STORAGE", "retired");
    tc.row("ORU_METADATA_X", "F_STORAGE", "retired");
    tc.row("DATA_DICTIONARY", "ATTRIBUTE_BINARY", "LONGRAW");
    tc.row("SITE", "F_STORAGE", "S");
    _DB_DbtuneFailedRow failed;
    ASSERT_EQ(DB_dbtune_table_migrate(tc.get(), nullptr, &failed), 0)
        << txt(tc->xerr.err_msg1) << txt(tc->xerr.err_msg2);
    auto t = tc.table();
    EXPECT_EQ(t.count("ORU_METADATA_X"), 0u);
    EXPECT_EQ(t["TERRAIN_DEFAULTS"].size(), 20u);
    EXPECT_EQ(t["TERRAIN_DEFAULTS"]["F_STORAGE"], "MINE");
    EXPECT_EQ(t["TERRAIN_DEFAULTS"]["UI_TERRAIN_TEXT"], "The terrain default configuration");
    EXPECT_EQ(t["DATA_DICTIONARY"]["ATTRIBUTE_BINARY"], "BLOB");
    EXPECT_EQ(t["DATA_DICTIONARY"].size(), 14u);
    EXPECT_EQ(t["DEFAULTS"].size(), 53u);
    EXPECT_EQ(t["SITE"].size(), 1u);
    EXPECT_EQ(t.size(), 17u);
}

TEST(DbtuneTable, UpgradingConvertsAPlainStringColumn) {
    ORA_NEED_PG();
    TuneConn tc(false);
    ASSERT_TRUE(tc.ok);
    tc.row("SITE", "F_STORAGE", "KEPT");
    _DB_DbtuneFailedRow failed;
    ASSERT_EQ(DB_dbtune_table_migrate(tc.get(), nullptr, &failed), 0)
        << txt(tc->xerr.err_msg1) << txt(tc->xerr.err_msg2);
    std::vector<DB_COLUMN_PARAMS> cols;
    DB_COLUMN_PARAMS* columns = nullptr;
    int n = 0;
    ASSERT_EQ(db_oci_describe_all_columns(tc.get(), u"POSTGRES", u"DBTUNE", &columns, &n), 0);
    bool lob = false;
    for (int i = 0; i < n; ++i)
        if (txt(columns[i].name) == "CONFIG_STRING")
            lob = columns[i].type == 112;
    std::free(columns);
    EXPECT_TRUE(lob);
    EXPECT_EQ(tc.table()["SITE"]["F_STORAGE"], "KEPT");
}

TEST(DbtuneTable, AMissingTableIsReported) {
    NEED_TUNE(tc);
    ASSERT_EQ(tc.run("DROP TABLE dbtune"), 0);
    _DB_DbtuneFailedRow failed;
    EXPECT_EQ(DB_dbtune_table_migrate(tc.get(), nullptr, &failed), -37);
    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    EXPECT_NE(DB_dbtune_get_list(tc.get(), nullptr, nullptr, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
}

} // namespace dbtunetest

namespace dbtunetest {

TEST(DbtuneTable, ARowThatCannotBeWrittenIsNamedAndRolledBack) {
    NEED_TUNE(tc);
    dbtest::LayerConn lc;
    std::vector<oradrv::FaultPlan> plans = {{oradrv::FaultKind::Execute, 2, 1401},
                                            {oradrv::FaultKind::Execute, 3, 1401}};
    ASSERT_EQ(connectWithFaults(lc, plans), 0);
    Records r({{"MINE", {{"B_STORAGE", "first"}, {"F_STORAGE", "second"}}}});
    _DB_DbtuneFailedRow failed;
    EXPECT_EQ(DB_dbtune_insert(lc.get(), r.list(), r.count(), 1, &failed), -51);
    EXPECT_EQ(txt(failed.keyword), "MINE");
    EXPECT_EQ(txt(failed.parameter), "F_STORAGE");
    EXPECT_EQ(txt(failed.config_string), "second");
    EXPECT_EQ(lc->xerr.ext_error, 1401);
    EXPECT_EQ(tc.table().size(), 0u);
}

} // namespace dbtunetest

namespace dbtunetest {

TEST(DbtuneTable, SystemTableStorageFromTheTableOrTheKeywordFile) {
    NEED_TUNE(tc);
    tc.row("DATA_DICTIONARY", "STATES_TABLE", "TABLESPACE STATES");
    tc.row("DATA_DICTIONARY", "B_STORAGE", "TABLESPACE SYS");
    tc.row("DEFAULTS", "B_INDEX_USER", "TABLESPACE IDX");
    _DB_SystemStorageConfig storage;
    ASSERT_EQ(DB_read_system_tab_storage_config(tc.get(), u"DATA_DICTIONARY", &storage), 0);
    EXPECT_EQ(storage.marker, 100);
    EXPECT_EQ(txt(storage.values[0]), "TABLESPACE SYS");
    EXPECT_EQ(txt(storage.values[1]), "TABLESPACE IDX");
    EXPECT_EQ(txt(storage.values[2]), "PCTFREE 0 INITRANS 4 NOLOGGING");
    EXPECT_EQ(txt(storage.values[3]), "TABLESPACE STATES");
    EXPECT_EQ(txt(storage.values[10]), "INITRANS 4 STORAGE (INITIAL  2M) NOLOGGING");

    // A keyword without rows leaves the record cleared.
    ASSERT_EQ(tc.run("DELETE FROM dbtune WHERE keyword = 'DATA_DICTIONARY'"), 0);
    db_dbtune_config_free(tc.get());
    ASSERT_EQ(DB_read_system_tab_storage_config(tc.get(), u"DATA_DICTIONARY", &storage), 0);
    EXPECT_EQ(storage.marker, 0);
    EXPECT_EQ(txt(storage.values[0]), "");

    // Without the table the keyword file of the engine home answers.
    ASSERT_EQ(tc.run("DROP TABLE dbtune"), 0);
    char home[] = "/tmp/zelhomeXXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    std::string etc = std::string(home) + "/etc";
    ASSERT_EQ(mkdir(etc.c_str(), 0700), 0);
    std::string file = etc + "/dbtune.zel";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("##DATA_DICTIONARY\nB_STORAGE \"TABLESPACE FROMFILE\"\nEND\n", f);
    std::fclose(f);
    {
        ZES_setenv("ZELHOME", home);
        ASSERT_EQ(DB_read_system_tab_storage_config(tc.get(), u"DATA_DICTIONARY", &storage), 0);
        EXPECT_EQ(storage.marker, 100);
        EXPECT_EQ(txt(storage.values[0]), "TABLESPACE FROMFILE");
        ZES_unsetenv("ZELHOME");
    }
    EXPECT_EQ(DB_read_system_tab_storage_config(tc.get(), u"DATA_DICTIONARY", &storage), -37);
    EXPECT_EQ(storage.marker, 0);
    std::remove(file.c_str());
    rmdir(etc.c_str());
    rmdir(home);
}

} // namespace dbtunetest

namespace dbtunetest {

TEST(DbtuneTable, TheShortTextReaderTakesOverWhenTheLongOneFails) {
    NEED_TUNE(tc);
    tc.row("MINE", "F_STORAGE", "TABLESPACE MINE");
    const struct {
        oradrv::FaultKind kind;
        int rc;
    } cases[] = {{oradrv::FaultKind::Execute, 0}, {oradrv::FaultKind::Fetch, 0}};
    for (const auto& c : cases) {
        dbtest::LayerConn lc;
        std::vector<oradrv::FaultPlan> plans = {{c.kind, 1, 1013}};
        ASSERT_EQ(connectWithFaults(lc, plans), 0);
        DBTUNE_KEYWORD_INFO* info = nullptr;
        ASSERT_EQ(db_read_layer_config(lc.get(), u"MINE", &info), c.rc);
        EXPECT_EQ(info->found, 1);
        EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_F_STORAGE)), "TABLESPACE MINE");
        db_dbtune_config_free(lc.get());
    }
}

// A read that fails part-way leaves no keyword behind in the cache: the
// next read of the keyword goes to the table again and gets every row.
TEST(DbtuneTable, AFailedReadIsNotServedFromTheCache) {
    NEED_TUNE(tc);
    tc.row("MINE", "F_STORAGE", "TABLESPACE MINE");
    int added = 0;
    for (int32_t id = 0; id < DBTUNE_PARAM_COUNT && added < 45; ++id) {
        const char* name = db_dbtune_param_name(id);
        if (name == nullptr || db_dbtune_param_kind(id) != DBTUNE_KIND_TEXT ||
            db_dbtune_param_obsolete(id) || id == DBTUNE_F_STORAGE || id == DBTUNE_B_STORAGE)
            continue;
        tc.row("DEFAULTS", name, "PCTFREE 1");
        ++added;
    }
    tc.row("MINE", "B_STORAGE", "TABLESPACE LATE");
    // The long reader's second fetch fails after the first rows were used,
    // and the short reader cannot even be prepared.
    std::vector<oradrv::FaultPlan> plans = {{oradrv::FaultKind::Fetch, 1, 1013},
                                            {oradrv::FaultKind::Prepare, 2, 1013}};
    dbtest::LayerConn lc;
    ASSERT_EQ(connectWithFaults(lc, plans), 0);
    DBTUNE_KEYWORD_INFO* info = nullptr;
    EXPECT_NE(db_read_layer_config(lc.get(), u"MINE", &info), 0);
    ASSERT_EQ(db_read_layer_config(lc.get(), u"MINE", &info), 0);
    EXPECT_EQ(info->found, 1);
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_F_STORAGE)), "TABLESPACE MINE");
    EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_B_STORAGE)), "TABLESPACE LATE");
    db_dbtune_config_free(lc.get());
}

} // namespace dbtunetest

namespace dbtunetest {

// Obsolete parameters in a client's keyword: the rows the table holds after
// the write.
TEST(DbtuneTable, ObsoleteParametersAreWrittenAsTheirCurrentClauses) {
    NEED_TUNE(tc);
    const std::string ix = " TABLESPACE IDX  ";
    const struct {
        const char* keyword;
        std::vector<std::pair<const char*, const char*>> given;
        std::map<std::string, std::string> rows;
    } cases[] = {
        {"K1",
         {{"F_TBLSP", "FEATS"}, {"F_PCTFRE", "10"}},
         {{"F_STORAGE", " TABLESPACE FEATS  PCTFREE 10 "}}},
        {"K2", {{"F_INIT", "64K"}, {"F_STORAGE", "MINE"}}, {{"F_STORAGE", "MINE"}}},
        {"K3",
         {{"SDO_INITIAL", "10"}, {"SDO_NEXT", "20"}},
         {{"SDO_INDEX_SHAPE", "  INITIAL = 10, NEXT = 20  "}}},
        {"K4",
         {{"I_TBLSP", "IDX"}},
         {{"F_INDEX_FID", ix},
          {"F_INDEX_AREA", ix},
          {"F_INDEX_LEN", ix},
          {"B_INDEX_ROWID", ix},
          {"B_INDEX_SHAPE", ix},
          {"B_INDEX_USER", ix},
          {"S_INDEX_ALL", ix},
          {"S_INDEX_SP_FID", ix},
          {"LF_INDEXES", ix},
          {"LD_INDEX_DATA_ID", ix},
          {"LD_INDEX_ROWID", ix}}},
        {"K5", {{"D_TBLSP", "X"}, {"RASTER_BINARY_TYPE", "LONGRAW"}}, {}},
        {"K6",
         {{"LD_TBLSP", "LD"}, {"LD_INIT", "1M"}, {"B_STORAGE", "OWN"}},
         {{"LD_STORAGE", " TABLESPACE LD   STORAGE (FREELISTS 4  INITIAL 1M )"},
          {"B_STORAGE", "OWN"}}},
    };
    for (const auto& c : cases) {
        Records r({{c.keyword, c.given}});
        _DB_DbtuneFailedRow failed;
        ASSERT_EQ(DB_dbtune_insert(tc.get(), r.list(), r.count(), 1, &failed), 0) << c.keyword;
        auto t = tc.table();
        std::map<std::string, std::string> got =
            t.count(c.keyword) ? t[c.keyword] : std::map<std::string, std::string>();
        EXPECT_EQ(got, c.rows) << c.keyword;
    }
}

} // namespace dbtunetest

namespace dbtunetest {

TEST(DbtuneTable, ExhaustedMemoryFailsListingAndReadingCleanly) {
    NEED_TUNE(tc);
    tc.row("A", "F_STORAGE", "1");
    tc.row("A", "B_STORAGE", "2");
    tc.row("B", "F_STORAGE", "3");
    for (long n = 1;; ++n) {
        ZE_DBTUNEKEYWORD** list = nullptr;
        int count = -1, rc;
        bool fired;
        {
            ZesAllocFailure fail(n);
            rc = DB_dbtune_get_list(tc.get(), nullptr, nullptr, &list, &count);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(count, 2);
            ZES_dbtunekeywordinfo_free_list(list, count);
            break;
        }
        EXPECT_TRUE(rc == -12 || rc == -13) << n << ": " << rc;
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(count, 0);
    }
    for (long n = 1;; ++n) {
        DBTUNE_KEYWORD_INFO* info = nullptr;
        int rc;
        bool fired;
        {
            ZesAllocFailure fail(n, true);
            rc = db_read_layer_config(tc.get(), u"A", &info);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_B_STORAGE)), "2");
            break;
        }
        // A failed long-text read is read again with the short-text reader:
        // either a failure or the right value, never a wrong one.
        if (rc == 0) {
            EXPECT_EQ(txt(db_get_dbtune_str_param(info, DBTUNE_B_STORAGE)), "2") << n;
        }
        db_dbtune_config_free(tc.get());
    }
}

} // namespace dbtunetest
