// Log files on the test cluster: a log file filled through a descriptor,
// combined with another and read back, each checked against a plain set;
// descriptors and their refusals; names; and the clean-up at the end of a
// connection (temporary log files of this and of finished sessions, ids no
// log file names).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "LayerTestEnv.h"
#include "dbconn.h"
#include "dbkeyset_io.h"
#include "dblayer_config.h"
#include "dblog_io.h"
#include "dblog_io_int.h"
#include "dbregistry_io.h"
#include "dbs_systables.h"
#include "dbsetup_tables.h"
#include "dbtable_util.h"
#include "zelwstr.h"

using namespace insttest;

namespace {

struct LogLayer : Layer {
    ~LogLayer() { DB_log_end(get()); }
};

bool open(LogLayer& c) {
    if (!connectAs(c, "zel"))
        return false;
    ZES_wstrcpy(c->session_user, c->instance_owner);
    c->zel_id = 0;
    return DB_log_init(c.get()) == 0;
}

// The registered table LF_ROWS (ids 1..400, row-id column ID) and no log
// files of the owner.
void fixture(LogLayer& c) {
    startWithout({"TABLE zel.lf_rows", "TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                  "SEQUENCE zel.zel_logfile_lid_gen"});
    if (one("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' AND "
            "table_name = 'table_registry' AND column_name = 'table_name'") != "1") {
        startWithout({"TABLE zel.table_registry", "TABLE zel.column_registry"});
        ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    }
    db_transaction_commit(c.get());
    ASSERT_TRUE(raw("CREATE TABLE zel.lf_rows (id integer NOT NULL, name varchar(20))"));
    ASSERT_TRUE(raw("GRANT ALL ON zel.lf_rows TO zel"));
    ASSERT_TRUE(
        raw("INSERT INTO zel.lf_rows SELECT i, 'row ' || i FROM generate_series(1, 400) i"));
    ASSERT_TRUE(raw("DELETE FROM zel.table_registry WHERE table_name = 'LF_ROWS'"));
    ASSERT_TRUE(raw("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                    "rowid_column, object_flags, registration_date, minimum_id) SELECT "
                    "coalesce(max(registration_id), 0) + 1, 'LF_ROWS', 'ZEL', 'ID', 1, 1, 1 FROM "
                    "zel.table_registry"));
}

_ZE_LogFile record(const char16_t* name, bool persistent) {
    _ZE_LogFile r{};
    std::memcpy(r.tag, "LoG", 4);
    ZES_wstrcpy(r.logfile_name, name);
    ZES_wstrcpy(r.table_name, u"ZEL.LF_ROWS");
    r.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE |
              (persistent ? DB_LOG_FLAG_PERSISTENT : 0);
    return r;
}

// A log file made (mode 1) and filled with the ids.
void fill(LogLayer& c, const char16_t* name, bool persistent, const std::vector<LONG>& ids) {
    _ZE_LogFile r = record(name, persistent);
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(c.get(), &r, 1, &fd), 0);
    ASSERT_GT(fd, 0);
    ASSERT_EQ(DB_log_add_id_list(c.get(), fd, ids.data(), static_cast<LONG>(ids.size())), 0);
    ASSERT_EQ(DB_log_close(c.get(), fd), 0);
}

// Every id of a log file, read through a descriptor in batches of `batch`.
std::set<LONG> idsOf(LogLayer& c, const char16_t* name, LONG batch = 70) {
    _ZE_LogFile r = record(name, false);
    r.table_name[0] = 0;
    LONG fd = 0;
    EXPECT_EQ(DB_log_open(c.get(), &r, 0, &fd), 0);
    std::set<LONG> out;
    std::vector<LONG> buf(static_cast<size_t>(batch));
    int rc = 0;
    do {
        LONG n = 0;
        rc = DB_log_get_id_list(c.get(), fd, batch, buf.data(), &n);
        EXPECT_TRUE(rc == 0 || rc == -4) << rc;
        EXPECT_LE(n, batch);
        out.insert(buf.begin(), buf.begin() + n);
    } while (rc == 0);
    LONG n = 5;
    EXPECT_EQ(DB_log_get_id_list(c.get(), fd, batch, buf.data(), &n), -4);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(DB_log_close(c.get(), fd), 0);
    return out;
}

LONG logIoTestCountOf(LogLayer& c, const char16_t* name) {
    _ZE_LogFile r{};
    EXPECT_EQ(DB_log_get_by_name(c.get(), name, &r), 0);
    LONG n = -1;
    EXPECT_EQ(DB_log_count(c.get(), &r, &n), 0);
    return n;
}

} // namespace

// The next log-file id comes from a statement the connection keeps between
// log files, closed after each use when ZELDISLOGCUR is set; the ids stay
// distinct either way.
TEST(DbLog, TheNextIdStatementIsKeptUnlessLogCursorsAreDisabled) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(open(c));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    // Room for the statements the connection keeps (its budget).
    c->cache.max_cursors = 100;
    const CachedStatementSlot& slot = c->cache.fixed[DB_CUR_SELECT_LOG_LID_GEN_SEQUENCE];
    std::set<LONG> ids;
    const struct {
        const char16_t* name;
        int32_t disabled;
        int32_t in_use_after;
    } cases[] = {{u"KEPT_A", 0, 1}, {u"KEPT_B", 0, 1}, {u"KEPT_C", 1, 0}, {u"KEPT_D", 0, 1}};
    int32_t hits = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name, k.name + ZES_wstrlen(k.name)));
        c->log_cursor_disabled = k.disabled;
        _ZE_LogFile r = record(k.name, true);
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(c.get(), &r, 1, &fd), 0);
        ASSERT_EQ(DB_log_close(c.get(), fd), 0);
        _ZE_LogFile got{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), k.name, &got), 0);
        ids.insert(got.logfile_id);
        EXPECT_EQ(slot.in_use, k.in_use_after);
        if (k.in_use_after && hits > 0) {
            EXPECT_EQ(slot.hits, hits + 1); // the same statement ran again
        }
        hits = slot.in_use ? slot.hits : 0;
    }
    EXPECT_EQ(ids.size(), 4u);
    c->log_cursor_disabled = 0;
}

// The records of log files whose target is a layer name that layer and its
// spatial column, read from the table's layer for the first such record
// and lent to the next one of the same table.
TEST(DbLog, ALayerTargetsRecordsNameTheLayerAndItsColumn) {
    ORA_NEED_PG();
    CatalogLayer setup;
    ASSERT_TRUE(connectUser(setup, "zel"));
    ASSERT_NO_FATAL_FAILURE(layerTables(setup));
    LogLayer c;
    ASSERT_TRUE(open(c));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(raw("ALTER TABLE zel.lf_rows ADD COLUMN shape integer"));
    ASSERT_EQ(
        (layerRow(31, "ZEL", "LF_ROWS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")), 0);
    for (const char16_t* name : {u"LAYER_A", u"LAYER_B"}) {
        _ZE_LogFile r = record(name, true);
        r.flags = (r.flags & ~DB_LOG_FLAG_TABLE) | DB_LOG_FLAG_LAYER;
        ZES_wstrcpy(r.spatial_column, u"SHAPE");
        r.layer_id = 31;
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(c.get(), &r, 1, &fd), 0);
        ASSERT_EQ(DB_log_close(c.get(), fd), 0);
    }
    // Read back from the owner's table by a connection of its own.
    LogLayer d;
    ASSERT_TRUE(open(d));
    _ZE_LogFile* list = nullptr;
    LONG n = 0;
    ASSERT_EQ(DB_log_get_by_owner(d.get(), nullptr, &list, &n), 0);
    int layered = 0;
    for (LONG i = 0; i < n; ++i) {
        if ((list[i].flags & DB_LOG_FLAG_LAYER) == 0)
            continue;
        ++layered;
        EXPECT_EQ(list[i].layer_id, 31);
        EXPECT_EQ(dbtest::S(list[i].spatial_column), u"SHAPE");
        EXPECT_EQ(dbtest::S(list[i].table_name), u"ZEL.LF_ROWS");
    }
    DB_log_free_list(list);
    EXPECT_EQ(layered, 2);
    raw("DELETE FROM zel.layers WHERE layer_id = 31");
    // The layer caches the lookups made, as an instance's close does.
    db_catalog_free(c.get());
    db_catalog_free(d.get());
}

// The log-file system tables of a user take the clauses of the user's
// log-file keyword: a clause the database refuses stops the creation at
// that table (-288), and the keyword's valid clauses make all of them.
TEST(DbLog, TheSystemTablesTakeTheClausesOfTheUsersLogFileKeyword) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(open(c));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    const bool own_dbtune = one("SELECT count(*) FROM information_schema.tables WHERE "
                                "table_schema = 'zel' AND table_name = 'dbtune'") != "1";
    if (own_dbtune) {
        ASSERT_TRUE(raw("CREATE TABLE zel.dbtune (keyword varchar(32) NOT NULL, parameter_name "
                        "varchar(32) NOT NULL, config_string text); GRANT ALL ON zel.dbtune TO "
                        "zel"));
    }
    const std::string made =
        "SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class c JOIN pg_namespace n "
        "ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND relname IN ('zel_logfiles', "
        "'zel_logfile_data', 'zel_logfile_data_idx1', 'zel_logfile_data_idx2', "
        "'zel_logfile_lid_gen')";
    const struct {
        const char* parameter;
        const char* clause;
        int rc;
        const char* objects;
    } cases[] = {
        {"LF_STORAGE", "NO_SUCH_CLAUSE 7", -288, nullptr},
        {"LF_INDEXES", "NO_SUCH_CLAUSE 7", -288, nullptr},
        {"LD_STORAGE", "NO_SUCH_CLAUSE 7", -288, "zel_logfiles"},
        {"LD_INDEX_ROWID", "NO_SUCH_CLAUSE 7", -288,
         "zel_logfile_data,zel_logfile_data_idx1,zel_logfiles"},
        {"LF_INDEXES", "PCTFREE 0 INITRANS 4", 0,
         "zel_logfile_data,zel_logfile_data_idx1,zel_logfile_data_idx2,zel_logfile_lid_gen,"
         "zel_logfiles"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.parameter) + " " + k.clause);
        startWithout({"TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                      "SEQUENCE zel.zel_logfile_lid_gen"});
        ASSERT_TRUE(raw("DELETE FROM zel.dbtune WHERE keyword = 'LOGFILE_ZEL'"));
        ASSERT_TRUE(raw(std::string("INSERT INTO zel.dbtune VALUES ('LOGFILE_ZEL', '") +
                        k.parameter + "', '" + k.clause + "')"));
        db_dbtune_config_free(c.get());
        EXPECT_EQ(DB_log_system_tables_create(c.get()), k.rc);
        db_transaction_rollback(c.get());
        EXPECT_EQ(one(made.c_str()), k.objects ? k.objects : "NULL");
    }
    ASSERT_TRUE(raw("DELETE FROM zel.dbtune WHERE keyword = 'LOGFILE_ZEL'"));
    if (own_dbtune) {
        startWithout({"TABLE zel.dbtune"});
    }
    db_dbtune_config_free(c.get());
    startWithout({"TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                  "SEQUENCE zel.zel_logfile_lid_gen"});
}

// Where a connection keeps its temporary log files: its server
// configuration, with a pool of log-file tables of the instance.
struct Placement {
    const char* what;
    int32_t standalone, session, pool;
};
const Placement kPlacements[] = {
    {"shared table only", 0, 0, 0},
    {"stand-alone tables, then the session table", 2, 1, 0},
    {"the session table", 0, 1, 0},
    {"pool tables", 1, 1, 3},
};

// The pool: its catalogue, `size` tables and the live servers' rows.
void pool(LogLayer& c, int32_t size) {
    startWithout({"TABLE zel.zel_logfile_pool", "TABLE zel.process_information",
                  "TABLE zel.zel_logpool_1", "TABLE zel.zel_logpool_2", "TABLE zel.zel_logpool_3",
                  "TABLE zel.zel_logpool_5"});
    if (size <= 0)
        return;
    ASSERT_TRUE(raw("CREATE TABLE zel.process_information (zel_id integer NOT NULL)"));
    ASSERT_TRUE(
        raw("INSERT INTO zel.process_information VALUES (" + std::to_string(c->zel_id) + ")"));
    ASSERT_TRUE(raw("CREATE TABLE zel.zel_logfile_pool (table_id integer PRIMARY KEY, zel_id "
                    "integer)"));
    ASSERT_TRUE(raw("GRANT ALL ON zel.zel_logfile_pool, zel.process_information TO zel"));
    ASSERT_EQ(db_update_logfile_pool(c.get(), size), 0);
}

bool openPlaced(LogLayer& c, const Placement& p) {
    if (!open(c))
        return false;
    c->max_standalone_logs = p.standalone;
    c->allow_session_log_file = p.session;
    c->logfile_pool_size = p.pool;
    c->zel_id = 9000 + p.standalone * 10 + p.session;
    return DB_log_init(c.get()) == 0;
}

TEST(DbLog, AFileFilledCombinedAndReadBackEqualsAPlainSet) {
    ORA_NEED_PG();
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        LogLayer c;
        ASSERT_TRUE(openPlaced(c, p));
        fixture(c);
        pool(c, p.pool);
        ASSERT_FALSE(HasFatalFailure());

        // 250 ids (with repeats, 0 and negatives, which are skipped) and 180
        // others overlapping them.
        std::vector<LONG> a, b;
        std::set<LONG> sa, sb;
        for (LONG i = 0; i < 250; ++i) {
            a.push_back(1 + (i * 7) % 300);
            sa.insert(a.back());
        }
        a.push_back(0);
        a.push_back(-5);
        a.push_back(a.front());
        for (LONG i = 0; i < 180; ++i) {
            b.push_back(150 + i);
            sb.insert(b.back());
        }
        fill(c, u"LF_A", true, a);
        fill(c, u"zel.lf_b", false, b);
        EXPECT_EQ(idsOf(c, u"LF_A"), sa);
        EXPECT_EQ(idsOf(c, u"ZEL.LF_B", 250), sb);
        EXPECT_EQ(logIoTestCountOf(c, u"LF_A"), static_cast<LONG>(sa.size()));

        // The stored records: owner, target, persistence, session.
        _ZE_LogFile ra{}, rb{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), u"ZEL|LF_A", &ra), 0);
        ASSERT_EQ(DB_log_get_by_name(c.get(), u"ZEL:LF_B", &rb), 0);
        EXPECT_EQ(dbtest::S(ra.logfile_name), u"ZEL.LF_A");
        EXPECT_EQ(dbtest::S(ra.table_name), u"ZEL.LF_ROWS");
        EXPECT_EQ(ra.flags & DB_LOG_FLAG_PERSISTENT, DB_LOG_FLAG_PERSISTENT);
        EXPECT_EQ(ra.session_tag, 0u);
        EXPECT_NE(rb.session_tag, 0u);
        EXPECT_EQ(ra.registration_id, rb.registration_id);
        EXPECT_GT(ra.registration_id, 0);

        const struct {
            LONG op;
            const char16_t* name;
        } ops[] = {{1, u"LF_AND"}, {2, u"LF_OR"}, {3, u"LF_MINUS"}, {4, u"LF_XOR"}};
        for (const auto& o : ops) {
            SCOPED_TRACE(o.op);
            std::set<LONG> want;
            for (LONG id = 1; id <= 400; ++id) {
                bool x = sa.count(id) != 0, y = sb.count(id) != 0;
                if ((o.op == 1 && x && y) || (o.op == 2 && (x || y)) || (o.op == 3 && x && !y) ||
                    (o.op == 4 && x != y))
                    want.insert(id);
            }
            LONG n = -1;
            ASSERT_EQ(DB_log_combine(c.get(), u"LF_A", u"LF_B", o.name, o.op, &n), 0);
            EXPECT_EQ(n, static_cast<LONG>(want.size()));
            EXPECT_EQ(idsOf(c, o.name), want);
        }
        // A result that names an input replaces it and leaves nothing else.
        LONG n = 0;
        ASSERT_EQ(DB_log_combine(c.get(), u"LF_A", u"LF_B", u"LF_A", 1, &n), 0);
        EXPECT_EQ(idsOf(c, u"LF_A"), idsOf(c, u"LF_AND"));
        EXPECT_EQ(one("SELECT count(*) FROM zel.zel_logfiles WHERE logfile_name LIKE 'XX%'"), "0");
        // Unknown operations and existing results change nothing.
        EXPECT_EQ(DB_log_combine(c.get(), u"LF_A", u"LF_B", u"LF_NEW", 5, &n), -66);
        EXPECT_EQ(DB_log_combine(c.get(), u"LF_A", u"LF_B", u"LF_OR", 2, &n), -252);
        EXPECT_EQ(DB_log_get_by_name(c.get(), u"LF_NEW", &ra), -43);

        // Copy, sort, listings.
        ASSERT_EQ(DB_log_copy(c.get(), u"LF_OR", u"LF_COPY"), 0);
        EXPECT_EQ(idsOf(c, u"LF_COPY"), idsOf(c, u"LF_OR"));
        _ZE_LogFile* list = nullptr;
        LONG count = 0;
        ASSERT_EQ(DB_log_get_by_owner(c.get(), nullptr, &list, &count), 0);
        std::set<std::u16string> names;
        for (LONG i = 0; i < count; ++i)
            names.insert(dbtest::S(list[i].logfile_name));
        DB_log_free_list(list);
        EXPECT_EQ(names,
                  (std::set<std::u16string>{u"ZEL.LF_A", u"ZEL.LF_B", u"ZEL.LF_AND", u"ZEL.LF_OR",
                                            u"ZEL.LF_MINUS", u"ZEL.LF_XOR", u"ZEL.LF_COPY"}));
        ASSERT_EQ(DB_log_get_by_table(c.get(), u"", u"LF_ROWS", &list, &count), 0);
        EXPECT_EQ(count, 7);
        DB_log_free_list(list);

        // Deleting one removes its row and (immediate mode) its ids.
        ASSERT_EQ(DB_log_get_by_name(c.get(), u"LF_COPY", &ra), 0);
        ASSERT_EQ(DB_log_delete(c.get(), u"LF_COPY"), 0);
        EXPECT_EQ(DB_log_delete(c.get(), u"LF_COPY"), -43);
        EXPECT_EQ(one(("SELECT count(*) FROM zel.zel_logfile_data WHERE logfile_data_id = " +
                       std::to_string(ra.logfile_data_id))
                          .c_str()),
                  "0");
    }
}

TEST(DbLog, DescriptorsKeepTheirRules) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(open(c));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    fill(c, u"LF_R", false, {5, 6, 7});

    _ZE_LogFile r = record(u"LF_R", false);
    LONG fd = 0, ids[3] = {1, 2, 3}, n = 0;
    EXPECT_EQ(DB_log_open(c.get(), &r, 3, &fd), -252);
    r = record(u"LF_NONE", false);
    EXPECT_EQ(DB_log_open(c.get(), &r, 2, &fd), -43);
    EXPECT_EQ(DB_log_open(c.get(), &r, 0, &fd), -43);
    EXPECT_EQ(DB_log_open(c.get(), &r, 4, &fd), -66);
    EXPECT_EQ(DB_log_add_id_list(c.get(), 0, ids, 3), -45);
    EXPECT_EQ(DB_log_close(c.get(), 77), -45);

    // One writer per log file; a reader sees the writer's pending ids.
    r = record(u"LF_R", false);
    LONG w = 0, rd = 0, w2 = 0;
    ASSERT_EQ(DB_log_open(c.get(), &r, 2, &w), 0);
    EXPECT_EQ(DB_log_open(c.get(), &r, 2, &w2), -46);
    ASSERT_EQ(DB_log_add_id_list(c.get(), w, ids, 3), 0);
    EXPECT_EQ(DB_log_get_id_list(c.get(), w, 10, ids, &n), -44);
    ASSERT_EQ(DB_log_open(c.get(), &r, 0, &rd), 0);
    LONG got[10] = {};
    EXPECT_EQ(DB_log_get_id_list(c.get(), rd, 10, got, &n), -4);
    EXPECT_EQ(std::vector<LONG>(got, got + n), (std::vector<LONG>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(DB_log_add_id_list(c.get(), rd, ids, 3), -44);
    EXPECT_EQ(DB_log_delete(c.get(), u"LF_R"), -253);
    // Deletes after adds write the adds first.
    LONG gone[2] = {2, 6};
    ASSERT_EQ(DB_log_add_id_list(c.get(), w, gone, 0), 0);
    ASSERT_EQ(DB_log_delete_id_list(c.get(), w, gone, 2), 0);
    EXPECT_EQ(DB_log_close(c.get(), w), 0);
    EXPECT_EQ(DB_log_close(c.get(), rd), 0);
    EXPECT_EQ(idsOf(c, u"LF_R"), (std::set<LONG>{1, 3, 5, 7}));

    // Overwrite empties; the sort removes repeats.
    ASSERT_EQ(DB_log_open(c.get(), &r, 1, &w), 0);
    LONG twice[4] = {9, 9, 9, 4};
    ASSERT_EQ(DB_log_add_id_list(c.get(), w, twice, 4), 0);
    ASSERT_EQ(DB_log_close(c.get(), w), 0);
    EXPECT_EQ(one(("SELECT count(*) FROM zel.zel_logfile_data WHERE logfile_data_id = " +
                   std::to_string(r.logfile_data_id))
                      .c_str()),
              "4");
    EXPECT_EQ(DB_log_sort(c.get(), u"LF_R", &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(one(("SELECT count(*) FROM zel.zel_logfile_data WHERE logfile_data_id = " +
                   std::to_string(r.logfile_data_id))
                      .c_str()),
              "2");

    // A table without a row-id column cannot be a log file's target; a
    // log file of another owner cannot be made.
    ASSERT_TRUE(raw("UPDATE zel.table_registry SET object_flags = 0 WHERE table_name = 'LF_ROWS'"));
    _ZE_LogFile bad = record(u"LF_BAD", false);
    EXPECT_EQ(DB_log_create(c.get(), &bad), -186);
    bad = record(u"ALICE.LF_BAD", false);
    EXPECT_EQ(DB_log_create(c.get(), &bad), -44);
    ASSERT_TRUE(raw("UPDATE zel.table_registry SET object_flags = 1 WHERE table_name = 'LF_ROWS'"));

    // Without the log system nothing is done.
    DB_log_end(c.get());
    EXPECT_EQ(DB_log_open(c.get(), &r, 0, &fd), -44);
    EXPECT_EQ(DB_log_delete(c.get(), u"LF_R"), -44);
}

TEST(DbLog, NamesSplitAtEverySeparatorAndNamesAreMadePerSession) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(open(c));
    for (const char16_t* text : {u"mapuser|lf1", u"mapuser,lf1", u"mapuser:lf1", u"mapuser;lf1",
                                 u"mapuser!lf1", u"mapuser lf1", u"MAPUSER.LF1", u"mapuser\\lf1"}) {
        dblog::LogName n;
        ASSERT_EQ(dblog::parseName(c.get(), text, std::u16string(), &n), 0)
            << dbtest::S(text).size();
        EXPECT_EQ(n.owner, u"MAPUSER");
        EXPECT_EQ(n.name, u"LF1");
    }
    dblog::LogName n;
    EXPECT_EQ(dblog::parseName(c.get(), u"\"Mixed\"", std::u16string(), &n), 0);
    EXPECT_EQ(n.name, u"Mixed");
    EXPECT_EQ(n.owner, u"ZEL");
    for (const char16_t* bad : {u"", u"owner.", u"a'b.c", u"x\"y z\".n"})
        EXPECT_EQ(dblog::parseName(c.get(), bad, std::u16string(), &n), -66);

    c->zel_id = 1234;
    ASSERT_EQ(DB_log_init(c.get()), 0);
    WCHAR made[226];
    ASSERT_EQ(DB_log_make_name(c.get(), made), 0);
    EXPECT_EQ(dbtest::S(made), u"ZEL.XX00001234_0");
    ASSERT_EQ(DB_log_make_name(c.get(), made), 0);
    EXPECT_EQ(dbtest::S(made), u"ZEL.XX00001234_1");
}

namespace {
int deadSessions(void*, LONG id, void** info) {
    static int alive = 1;
    *info = id == 99999 ? nullptr : &alive;
    return *info ? 0 : -1;
}
} // namespace

TEST(DbLog, TheEndOfAConnectionRemovesTemporaryLogFilesOfEndedSessionsAndOrphanedIds) {
    ORA_NEED_PG();
    {
        LogLayer c;
        ASSERT_TRUE(open(c));
        fixture(c);
        ASSERT_FALSE(HasFatalFailure());
        fill(c, u"LF_KEEP", true, {1, 2, 3});
        fill(c, u"LF_TEMP", false, {4, 5});
        // A temporary log file of a session that is gone, one of a session
        // that still runs, and ids no log file names.
        fill(c, u"LF_DEAD", false, {6});
        fill(c, u"LF_LIVE", false, {7});
        ASSERT_TRUE(
            raw("UPDATE zel.zel_logfiles SET session_tag = 99999 WHERE logfile_name = 'LF_DEAD'"));
        ASSERT_TRUE(
            raw("UPDATE zel.zel_logfiles SET session_tag = 4242 WHERE logfile_name = 'LF_LIVE'"));
        ASSERT_TRUE(raw("INSERT INTO zel.zel_logfile_data VALUES (-1, 8), (123456, 9)"));
        c->server_link.CB_proc_info_get_by_id = reinterpret_cast<DB_ServerCallback>(&deadSessions);
        EXPECT_EQ(DB_log_end(c.get()), 0);
        EXPECT_EQ(DB_log_end(c.get()), 0);
    }
    EXPECT_EQ(
        one("SELECT string_agg(logfile_name, ',' ORDER BY logfile_name) FROM zel.zel_logfiles"),
        "LF_KEEP,LF_LIVE");
    EXPECT_EQ(one("SELECT string_agg(zel_row_id::text, ',' ORDER BY zel_row_id) FROM "
                  "zel.zel_logfile_data"),
              "1,2,3,7");
}

// The keyset table of a connection: created once, ids in turn, a keyset's
// rows deleted alone, dropped only under its own name.
TEST(DbKeyset, ATableOfTheConnectionKeepsItsKeysetsApart) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(open(c));
    LONG id = 0;
    EXPECT_EQ(DB_keysettable_get_keyset_id(c.get(), &id), -113);
    EXPECT_EQ(DB_keysettable_delete_keyset(c.get(), 1), -113);
    WCHAR name[226] = {0}, again[226] = {0};
    ASSERT_EQ(DB_keysettable_create(c.get(), name), 0);
    ASSERT_EQ(DB_keysettable_create(c.get(), again), 0);
    EXPECT_EQ(dbtest::S(name), dbtest::S(again));
    ASSERT_EQ(DB_keysettable_get_keyset_id(c.get(), &id), 0);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(DB_keysettable_get_keyset_id(c.get(), &id), 0);
    EXPECT_EQ(id, 2);
    const std::string t = oradrv::toUtf8(dbtest::S(name));
    ASSERT_EQ(as(c, ("INSERT INTO " + t + " (KEYSET_ID, LONG_VAL) VALUES (1, 10)").c_str()), 0);
    ASSERT_EQ(as(c, ("INSERT INTO " + t + " (KEYSET_ID, LONG_VAL) VALUES (2, 20)").c_str()), 0);
    ASSERT_EQ(DB_keysettable_delete_keyset(c.get(), 1), 0);
    EXPECT_EQ(one(("SELECT string_agg(long_val::text, ',') FROM zel." + t).c_str()), "20");
    EXPECT_EQ(DB_keysettable_remove(c.get(), u"keyset_0; DROP TABLE x"), -66);
    ASSERT_EQ(DB_keysettable_remove(c.get(), name), 0);
    EXPECT_EQ(DB_keysettable_get_keyset_id(c.get(), &id), -113);
}

// Keyset tables are named by the connection's engine id, so that two
// connections never share one; a user who cannot make the table gets one
// from the engine's package in the engine owner's schema.
TEST(DbKeyset, EachConnectionHasItsOwnTableMadeByTheUserOrThePackage) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.keyset_7001", "TABLE zel.keyset_7002", "VIEW bob.keyset_7002",
                  "TABLE bob.keyset_7002"});
    ASSERT_TRUE(raw("CREATE SCHEMA IF NOT EXISTS bob AUTHORIZATION bob"));
    // bob's own name is taken by something that is no keyset table.
    ASSERT_TRUE(raw("CREATE VIEW bob.keyset_7002 AS SELECT 1 AS x"));
    // The engine owner's package makes tables in its schema with the rights
    // the site gives it (here: the caller's).
    ASSERT_TRUE(raw("GRANT CREATE ON SCHEMA zel TO bob"));
    const struct {
        const char* user;
        int32_t zel_id;
        const char16_t* name;
        const char* table; // as the test reads it
    } cases[] = {{"zel", 7001, u"keyset_7001", "zel.keyset_7001"},
                 {"bob", 7002, u"ZEL.keyset_7002", "zel.keyset_7002"}};
    LogLayer first;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.user);
        LogLayer own;
        LogLayer& c = k.zel_id == 7001 ? first : own;
        ASSERT_TRUE(connectAs(c, k.user));
        ZES_wstrcpy(c->instance_owner, u"ZEL");
        c->zel_id = k.zel_id;
        WCHAR name[226] = {0};
        ASSERT_EQ(DB_keysettable_create(c.get(), name), 0);
        EXPECT_EQ(dbtest::S(name), k.name);
        LONG a = 0, b = 0;
        ASSERT_EQ(DB_keysettable_get_keyset_id(c.get(), &a), 0);
        ASSERT_EQ(DB_keysettable_get_keyset_id(c.get(), &b), 0);
        const std::string t = oradrv::toUtf8(dbtest::S(name));
        ASSERT_EQ(as(c, ("INSERT INTO " + t + " (KEYSET_ID, LONG_VAL) VALUES (" +
                         std::to_string(a) + ", 10)")
                            .c_str()),
                  0);
        ASSERT_EQ(as(c, ("INSERT INTO " + t + " (KEYSET_ID, LONG_VAL) VALUES (" +
                         std::to_string(b) + ", 20)")
                            .c_str()),
                  0);
        ASSERT_EQ(DB_keysettable_delete_keyset(c.get(), a), 0);
        EXPECT_EQ(
            one((std::string("SELECT string_agg(long_val::text, ',') FROM ") + k.table).c_str()),
            "20");
        if (k.zel_id == 7002) {
            // The first connection's table is still its own.
            EXPECT_EQ(one("SELECT count(*) FROM zel.keyset_7001"), "1");
            ASSERT_EQ(DB_keysettable_remove(c.get(), name), 0);
            EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                          "'zel' AND table_name = 'keyset_7002'"),
                      "0");
        }
    }
    WCHAR name[226] = {0};
    ASSERT_EQ(DB_keysettable_create(first.get(), name), 0);
    ASSERT_EQ(DB_keysettable_remove(first.get(), name), 0);
    ASSERT_TRUE(raw("DROP VIEW bob.keyset_7002"));
    ASSERT_TRUE(raw("REVOKE CREATE ON SCHEMA zel FROM bob"));
}

namespace {

std::string count(const std::string& sql) {
    return one(("SELECT count(*) FROM " + sql).c_str());
}

bool tableExists(const char* name) {
    return one((std::string("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                            "'zel' AND table_name = '") +
                name + "'")
                   .c_str()) == "1";
}

std::set<LONG> range(LONG from, LONG to, LONG step = 1) {
    std::set<LONG> out;
    for (LONG i = from; i <= to; i += step)
        out.insert(i);
    return out;
}

void fillSet(LogLayer& c, const char16_t* name, const std::set<LONG>& ids) {
    fill(c, name, false, std::vector<LONG>(ids.begin(), ids.end()));
}

} // namespace

// The statements that register a log file's row, delete it by name and
// rename a reused temporary log file's row are kept between log files as
// the next-id one is (closed after each use when ZELDISLOGCUR is set); the log files they
// touch read back as written either way.
TEST(DbLog, TheNameStatementsAreKeptUnlessLogCursorsAreDisabled) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(openPlaced(c, {"", 2, 0, 0}));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    c->cache.max_cursors = 100;
    const CachedStatementSlot& deleted = c->cache.fixed[DB_CUR_LOGFILE_DELETE];
    const CachedStatementSlot& renamed = c->cache.fixed[DB_CUR_UPDATE_LOGFILE_NAME];
    const CachedStatementSlot& registered = c->cache.fixed[DB_CUR_LOGFILE_INSERT];
    const struct {
        const char16_t* persistent;
        const char16_t* first;
        const char16_t* reused;
        int32_t disabled;
    } cases[] = {{u"KEPT_P1", u"KEPT_T1", u"KEPT_U1", 0},
                 {u"KEPT_P2", u"KEPT_T2", u"KEPT_U2", 0},
                 {u"KEPT_P3", u"KEPT_T3", u"KEPT_U3", 1},
                 {u"KEPT_P4", u"KEPT_T4", u"KEPT_U4", 0}};
    int32_t deletes = 0, renames = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.persistent, k.persistent + ZES_wstrlen(k.persistent)));
        c->log_cursor_disabled = k.disabled;
        const int32_t kept = k.disabled ? 0 : 1;
        fill(c, k.persistent, true, {1, 2, 3});
        EXPECT_EQ(registered.in_use, kept);
        EXPECT_EQ(idsOf(c, k.persistent), (std::set<LONG>{1, 2, 3}));
        ASSERT_EQ(DB_log_delete(c.get(), k.persistent), 0);
        _ZE_LogFile gone{};
        EXPECT_EQ(DB_log_get_by_name(c.get(), k.persistent, &gone), -43);
        EXPECT_EQ(DB_log_delete(c.get(), k.persistent), -43);
        EXPECT_EQ(deleted.in_use, kept);
        if (kept && deletes > 0) {
            EXPECT_EQ(deleted.hits, deletes + 1); // the same statement ran again
        }
        deletes = deleted.in_use ? deleted.hits : 0;
        // A temporary log file in a table of its own leaves its entry to
        // the next one, whose row is renamed.
        fill(c, k.first, false, {4, 5});
        ASSERT_EQ(DB_log_delete(c.get(), k.first), 0);
        fill(c, k.reused, false, {6, 7, 8});
        EXPECT_EQ(idsOf(c, k.reused), (std::set<LONG>{6, 7, 8}));
        EXPECT_EQ(renamed.in_use, kept);
        // The first temporary log file of a later round reuses the entry
        // the round before left: two renames.
        if (kept && renames > 0) {
            EXPECT_EQ(renamed.hits, renames + 2);
        }
        renames = renamed.in_use ? renamed.hits : 0;
        ASSERT_EQ(DB_log_delete(c.get(), k.reused), 0);
    }
    c->log_cursor_disabled = 0;
}

// The by-name read of one's own log files and the delete of a log file's
// ids from the shared data table are kept between uses (closed after each
// use when ZELDISLOGCUR is set): lookups give the rows as written, a name
// without a row is not found, and a deleted log file leaves no id behind.
TEST(DbLog, TheByNameReadAndTheDataDeleteAreKeptUnlessLogCursorsAreDisabled) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(openPlaced(c, {"", 2, 0, 0}));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    c->cache.max_cursors = 100;
    const CachedStatementSlot& read = c->cache.fixed[DB_CUR_LOGFILE_QUERY];
    const CachedStatementSlot& emptied = c->cache.fixed[DB_CUR_LOGFILE_DATA_DELETE];
    const struct {
        const char16_t* name;
        std::vector<LONG> ids;
        int32_t disabled;
    } cases[] = {{u"READ_1", {1, 2, 3}, 0},
                 {u"READ_2", {10, 20}, 0},
                 {u"READ_3", {7}, 1},
                 {u"READ_4", {4, 5, 6, 7}, 0}};
    int32_t reads = 0, deletes = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name, k.name + ZES_wstrlen(k.name)));
        c->log_cursor_disabled = k.disabled;
        const int32_t kept = k.disabled ? 0 : 1;
        fill(c, k.name, true, k.ids);
        _ZE_LogFile r{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), k.name, &r), 0);
        EXPECT_EQ(dbtest::S(r.logfile_name), u"ZEL." + std::u16string(k.name));
        EXPECT_EQ(r.logfile_data_id, r.logfile_id);
        EXPECT_EQ(r.session_tag, 0u);
        EXPECT_EQ(std::string(r.tag), "LoG");
        EXPECT_EQ(read.in_use, kept);
        if (kept && reads > 0) {
            EXPECT_GT(read.hits, reads); // the same statement ran again
        }
        _ZE_LogFile none{};
        EXPECT_EQ(DB_log_get_by_name(c.get(), u"READ_NONE", &none), -43);
        EXPECT_EQ(read.in_use, kept);
        reads = read.in_use ? read.hits : 0;
        const std::string data_id = std::to_string(r.logfile_data_id);
        EXPECT_EQ(count("zel.zel_logfile_data WHERE logfile_data_id = " + data_id),
                  std::to_string(k.ids.size()));
        ASSERT_EQ(DB_log_delete(c.get(), k.name), 0);
        EXPECT_EQ(count("zel.zel_logfile_data WHERE logfile_data_id = " + data_id), "0");
        EXPECT_EQ(DB_log_get_by_name(c.get(), k.name, &none), -43);
        EXPECT_EQ(emptied.in_use, kept);
        if (kept && deletes > 0) {
            EXPECT_EQ(emptied.hits, deletes + 1);
        }
        deletes = emptied.in_use ? emptied.hits : 0;
    }
    c->log_cursor_disabled = 0;
}

// A writer's adds and deletes go through the statements its entry keeps
// while open (one array of ids per batch, the data id bound in every row):
// across several batches, with the same ids in another log file of the
// shared table and in a temporary one of a table of its own, each log file
// ends with exactly its own ids; the entry's statements go with its close.
TEST(DbLog, AWritersBatchesOfAddsAndDeletesTouchOnlyItsOwnIds) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(openPlaced(c, {"", 2, 1, 0}));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    const std::set<LONG> all = range(1, 330), other = range(1, 330, 2);
    fillSet(c, u"SHARED_B", other);
    const struct {
        const char16_t* name;
        bool persistent;
    } cases[] = {{u"SHARED_A", true}, {u"OWN_A", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name, k.name + ZES_wstrlen(k.name)));
        _ZE_LogFile r = record(k.name, k.persistent);
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(c.get(), &r, 1, &fd), 0);
        const std::vector<LONG> ids(all.begin(), all.end());
        ASSERT_EQ(DB_log_add_id_list(c.get(), fd, ids.data(), static_cast<LONG>(ids.size())), 0);
        // Every third id leaves again, in two calls.
        std::vector<LONG> gone;
        for (LONG id : all)
            if (id % 3 == 0)
                gone.push_back(id);
        const LONG half = static_cast<LONG>(gone.size() / 2);
        ASSERT_EQ(DB_log_delete_id_list(c.get(), fd, gone.data(), half), 0);
        ASSERT_EQ(DB_log_delete_id_list(c.get(), fd, gone.data() + half,
                                        static_cast<LONG>(gone.size()) - half),
                  0);
        const dblog::LogEntry* entry = nullptr;
        for (const dblog::LogEntry* e = c->log_system->head; e && !entry; e = e->next)
            if (e->number == fd)
                entry = e;
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->statements, nullptr);
        ASSERT_EQ(DB_log_close(c.get(), fd), 0);
        for (const dblog::LogEntry* e = c->log_system->head; e; e = e->next)
            EXPECT_EQ(e->statements, nullptr);
        std::set<LONG> want;
        for (LONG id : all)
            if (id % 3 != 0)
                want.insert(id);
        EXPECT_EQ(idsOf(c, k.name), want);
        EXPECT_EQ(idsOf(c, u"SHARED_B"), other);
    }
}

TEST(DbLog, TemporaryLogFilesOfTheConnectionLiveInStandAloneAndSessionTables) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(openPlaced(c, {"", 2, 1, 0}));
    fixture(c);
    ASSERT_FALSE(HasFatalFailure());
    const std::set<LONG> s1 = range(1, 250), s2 = range(100, 300, 3), s3 = range(200, 400, 2),
                         s4 = range(1, 400, 7);
    fillSet(c, u"T1", s1);
    fillSet(c, u"T2", s2);
    fillSet(c, u"T3", s3);
    fillSet(c, u"T4", s4);

    // Where each went, and the ids in its table.
    const struct {
        const char16_t* name;
        LONG flag;
        const char16_t* table;
    } placed[] = {{u"T1", DB_LOG_FLAG_STANDALONE, u"ZEL_logdata9021_1"},
                  {u"T2", DB_LOG_FLAG_STANDALONE, u"ZEL_logdata9021_2"},
                  {u"T3", DB_LOG_FLAG_SESSION, u"ZEL.ZEL_session_9021"},
                  {u"T4", DB_LOG_FLAG_SESSION, u"ZEL.ZEL_session_9021"}};
    for (const auto& p : placed) {
        _ZE_LogFile r{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), p.name, &r), 0);
        EXPECT_EQ(r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION), p.flag);
        EXPECT_EQ(dbtest::S(r.logfile_data_table), p.table);
        EXPECT_EQ(r.logfile_pool_id, 0);
    }
    EXPECT_EQ(count("zel.zel_logdata9021_1"), std::to_string(s1.size()));
    EXPECT_EQ(count("zel.zel_session_9021"), std::to_string(s3.size() + s4.size()));
    EXPECT_EQ(count("zel.zel_logfile_data"), "0");
    EXPECT_EQ(idsOf(c, u"T1"), s1);
    EXPECT_EQ(idsOf(c, u"T3"), s3);
    EXPECT_EQ(logIoTestCountOf(c, u"T4"), static_cast<LONG>(s4.size()));

    // Sets across a stand-alone and a session table.
    LONG n = 0;
    ASSERT_EQ(DB_log_combine(c.get(), u"T1", u"T3", u"T5", 3, &n), 0);
    std::set<LONG> s5;
    for (LONG id : s1)
        if (!s3.count(id))
            s5.insert(id);
    EXPECT_EQ(n, static_cast<LONG>(s5.size()));
    EXPECT_EQ(idsOf(c, u"T5"), s5);

    // One session log file of several goes with its rows only.
    ASSERT_EQ(DB_log_delete(c.get(), u"T3"), 0);
    EXPECT_EQ(idsOf(c, u"T4"), s4);
    EXPECT_EQ(count("zel.zel_session_9021"), std::to_string(s4.size() + s5.size()));

    // A deleted stand-alone log file is gone; its table and id serve the
    // next one.
    _ZE_LogFile t1{};
    ASSERT_EQ(DB_log_get_by_name(c.get(), u"T1", &t1), 0);
    ASSERT_EQ(DB_log_delete(c.get(), u"T1"), 0);
    EXPECT_EQ(DB_log_get_by_name(c.get(), u"T1", &t1), -43);
    _ZE_LogFile gone{};
    EXPECT_EQ(db_log_get_by_data_id(c.get(), t1.logfile_data_id, &gone), -43);
    EXPECT_EQ(count("zel.zel_logdata9021_1"), "0");
    const std::set<LONG> s6 = range(10, 20);
    fillSet(c, u"T6", s6);
    _ZE_LogFile t6{};
    ASSERT_EQ(DB_log_get_by_name(c.get(), u"T6", &t6), 0);
    EXPECT_EQ(t6.logfile_id, t1.logfile_id);
    EXPECT_EQ(dbtest::S(t6.logfile_data_table), u"ZEL_logdata9021_1");
    EXPECT_EQ(idsOf(c, u"T6"), s6);

    // By data id, the connection's own first; pending ids written on demand.
    _ZE_LogFile by_id{};
    ASSERT_EQ(db_log_get_by_data_id(c.get(), t6.logfile_data_id, &by_id), 0);
    EXPECT_EQ(dbtest::S(by_id.logfile_name), u"ZEL.T6");
    EXPECT_EQ(db_log_get_by_data_id(c.get(), 0, &by_id), -66);
    EXPECT_EQ(db_log_get_by_data_id(c.get(), 99999999, &by_id), -43);
    _ZE_LogFile w = record(u"T6", false);
    LONG fd = 0, more[2] = {21, 22};
    ASSERT_EQ(DB_log_open(c.get(), &w, 2, &fd), 0);
    ASSERT_EQ(DB_log_add_id_list(c.get(), fd, more, 2), 0);
    EXPECT_EQ(count("zel.zel_logdata9021_1"), std::to_string(s6.size()));
    ASSERT_EQ(db_log_flush_buffers(c.get()), 0);
    EXPECT_EQ(count("zel.zel_logdata9021_1"), std::to_string(s6.size() + 2));
    ASSERT_EQ(DB_log_close(c.get(), fd), 0);

    // Made persistent, a session log file moves into the shared table.
    _ZE_LogFile t4{};
    ASSERT_EQ(DB_log_get_by_name(c.get(), u"T4", &t4), 0);
    t4.flags |= DB_LOG_FLAG_PERSISTENT;
    ASSERT_EQ(DB_log_alter(c.get(), &t4), 0);
    ASSERT_EQ(DB_log_get_by_name(c.get(), u"T4", &t4), 0);
    EXPECT_EQ(t4.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION), 0);
    EXPECT_EQ(idsOf(c, u"T4"), s4);
    EXPECT_EQ(count("zel.zel_logfile_data"), std::to_string(s4.size()));
    EXPECT_EQ(count("zel.zel_session_9021"), std::to_string(s5.size()));

    // The listing: the shared table's rows and the connection's own.
    _ZE_LogFile* list = nullptr;
    LONG listed = 0;
    ASSERT_EQ(DB_log_get_by_owner(c.get(), nullptr, &list, &listed), 0);
    std::set<std::u16string> names;
    for (LONG i = 0; i < listed; ++i)
        names.insert(dbtest::S(list[i].logfile_name));
    DB_log_free_list(list);
    EXPECT_EQ(names, (std::set<std::u16string>{u"ZEL.T2", u"ZEL.T4", u"ZEL.T5", u"ZEL.T6"}));

    // The end of the connection takes its tables and temporary rows.
    ASSERT_EQ(DB_log_end(c.get()), 0);
    for (const char* t : {"zel_logdata9021_1", "zel_logdata9021_2", "zel_session_9021"})
        EXPECT_FALSE(tableExists(t)) << t;
    EXPECT_EQ(one("SELECT string_agg(logfile_name, ',') FROM zel.zel_logfiles"), "T4");
}

TEST(DbLog, PoolTablesAreBorrowedEmptiedAndGivenBack) {
    ORA_NEED_PG();
    LogLayer c;
    ASSERT_TRUE(openPlaced(c, {"", 1, 1, 3}));
    fixture(c);
    pool(c, 3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(one("SELECT string_agg(table_id || ':' || coalesce(zel_id, 0), ',' ORDER BY "
                  "table_id) FROM zel.zel_logfile_pool"),
              "1:0,2:0,3:0");
    const std::set<LONG> s1 = range(1, 250), s2 = range(5, 105), s3 = range(50, 60);
    fillSet(c, u"P1", s1);
    fillSet(c, u"P2", s2);
    fillSet(c, u"P3", s3);
    const struct {
        const char16_t* name;
        LONG flag, pool;
    } placed[] = {{u"P1", DB_LOG_FLAG_STANDALONE, 1},
                  {u"P2", DB_LOG_FLAG_SESSION, 2},
                  {u"P3", DB_LOG_FLAG_SESSION, 2}};
    for (const auto& p : placed) {
        _ZE_LogFile r{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), p.name, &r), 0);
        EXPECT_EQ(r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION), p.flag);
        EXPECT_EQ(r.logfile_pool_id, p.pool);
        EXPECT_GT(r.logfile_id, 2147483600); // known to this connection alone
    }
    EXPECT_EQ(one("SELECT string_agg(table_id || ':' || coalesce(zel_id, 0), ',' ORDER BY "
                  "table_id) FROM zel.zel_logfile_pool"),
              "1:9011,2:9011,3:0");
    EXPECT_EQ(count("zel.zel_logpool_1"), std::to_string(s1.size()));
    EXPECT_EQ(idsOf(c, u"P1"), s1);
    EXPECT_EQ(idsOf(c, u"P2"), s2);
    EXPECT_EQ(idsOf(c, u"P3"), s3);
    EXPECT_FALSE(tableExists("zel_logfiles")); // nothing registered

    // Emptied by the pool's package when deleted.
    ASSERT_EQ(DB_log_delete(c.get(), u"P1"), 0);
    EXPECT_EQ(count("zel.zel_logpool_1"), "0");

    // A pool log file made persistent is registered with its ids.
    _ZE_LogFile p2{};
    ASSERT_EQ(DB_log_get_by_name(c.get(), u"P2", &p2), 0);
    p2.flags |= DB_LOG_FLAG_PERSISTENT;
    ASSERT_EQ(DB_log_alter(c.get(), &p2), 0);
    EXPECT_EQ(count("zel.zel_logfiles"), "1");
    EXPECT_EQ(idsOf(c, u"P2"), s2);
    EXPECT_EQ(idsOf(c, u"P3"), s3);

    // The end gives every pool table back, emptied.
    ASSERT_EQ(DB_log_end(c.get()), 0);
    EXPECT_EQ(one("SELECT string_agg(table_id || ':' || coalesce(zel_id, 0), ',' ORDER BY "
                  "table_id) FROM zel.zel_logfile_pool"),
              "1:0,2:0,3:0");
    EXPECT_EQ(count("zel.zel_logpool_2"), "0");

    // Upkeep to size 3: a free table 5 goes, one a live server holds stays.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        ASSERT_TRUE(raw("CREATE TABLE IF NOT EXISTS zel.zel_logpool_5 (logfile_data_id integer, "
                        "zel_row_id integer)"));
        ASSERT_TRUE(raw("DELETE FROM zel.zel_logfile_pool WHERE table_id = 5"));
        ASSERT_TRUE(raw(held ? "INSERT INTO zel.zel_logfile_pool VALUES (5, 77)"
                             : "INSERT INTO zel.zel_logfile_pool VALUES (5, NULL)"));
        ASSERT_TRUE(raw(held ? "INSERT INTO zel.process_information VALUES (77)"
                             : "DELETE FROM zel.process_information"));
        ASSERT_TRUE(raw("DROP TABLE zel.zel_logpool_2"));
        ASSERT_TRUE(raw("DELETE FROM zel.zel_logfile_pool WHERE table_id = 2"));
        LogLayer d;
        ASSERT_TRUE(open(d));
        ASSERT_EQ(db_update_logfile_pool(d.get(), 3), 0);
        EXPECT_EQ(tableExists("zel_logpool_5"), held);
        EXPECT_TRUE(tableExists("zel_logpool_2"));
        EXPECT_EQ(one("SELECT string_agg(table_id::text, ',' ORDER BY table_id) FROM "
                      "zel.zel_logfile_pool"),
                  held ? "1,2,3,5" : "1,2,3");
    }
    pool(c, 0);
}

namespace {

std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Whether zel has an index of the name (lower case), asked by name: a list
// of every index of zel, which other tests' tables add to, would be longer
// than a kit query's answer.
bool zelHasIndex(const std::string& name) {
    return one(("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND indexname = '" +
                name + "'")
                   .c_str()) == "1";
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// Every form of filling a log file from a query lands the query's rows, in
// every place a temporary log file can keep its ids; the hint of a query
// over that place names the place's table and real indexes.
TEST(DbLog, QueriesFillALogFileAndHintsNameItsTableAndIndexes) {
    ORA_NEED_PG();
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        LogLayer c;
        ASSERT_TRUE(openPlaced(c, p));
        fixture(c);
        pool(c, p.pool);
        ASSERT_FALSE(HasFatalFailure());

        _ZE_LogFile r = record(u"Q1", false);
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(c.get(), &r, 1, &fd), 0);
        std::set<LONG> want;
        const LONG listed[] = {3, 399};
        ASSERT_EQ(DB_log_add_id_list(c.get(), fd, listed, 2), 0); // pending, written first
        want.insert({3, 399});

        // The registered row-id column by default, over a FROM text.
        ASSERT_EQ(db_log_add_user_ids_by_query(c.get(), fd, nullptr, nullptr, u"zel.lf_rows",
                                               u"id <= 50"),
                  0);
        for (LONG i = 1; i <= 50; ++i)
            want.insert(i);
        // Numbers bound by name; the rows inserted are counted.
        const char* names[] = {":lo", ":hi"};
        const int64_t values[] = {100, 120};
        ASSERT_EQ(db_log_add_user_ids_by_bound_query(c.get(), fd, u"t.id", nullptr,
                                                     u"zel.lf_rows t", u"t.id BETWEEN :lo AND :hi",
                                                     2, names, values),
                  0);
        EXPECT_EQ(c->log_add_row_count, 21);
        for (LONG i = 100; i <= 120; ++i)
            want.insert(i);
        // Without a FROM text: the rows of the log file's own table.
        ASSERT_EQ(db_log_add_user_ids_by_query(c.get(), fd, nullptr, nullptr, nullptr,
                                               u"mod(id, 97) = 0"),
                  0);
        for (LONG i = 97; i <= 400; i += 97)
            want.insert(i);
        // A whole SELECT, the data id first where the table keeps one.
        _ZE_LogFile open_record{};
        ASSERT_EQ(DB_log_get_by_fdes(c.get(), fd, &open_record), 0);
        const bool has_id = dblog::hasDataId(open_record);
        const std::u16string select =
            has_id ? u"SELECT " + dbtest::W(std::to_string(open_record.logfile_data_id).c_str()) +
                         u", id FROM zel.lf_rows WHERE id > 390"
                   : std::u16string(u"SELECT id FROM zel.lf_rows WHERE id > 390");
        ASSERT_EQ(db_log_add_ids_by_complete_query(c.get(), fd, select.c_str()), 0);
        for (LONG i = 391; i <= 400; ++i)
            want.insert(i);

        // The statement text, with the data id bound or written in.
        WCHAR* sql = nullptr;
        LONG data_id = 0;
        ASSERT_EQ(db_log_add_user_ids_sql(c.get(), fd, nullptr, nullptr, u"zel.lf_rows", u"id = 1",
                                          1, &sql, &data_id),
                  0);
        ASSERT_NE(sql, nullptr);
        const std::u16string bound(sql);
        std::free(sql);
        EXPECT_NE(bound.find(u"USE_CONCAT"), std::u16string::npos) << narrow(bound);
        EXPECT_NE(bound.find(u" ID FROM zel.lf_rows WHERE id = 1"), std::u16string::npos)
            << narrow(bound);
        EXPECT_EQ(bound.find(u":logfile_data_id") != std::u16string::npos, has_id);
        EXPECT_EQ(data_id, has_id ? open_record.logfile_data_id : -1);
        ASSERT_EQ(db_log_add_user_ids_sql(c.get(), fd, nullptr, nullptr, u"zel.lf_rows", nullptr, 0,
                                          &sql, &data_id),
                  0);
        EXPECT_EQ(data_id, -1);
        EXPECT_EQ(std::u16string(sql).find(u":logfile_data_id"), std::u16string::npos);
        std::free(sql);

        // Refusals.
        EXPECT_EQ(
            db_log_add_user_ids_by_query(c.get(), 0, nullptr, nullptr, u"zel.lf_rows", nullptr),
            -45);
        EXPECT_EQ(db_log_add_user_ids_by_query(c.get(), fd + 100, nullptr, nullptr, u"zel.lf_rows",
                                               nullptr),
                  -45);
        EXPECT_EQ(db_log_add_user_ids_by_bound_query(c.get(), fd, u"id", nullptr,
                                                     u"zel.no_such_rows", nullptr, 0, nullptr,
                                                     nullptr),
                  -37);
        const char* unnamed[] = {"lo"};
        EXPECT_EQ(db_log_add_user_ids_by_bound_query(c.get(), fd, u"id", nullptr, u"zel.lf_rows",
                                                     u"id = :lo", 1, unnamed, values),
                  -66);
        EXPECT_EQ(db_log_add_ids_by_complete_query(c.get(), fd, u""), -66);
        ASSERT_EQ(DB_log_close(c.get(), fd), 0);
        EXPECT_EQ(idsOf(c, u"Q1"), want);
        EXPECT_EQ(logIoTestCountOf(c, u"Q1"), static_cast<LONG>(want.size()));

        _ZE_LogFile rr = record(u"Q1", false);
        LONG reader = 0;
        ASSERT_EQ(DB_log_open(c.get(), &rr, 0, &reader), 0);
        EXPECT_EQ(db_log_add_user_ids_by_query(c.get(), reader, nullptr, nullptr, u"zel.lf_rows",
                                               nullptr),
                  -44);
        EXPECT_EQ(db_log_add_ids_by_complete_query(c.get(), reader, u"SELECT 1"), -44);
        ASSERT_EQ(DB_log_close(c.get(), reader), 0);

        // The hint of a query over Q1's ids names real indexes of its table.
        _ZE_LogFile q1{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), u"Q1", &q1), 0);
        WCHAR hint[DB_LOG_HINT_UNITS], table[DB_LOG_HINT_UNITS], i1[DB_LOG_HINT_UNITS],
            i2[DB_LOG_HINT_UNITS];
        ASSERT_EQ(db_make_logfile_data_index_hint(c.get(), &q1, hint), 0);
        ASSERT_EQ(db_make_logdata_table_for_index_hint(c.get(), &q1, table), 0);
        ASSERT_EQ(db_make_logdata_index_for_index_hint(c.get(), &q1, 1, i1), 0);
        ASSERT_EQ(db_make_logdata_index_for_index_hint(c.get(), &q1, 2, i2), 0);
        EXPECT_EQ(db_make_logdata_index_for_index_hint(c.get(), &q1, 3, i2), -66);
        ASSERT_EQ(db_make_logdata_index_for_index_hint(c.get(), &q1, 2, i2), 0);
        const std::string data_table = lower(narrow(dbtest::S(q1.logfile_data_table)));
        const std::string t = narrow(dbtest::S(table)), x1 = narrow(dbtest::S(i1)),
                          x2 = narrow(dbtest::S(i2));
        ASSERT_FALSE(t.empty());
        if (!data_table.empty()) {
            EXPECT_NE(data_table.find(lower(t)), std::string::npos) << data_table << " " << t;
        }
        EXPECT_TRUE(zelHasIndex(lower(x1))) << x1;
        EXPECT_TRUE(zelHasIndex(lower(x2))) << x2;
        const std::string h = narrow(dbtest::S(hint));
        const std::string one_index = "INDEX(" + t + " ZEL." + x1 + ")";
        EXPECT_EQ(h, x1 == x2 ? one_index : one_index + " INDEX(" + t + " ZEL." + x2 + ")");
        DB_log_end(c.get());
        pool(c, 0);
    }
}

// A persistent log file's ids stay in its owner's shared table, for which
// a hint is given only when every log file stays there.
TEST(DbLog, APersistentLogFileHasAHintOnlyWhenEveryLogFileIsShared) {
    ORA_NEED_PG();
    for (const Placement& p : {kPlacements[0], kPlacements[2]}) {
        SCOPED_TRACE(p.what);
        LogLayer c;
        ASSERT_TRUE(openPlaced(c, p));
        fixture(c);
        ASSERT_FALSE(HasFatalFailure());
        fill(c, u"KEPT", true, {1, 2, 3});
        _ZE_LogFile r{};
        ASSERT_EQ(DB_log_get_by_name(c.get(), u"KEPT", &r), 0);
        WCHAR hint[DB_LOG_HINT_UNITS];
        ASSERT_EQ(db_make_logfile_data_index_hint(c.get(), &r, hint), 0);
        EXPECT_EQ(dbtest::S(hint),
                  p.session ? std::u16string()
                            : std::u16string(u"INDEX(ZEL_LOGFILE_DATA ZEL.ZEL_LOGFILE_DATA_IDX1) "
                                             u"INDEX(ZEL_LOGFILE_DATA ZEL.ZEL_LOGFILE_DATA_IDX2)"));
        EXPECT_EQ(db_make_logfile_data_index_hint(c.get(), nullptr, hint), -65);
    }
}
