// The instance session of a connection against the test cluster: open as the
// engine roles (zel, alice) with their passwords, the record the open fills,
// bad credentials, the initialisation from a server configuration, the
// status row, properties, probes, the instance lock, the users and the
// counts of an instance whose system tables are made here from their DDL.

#include <libpq-fe.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbinit.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dboci.h"
#include "dbs_systables.h"
#include "dbsetup_tables.h"
#include "dbsvr_config.h"
#include "dbversion_constraints.h"
#include "zelschema.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace dbinstance_test {

std::u16string w(const std::string& s) {
    return oradrv::toUtf16(s);
}
std::string a(const WCHAR* s) {
    return oradrv::toUtf8(s);
}

// Builds the variable's name from the role, so "ZEL" reads ORA_TEST_ZEL_PASSWORD; the role has to
// be given in upper case, since environment names differ by case. The result is null when the
// variable is unset. Callers put it straight into a std::string, which must not be built from
// null, so a test runs DBI_NEED_ROLES before its first call.
const char* rolePassword(const char* role) {
    std::string var = std::string("ORA_TEST_") + role + "_PASSWORD";
    return std::getenv(var.c_str());
}

// Sessions of the layer go to this program's test database.
void useTestDatabase() {
    // The factory is a setting of the whole process and stays until the next call replaces it. A
    // test that installs a failing factory, or none, therefore calls this function again at its
    // end.
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
}

// A macro and not a function, because FAIL, GTEST_SKIP and ORA_NEED_PG have to leave the test body
// itself. Missing passwords fail the test under CI, where the cluster has to be complete, and skip
// it elsewhere. The factory is set last, which also replaces one that an earlier test left behind
// when an assertion ended it halfway.
#define DBI_NEED_ROLES()                                                                           \
    do {                                                                                           \
        ORA_NEED_PG();                                                                             \
        if (!rolePassword("ZEL") || !rolePassword("ALICE")) {                                      \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
        useTestDatabase();                                                                         \
    } while (0)

// Owns the record an open hands out and closes it at the end of the scope, also when an ASSERT
// returns early. A test that closes by hand to check the result sets conn to null afterwards, or
// the same record would be closed twice.
struct Closer {
    _DB_ConnectionRecord* conn = nullptr;
    ~Closer() { DB_instance_close(conn); }
};

// Opens a session for the schema of owner, logged in as role. The result code comes back unchecked
// and the record goes into c even when the open fails, so that a caller can look at the error the
// record holds.
int openAs(const char* owner, const char* role, const std::string& password, Closer& c,
           const char* database = "zel") {
    // The converted texts are named locals because the call gets bare pointers into them, which
    // have to stay valid until it returns.
    std::u16string o = w(owner), u = w(role), p = w(password), d = w(database);
    return DB_instance_open(nullptr, o.c_str(), d.c_str(), u.c_str(), p.c_str(), nullptr, 0,
                            &c.conn, nullptr);
}

// A null connectUser means that the owner logs in itself, and it has to reach the layer as null,
// not as an empty name. The empty string stands in for it in the conversion alone, since a
// std::string cannot be built from null.
int openDba(const char* owner, const char* connectUser, const std::string& password, Closer& c) {
    std::u16string o = w(owner), u = w(connectUser ? connectUser : ""), p = w(password);
    return DB_instance_open_as_dba(nullptr, o.c_str(), connectUser ? u.c_str() : nullptr, p.c_str(),
                                   nullptr, &c.conn, nullptr);
}

// Runs one statement, DDL or not, with DB_EXEC_COMMIT, so that the tables and rows made through
// one session are there for the sessions a test opens next. The result is the layer's code;
// callers that drop a table which may be absent ignore it.
int ddl(_DB_ConnectionRecord* conn, const std::string& sql) {
    std::u16string s = w(sql);
    return db_execute_ddlsql(conn, s.c_str(), 0, DB_EXEC_COMMIT);
}

// An admin (superuser) connection on the test database.
struct Admin {
    PGconn* c;
    Admin() {
        // Connects past the layer, straight through libpq, to the same host and database that the
        // layer's sessions use. A test can so change or inspect the database without touching the
        // state of the record it is testing.
        c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                     oratest::PgTestDb::get().database.c_str());
    }
    ~Admin() { PQfinish(c); }
    // Gives the first column of the first row. No row, a NULL and a failed statement all come back
    // as the empty string, so a caller has to compare with a text that is not empty. The value is
    // copied before PQclear frees the memory it points into.
    std::string one(const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }
    // The result is discarded unread: dropping something that is not there is no matter, and a
    // statement that had to work shows in the checks that follow it. Outside a transaction block
    // PostgreSQL commits each call by itself, so other sessions see the change at once.
    void run(const std::string& sql) { PQclear(PQexec(c, sql.c_str())); }
};

// The system tables these tests read, made afresh in the schema of zel for
// each test (other tests make and drop tables of the same names), in the
// form the instance set-up gives them.
void makeZelInstance() {
    Closer c;
    ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
    // Results are ignored, since on a fresh database none of these tables exists. LOCATORS is
    // dropped here and not made again below: the -37 expected from DB_instance_get_max_locator_id
    // rests on its absence.
    for (const char* t : {"VERSION", "SERVER_CONFIG", "PROCESS_INFORMATION", "LAYERS", "STATES",
                          "VERSIONS", "METADATA", "RASTER_COLUMNS", "LOCATORS", "INSTANCES"})
        ddl(c.conn, std::string("DROP TABLE ") + t);
    // Later tests count on these rows: layers 1, 3 and 5 become bits 0, 2 and 4; there are two
    // states, no version, one raster column with id 2, and three metadata records of which the
    // highest is 12 and two have property 'A'. The doubled quote stores the name O'HARA. A row
    // added here changes the expected numbers there.
    const char* tables[] = {
        "CREATE TABLE VERSION (major INTEGER NOT NULL, minor INTEGER NOT NULL, bugfix INTEGER "
        "NOT NULL, description NVARCHAR2(96) NOT NULL, release INTEGER NOT NULL, zelsvr_rel_low "
        "INTEGER NOT NULL)",
        "INSERT INTO VERSION VALUES (9, 2, 0, 'test instance', 92011, 92000)",
        "CREATE TABLE server_config (prop_name NVARCHAR2(32) NOT NULL, char_prop_value "
        "NVARCHAR2(512) NULL, num_prop_value INTEGER NULL, CONSTRAINT server_config_uk UNIQUE "
        "(prop_name))",
        "INSERT INTO server_config (prop_name, num_prop_value) VALUES ('STATUS', 1)",
        "CREATE TABLE process_information (zel_id INTEGER NOT NULL, owner NVARCHAR2(30) NOT "
        "NULL, server_id INTEGER NOT NULL)",
        "CREATE TABLE layers (layer_id INTEGER NOT NULL, owner NVARCHAR2(32) NOT NULL, "
        "table_name NVARCHAR2(160) NOT NULL, spatial_column NVARCHAR2(32) NOT NULL)",
        "INSERT INTO layers VALUES (1, 'ZEL', 'ROADS', 'SHAPE')",
        "INSERT INTO layers VALUES (3, 'ZEL', 'RIVERS', 'SHAPE')",
        "INSERT INTO layers VALUES (5, 'ALICE', 'PARCELS', 'SHAPE')",
        "CREATE TABLE states (state_id INTEGER NOT NULL, owner NVARCHAR2(32) NOT NULL)",
        "INSERT INTO states VALUES (0, 'ZEL')",
        "INSERT INTO states VALUES (1, 'ZEL')",
        "CREATE TABLE versions (version_id INTEGER NOT NULL, name NVARCHAR2(64) NOT NULL)",
        "CREATE TABLE metadata (record_id INTEGER NOT NULL, object_name NVARCHAR2(160) NOT "
        "NULL, property NVARCHAR2(32) NULL)",
        "INSERT INTO metadata VALUES (4, 'ROADS', 'A')",
        "INSERT INTO metadata VALUES (9, 'ROADS', 'B')",
        "INSERT INTO metadata VALUES (12, 'O''HARA', 'A')",
        "CREATE TABLE raster_columns (rastercolumn_id INTEGER NOT NULL, owner NVARCHAR2(32) NOT "
        "NULL)",
        "INSERT INTO raster_columns VALUES (2, 'ZEL')",
        "CREATE TABLE instances (instance_id INTEGER NOT NULL UNIQUE, instance_name "
        "NVARCHAR2(32) NOT NULL, creation_date DATE NOT NULL, status INTEGER, "
        "time_last_modified DATE DEFAULT SYSDATE, CONSTRAINT instances_pk PRIMARY KEY "
        "(instance_name))",
        "INSERT INTO instances (instance_id, instance_name, creation_date, status) VALUES (0, "
        "'ZEL', SYSDATE, 1)",
    };
    // The statements run in the order of the array, each table before its rows, and the first
    // failure ends the function with the failing SQL in the message.
    for (const char* sql : tables)
        ASSERT_EQ(ddl(c.conn, sql), 0) << sql;
    // The instance's release is readable by every user, as the set-up
    // grants it; other users reach the owner's schema.
    for (const char* t : {"VERSION", "LAYERS", "INSTANCES"})
        ASSERT_EQ(ddl(c.conn, std::string("GRANT SELECT ON ") + t + " TO PUBLIC"), 0) << t;
    // PostgreSQL asks for USAGE on the schema besides SELECT on the table, so the grants above
    // have no effect for other roles without this one. It goes through the superuser connection,
    // which closes at the end of the statement.
    Admin().run("GRANT USAGE ON SCHEMA zel TO PUBLIC");
}

// makeZelInstance's tables for one test: the master list goes again when
// the test ends (its row names zel, whose LAYERS later tests make and drop
// in other forms, and every listing of the instances' layers would read it).
struct ZelInstance {
    // An ASSERT that fails inside makeZelInstance leaves that function alone: the test is marked
    // as failed, but its body still runs on after the constructor.
    ZelInstance() { makeZelInstance(); }
    // Tests declare this object before their Closers, and C++ destroys locals in reverse order, so
    // the sessions are closed by the time the table is dropped. A session still inside a
    // transaction that had read the table would make DROP TABLE wait for its lock.
    ~ZelInstance() { Admin().run("DROP TABLE IF EXISTS zel.instances CASCADE"); }
    // A copy would drop the table when the first of the two objects ends, in the middle of the
    // test that still uses it.
    ZelInstance(const ZelInstance&) = delete;
    ZelInstance& operator=(const ZelInstance&) = delete;
};

TEST(DbInstanceOpen, OpensTheSessionAndFillsTheRecord) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    // The three variables are read at the open, so they have to be gone before it for the defaults
    // checked below: 10 spatial cursors per layer and both switches 0.
    unsetenv("MAX_SPATIAL_CURSORS_PER_LAYER");
    unsetenv("ZELDISLOGCUR");
    unsetenv("DISABLE_SPATIAL_CACHE");
    Closer c;
    // The owner is given in lower case on purpose; the record is expected to hold it as "ZEL", the
    // form in which the dictionary keeps names.
    ASSERT_EQ(openAs("zel", "zel", rolePassword("ZEL"), c), 0) << a(c.conn->xerr.err_msg1);
    _DB_ConnectionRecord* conn = c.conn;
    EXPECT_EQ(a(conn->session_user), "ZEL");
    EXPECT_EQ(a(conn->instance_owner), "ZEL");
    EXPECT_EQ(a(conn->admin_login), "ZEL");
    EXPECT_EQ(conn->opened_as_dba, 0);
    EXPECT_EQ(conn->own_process, 1);
    EXPECT_EQ(conn->dbms_clock_offset, INT_MAX);
    EXPECT_EQ(conn->unicode_charset_id, 1000);
    EXPECT_EQ(conn->max_spatial_cursors_per_layer, 10);
    EXPECT_EQ(conn->log_cursor_disabled, 0);
    EXPECT_EQ(conn->spatial_cache_disabled, 0);
    // The same -1 that db_instance_trace_level_from_env gives when ZELSERVERTRACE is not set,
    // which differs from a trace level of 0.
    EXPECT_EQ(conn->server_trace_level, -1);
    // The instance's VERSION row.
    EXPECT_EQ(conn->instance_release.release, 92011);
    EXPECT_EQ(conn->instance_release.lowest_server_release, 92000);
    // open_cursors 300: 240 cached cursors at most.
    EXPECT_EQ(conn->cache.max_cursors, 240);
    // The database's ST_GEOMETRY type, installed by the compatibility schema.
    EXPECT_EQ(a(conn->stgeom_owner), "ORACOMPAT");
    EXPECT_EQ(conn->stgeom_type_release, 1007);
    // The open also looks for things a schema may lack, so a success has to leave no error of such
    // a lookup behind on the record.
    EXPECT_EQ(conn->xerr.zel_error, 0);
    EXPECT_EQ(a(DEFAULT_ADMIN_USER_W), "ZEL");
    EXPECT_EQ(a(FEATURE_INSERT_COLUMNS_NO_PTS_W),
              "fid,numofpts,entity,eminx,eminy,emaxx,emaxy,eminz,emaxz,min_measure,max_measure,"
              "area,len,");
    // Closed by hand because the Closer's destructor drops the result of the close; the null that
    // follows keeps the destructor from closing the record again.
    EXPECT_EQ(DB_instance_close(c.conn), 0);
    c.conn = nullptr;
}

TEST(DbInstanceOpen, TheEnvironmentMutexIsMadeOnceForTheProcess) {
    DBI_NEED_ROLES();
    ZES_MUTEX first = nullptr;
    {
        Closer c;
        ASSERT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0);
        // The handle is copied while the session is open, to be compared with what the global
        // holds after the next open.
        first = db_oci_env_mutex;
    }
    ASSERT_NE(first, nullptr);
    // Cleared behind the layer's back: the next open takes the same mutex
    // back rather than making (and losing) another.
    db_oci_env_mutex = nullptr;
    {
        Closer c;
        ASSERT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0);
        // The global was null when this open began, so an equal handle means that the layer keeps
        // the mutex somewhere besides the global.
        EXPECT_EQ(db_oci_env_mutex, first);
    }
}

TEST(DbInstanceOpen, ASchemaWithoutSystemTablesOpens) {
    DBI_NEED_ROLES();
    Closer c;
    ASSERT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0) << a(c.conn->xerr.err_msg1);
    EXPECT_EQ(a(c.conn->instance_owner), "ALICE");
    EXPECT_EQ(a(c.conn->session_user), "ALICE");
    // A schema without a VERSION table is no error for the open: it returns 0 and leaves the
    // release at 0, which is how a caller can tell that no instance is installed there.
    EXPECT_EQ(c.conn->instance_release.release, 0);
}

TEST(DbInstanceOpen, BadCredentialsAreRefused) {
    DBI_NEED_ROLES();
    // A letter added to the real password gives one that is certain to differ from it, whatever
    // the cluster's env file holds.
    std::string wrong = std::string(rolePassword("ZEL")) + "x";
    {
        Closer c;
        EXPECT_EQ(openAs("ZEL", "zel", wrong, c), -9);
        // The record exists although the open failed, and it carries the cause: the call returns
        // -9 for the login, while the record holds Oracle's 1017, the refused user name or
        // password, and -51 for a database error in general.
        ASSERT_NE(c.conn, nullptr);
        EXPECT_EQ(c.conn->xerr.ext_error, 1017);
        EXPECT_EQ(c.conn->xerr.zel_error, -51);
    }
    {
        Closer c;
        // The administration entry reports the same refused password with a code of its own, -93
        // in place of -9.
        EXPECT_EQ(openDba("ZEL", nullptr, wrong, c), -93);
    }
    {
        // Another role's password.
        Closer c;
        EXPECT_EQ(openAs("ZEL", "zel", rolePassword("ALICE"), c), -9);
    }
    // This check sees the text alone and has no connection to ask. A password with '@' in it gets
    // -9, the code of a refused login, while one without passes, whether or not any user has it.
    EXPECT_EQ(DB_instance_check_password("secret@alias"), -9);
    EXPECT_EQ(DB_instance_check_password("secret"), 0);
}

TEST(DbInstanceOpen, ThroughTheConnectAliasInThePassword) {
    DBI_NEED_ROLES();
    const char* alias = std::getenv("ORA_TEST_ALIAS");
    if (!alias)
        GTEST_SKIP() << "no connect alias";
    // The alias's own database, not this program's.
    db_oci_set_session_factory(nullptr);
    // Oracle's form password@alias: the text after the '@' names the database to connect to, so a
    // password "pw" and an alias "db" are passed as "pw@db".
    std::string password = std::string(rolePassword("ZEL")) + "@" + alias;
    {
        Closer c;
        int rc = openAs("ZEL", "zel", password, c);
        EXPECT_EQ(rc, 0) << a(c.conn->xerr.err_msg1);
        if (rc == 0) {
            EXPECT_EQ(a(c.conn->session_user), "ZEL");
            // The alias has been cut off the password and stored as the connect string; the login
            // succeeds only with the part before the '@'.
            EXPECT_EQ(a(c.conn->oci.connect_string), alias);
        }
    }
    {
        Closer c;
        // The alias by itself opens nothing: a wrong text before the '@' is refused with the same
        // -9 as without an alias.
        EXPECT_EQ(openAs("ZEL", "zel", std::string("wrong@") + alias, c), -9);
    }
    useTestDatabase();
}

TEST(DbInstanceOpen, EachFailingStatementOfTheOpenIsReportedAndTheRecordCloses) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    // The nth statement the open executes fails with ORA-600; past the
    // open's statements nothing fails.
    int failed = 0, last = -1;
    // The bound has to be larger than the number of statements whose failure ends the open,
    // because the turn with nth 16 must succeed for the last check. When the open gains statements
    // the bound may have to grow. A turn also succeeds when the failing statement is one the open
    // can do without, such as the lookup of the state constraint.
    for (unsigned nth = 1; nth <= 16; ++nth) {
        SCOPED_TRACE(nth);
        // The factory is called later, from inside the open, so nth is captured by value. Each
        // session it makes is a PostgreSQL session wrapped in a layer that lets the nth execution
        // fail.
        db_oci_set_session_factory([nth] {
            return oradrv::makeFaultSession(oradrv::makePgSession(oratest::pgOptions()),
                                            {{oradrv::FaultKind::Execute, nth, 600}});
        });
        Closer c;
        last = openAs("ZEL", "zel", rolePassword("ZEL"), c);
        ASSERT_NE(c.conn, nullptr);
        if (last != 0) {
            // The failure is the open's result, its Oracle side on the record.
            ++failed;
            EXPECT_EQ(last, -51);
            EXPECT_EQ(c.conn->xerr.ext_error, 600);
        }
        // A record from an open that broke off halfway has to close like a complete one, at
        // whichever statement it stopped.
        EXPECT_EQ(DB_instance_close(c.conn), 0);
        c.conn = nullptr;
    }
    // A lower bound, not an exact count: it shows that the faults did reach the open's statements,
    // and still holds when the open runs a few more of them.
    EXPECT_GE(failed, 3);
    EXPECT_EQ(last, 0);
    useTestDatabase();
}

TEST(DbInstanceOpen, TheDatabaseTextSetsTheLanguage) {
    DBI_NEED_ROLES();
    // The first open must find the variable unset, since the check after it says that a database
    // text without a semicolon leaves NLS_LANG alone.
    unsetenv("NLS_LANG");
    {
        Closer c;
        ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c, "zel"), 0);
        EXPECT_EQ(std::getenv("NLS_LANG"), nullptr);
    }
    {
        Closer c;
        // The text is split at its first semicolon alone: "zel" is the database and all the rest,
        // "AMERICAN_AMERICA.UTF8;x" with its second semicolon, goes into NLS_LANG.
        ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c, "zel;AMERICAN_AMERICA.UTF8;x"), 0);
        ASSERT_NE(std::getenv("NLS_LANG"), nullptr);
        EXPECT_STREQ(std::getenv("NLS_LANG"), "AMERICAN_AMERICA.UTF8;x");
    }
    // The open changes the environment of the whole process, so without this line the sessions of
    // later tests would start with this language setting.
    unsetenv("NLS_LANG");
}

// Calls the two readers directly, with no session and no database, so this test runs without the
// role passwords.
TEST(DbInstanceOpen, SessionOptionsFromTheEnvironment) {
    struct Case {
        const char* value; // null: unset
        int expected;
    };
    // The value is capped at 250, so 300 gives 250. A negative number gives the cap as well, 0 is
    // kept as 0, a number in range such as 42 is taken as it is, and an unset variable gives the
    // default of 10.
    const Case spatial[] = {{"300", 250}, {"0", 0}, {"-1", 250}, {nullptr, 10}, {"42", 42}};
    for (const Case& c : spatial) {
        if (c.value)
            setenv("MAX_SPATIAL_CURSORS_PER_LAYER", c.value, 1);
        else
            unsetenv("MAX_SPATIAL_CURSORS_PER_LAYER");
        EXPECT_EQ(db_instance_max_spatial_cursors_from_env(), c.expected)
            << (c.value ? c.value : "unset");
    }
    unsetenv("MAX_SPATIAL_CURSORS_PER_LAYER");
    // A variable that is set but holds no number, and a negative number, both give 1; 7 comes down
    // to 2; 0 and 1 stay as they are. Unset gives -1, so that "not asked for" can be told from an
    // explicit 0.
    const Case trace[] = {{"abc", 1}, {"-3", 1}, {"7", 2}, {"0", 0}, {"1", 1}, {nullptr, -1}};
    for (const Case& c : trace) {
        if (c.value)
            setenv("ZELSERVERTRACE", c.value, 1);
        else
            unsetenv("ZELSERVERTRACE");
        EXPECT_EQ(db_instance_trace_level_from_env(), c.expected) << (c.value ? c.value : "unset");
    }
    unsetenv("ZELSERVERTRACE");
}

TEST(DbInstanceOpen, SwitchesReadAtOpen) {
    DBI_NEED_ROLES();
    setenv("MAX_SPATIAL_CURSORS_PER_LAYER", "300", 1);
    // Set to an empty text on purpose: the check below expects the switch on, so it is the
    // presence of the variable that counts and not its value.
    setenv("ZELDISLOGCUR", "", 1);
    setenv("DISABLE_SPATIAL_CACHE", "1", 1);
    Closer c;
    int rc = openAs("ZEL", "zel", rolePassword("ZEL"), c);
    // The variables go before the first assertion, because a failed ASSERT_EQ returns from the
    // test at once and would leave them set for every later one.
    unsetenv("MAX_SPATIAL_CURSORS_PER_LAYER");
    unsetenv("ZELDISLOGCUR");
    unsetenv("DISABLE_SPATIAL_CACHE");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(c.conn->max_spatial_cursors_per_layer, 250);
    EXPECT_EQ(c.conn->log_cursor_disabled, 1);
    EXPECT_EQ(c.conn->spatial_cache_disabled, 1);
}

// Whether the adds and deletes tables of newly versioned tables get their
// state constraints, as the open reads it: STATES_FK must be in force, and
// then the instance's flag procedure answers (when it exists).
TEST(DbInstanceOpen, TheStateConstraintAndTheFlagProcedureSayWhetherDeltasGetConstraints) {
    DBI_NEED_ROLES();
    Admin admin;
    // Brings alice's schema to a known start before the first step and clears it after the last.
    // The procedure is dropped by its argument type, as PostgreSQL tells procedures of one name
    // apart by their arguments.
    auto reset = [&] {
        admin.run("DROP PROCEDURE IF EXISTS alice.zel_flag_delta_ri_enabled(numeric)");
        admin.run("DROP TABLE IF EXISTS alice.states");
    };
    reset();
    // zel keeps no STATES of another test's (its key is looked up below as
    // one of an owner whose table lacks it).
    admin.run("DROP TABLE IF EXISTS zel.states CASCADE");
    // The flag procedure as the enforcement writes it, in the owner's schema.
    auto flagProcedure = [&](const char* constant) {
        // The answer comes back through the INOUT parameter, filled from the zel_util function
        // named by the argument, c_true or c_false. OR REPLACE lets a later step turn the answer
        // round without dropping the procedure first.
        admin.run(std::string("CREATE OR REPLACE PROCEDURE alice.zel_flag_delta_ri_enabled(INOUT "
                              "flag_value numeric) LANGUAGE plpgsql AS $$ BEGIN flag_value := "
                              "zel_util.") +
                  constant + "(); END $$");
    };
    // The value is worked out during the open, so each step needs a fresh session to see what the
    // last change did. A lambda that returns a value cannot use ASSERT, hence the EXPECTs and the
    // -1, which matches none of the expected results.
    auto deltasWithRi = [&](const char* step) {
        Closer c;
        EXPECT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0) << step;
        if (c.conn == nullptr)
            return -1;
        // A table, constraint or procedure that is not found is an ordinary answer here; neither
        // error field may keep a trace of the lookup.
        EXPECT_EQ(c.conn->xerr.zel_error, 0) << step;
        EXPECT_EQ(c.conn->xerr.ext_error, 0) << step;
        return static_cast<int>(c.conn->deltas_with_ri);
    };
    EXPECT_EQ(deltasWithRi("no STATES table"), 0);
    {
        Closer c;
        ASSERT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0);
        ASSERT_EQ(ddl(c.conn, "CREATE TABLE STATES (state_id INTEGER NOT NULL, parent_state_id "
                              "INTEGER NOT NULL, CONSTRAINT states_pk PRIMARY KEY (state_id))"),
                  0);
        // State 0 is its own parent, so the foreign key from PARENT_STATE_ID to STATE_ID, added
        // further down, already holds for the row that is there.
        ASSERT_EQ(ddl(c.conn, "INSERT INTO STATES VALUES (0, 0)"), 0);
    }
    EXPECT_EQ(deltasWithRi("no STATES_FK"), 0);
    flagProcedure("c_true");
    // The flag says true and the result is still 0: the constraint is the first condition, and the
    // procedure has no say without it.
    EXPECT_EQ(deltasWithRi("a flag procedure without STATES_FK"), 0);
    {
        // The constraint as the enforcement adds it.
        Closer c;
        ASSERT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0);
        ASSERT_EQ(ddl(c.conn, "ALTER TABLE ALICE.STATES ADD CONSTRAINT STATES_FK FOREIGN KEY "
                              "(PARENT_STATE_ID) REFERENCES ALICE.STATES (STATE_ID)"),
                  0);
    }
    EXPECT_EQ(deltasWithRi("STATES_FK, flag true"), 1);
    flagProcedure("c_false");
    EXPECT_EQ(deltasWithRi("STATES_FK, flag false"), 0);
    admin.run("DROP PROCEDURE alice.zel_flag_delta_ri_enabled(numeric)");
    // Enforced before the flag procedure existed.
    EXPECT_EQ(deltasWithRi("STATES_FK, no flag procedure"), 1);
    // A constraint not validated is not in force.
    admin.run("ALTER TABLE alice.states DROP CONSTRAINT states_fk");
    // NOT VALID makes PostgreSQL add the key without checking the existing rows and mark it as not
    // validated, which the layer reads as a disabled constraint.
    admin.run("ALTER TABLE alice.states ADD CONSTRAINT states_fk FOREIGN KEY (parent_state_id) "
              "REFERENCES alice.states (state_id) NOT VALID");
    // With the flag at true, the 0 expected next can come from the constraint's state alone.
    flagProcedure("c_true");
    EXPECT_EQ(deltasWithRi("STATES_FK not validated"), 0);
    {
        Closer c;
        ASSERT_EQ(openAs("alice", "alice", rolePassword("ALICE"), c), 0);
        DB_VersionConstraints vc;
        // Zeroed so that exists_prepared starts at 0, meaning that no statement is prepared yet;
        // the first lookup prepares it and the later ones with the same vc reuse it.
        std::memset(&vc, 0, sizeof vc);
        vc.conn = c.conn;
        EXPECT_EQ(S_states_constraint_exist(&vc), DB_VC_CONSTRAINT_DISABLED);
        // The statement is kept for the next test of the call; quoted owners
        // are looked up without their quotes.
        EXPECT_EQ(vc.exists_prepared, 1);
        EXPECT_EQ(S_constraint_exists(&vc, u"\"ALICE\"", u"STATES", u"STATES_PK"), 0);
        EXPECT_EQ(S_constraint_exists(&vc, u"ALICE", u"STATES", u"NO_SUCH_FK"),
                  DB_VC_CONSTRAINT_MISSING);
        // alice does have a STATES_PK on a STATES table, so finding nothing here shows that the
        // owner takes part in the lookup. This needs zel's own STATES to be gone, which is why it
        // is dropped at the start of the test.
        EXPECT_EQ(S_constraint_exists(&vc, u"ZEL", u"STATES", u"STATES_PK"),
                  DB_VC_CONSTRAINT_MISSING);
        // Names of 30 characters, the longest the dictionary holds, are
        // looked up whole.
        admin.run("CREATE TABLE alice.states_table_of_thirty_chars_x (id integer, CONSTRAINT "
                  "states_pk_of_thirty_characters PRIMARY KEY (id))");
        EXPECT_EQ(S_constraint_exists(&vc, u"ALICE", u"STATES_TABLE_OF_THIRTY_CHARS_X",
                                      u"STATES_PK_OF_THIRTY_CHARACTERS"),
                  0);
        // Both names are cut to 29 characters. They have to be missing: a lookup that compared
        // just the first 29 characters would take them for the table and the key found above.
        EXPECT_EQ(S_constraint_exists(&vc, u"ALICE", u"STATES_TABLE_OF_THIRTY_CHARS_",
                                      u"STATES_PK_OF_THIRTY_CHARACTER"),
                  DB_VC_CONSTRAINT_MISSING);
        admin.run("DROP TABLE alice.states_table_of_thirty_chars_x");
        // Starts at a value that is neither true nor false, so the 1 checked below must have been
        // written by the call.
        int32_t flag = -1;
        EXPECT_EQ(S_get_version_constraints_flag(&vc, u"ZEL_FLAG_DELTA_RI_ENABLED", &flag), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(c.conn->xerr.ext_error, 0);
        // A missing procedure has a code of its own and is not an error of the database. The open
        // needs the difference: without a procedure a valid STATES_FK gives 1, while a procedure
        // that fails gives 0.
        EXPECT_EQ(S_get_version_constraints_flag(&vc, u"NO_SUCH_FLAG", &flag),
                  DB_VC_NO_FLAG_PROCEDURE);
        // Frees the prepared statement while its session is still open; the Closer ends that
        // session at the end of this block.
        db_version_constraints_free(&vc);
        EXPECT_EQ(vc.exists_prepared, 0);
    }
    // A failure of either step leaves the open whole, without constraints
    // for new deltas and with no error on the connection.
    admin.run("ALTER TABLE alice.states VALIDATE CONSTRAINT states_fk");
    // The same set-up without a fault gives 1, so each 0 in the loop below is the work of the
    // fault put in.
    EXPECT_EQ(deltasWithRi("STATES_FK validated again"), 1);
    // Each plan fails the first statement that contains the given text, with Oracle error 600: the
    // constraint lookup and the flag procedure, each once while it is prepared and once while it
    // is executed.
    const oradrv::FaultPlan faults[] = {
        {oradrv::FaultKind::Prepare, 1, 600, "all_constraints"},
        {oradrv::FaultKind::Execute, 1, 600, "all_constraints"},
        {oradrv::FaultKind::Prepare, 1, 600, "ZEL_FLAG_DELTA_RI_ENABLED"},
        {oradrv::FaultKind::Execute, 1, 600, "ZEL_FLAG_DELTA_RI_ENABLED"},
    };
    for (const oradrv::FaultPlan& f : faults) {
        SCOPED_TRACE(static_cast<int>(f.kind));
        db_oci_set_session_factory([f] {
            return oradrv::makeFaultSession(oradrv::makePgSession(oratest::pgOptions()), {f});
        });
        // deltasWithRi also checks that the open returned 0 and that the record holds no error, so
        // this one line covers all that the comment above the plans promises.
        EXPECT_EQ(deltasWithRi(f.match), 0);
    }
    useTestDatabase();
    reset();
}

TEST(DbInstanceUsers, NamesAndPasswords) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    {
        Closer c;
        ASSERT_EQ(openAs("zel", "zel", rolePassword("ZEL"), c), 0);
        WCHAR name[2 * DB_NAME_UNITS + 4];
        EXPECT_EQ(DB_instance_get_real_user(c.conn, name), 0);
        EXPECT_EQ(a(name), "ZEL");
        EXPECT_EQ(DB_instance_get_current_user(c.conn, name), 0);
        EXPECT_EQ(a(name), "ZEL");
        EXPECT_EQ(DB_instance_get_admin_user(c.conn, name), 0);
        EXPECT_EQ(a(name), "ZEL");
        EXPECT_EQ(DB_instance_get_admin_database(c.conn, name), 0);
        EXPECT_EQ(a(name), "ZEL");
        // The name is compared without regard to case, and in a session not opened as
        // administrator the owner of the instance counts as its administrator.
        EXPECT_EQ(DB_instance_user_is_zel_admin(c.conn, u"zel"), 1);
        EXPECT_EQ(DB_instance_user_is_zel_admin(c.conn, u"ALICE"), 0);
        // An ordinary session has no administrator's password to compare with, so the answer is -1
        // whatever the text; -93 is kept for a password that was compared and differs.
        EXPECT_EQ(DB_instance_check_dba_password(c.conn, u"anything"), -1);
    }
    {
        // The administrator alice of zel's instance.
        Closer c;
        // Three names part ways here: the instance belongs to zel, the session is alice's, and the
        // administrator's login is kept as it was typed, in lower case, while the other two come
        // back in upper case.
        ASSERT_EQ(openDba("zel", "alice", rolePassword("ALICE"), c), 0);
        EXPECT_EQ(c.conn->opened_as_dba, 1);
        EXPECT_EQ(a(c.conn->instance_owner), "ZEL");
        EXPECT_EQ(a(c.conn->admin_login), "alice");
        EXPECT_EQ(a(c.conn->session_user), "ALICE");
        EXPECT_EQ(DB_instance_user_is_zel_admin(c.conn, u"ALICE"), 1);
        EXPECT_EQ(DB_instance_user_is_zel_admin(c.conn, u"Alice"), 1);
        // Once an administrator has logged in, that login is the one compared with, so even the
        // owner of the instance is not its administrator.
        EXPECT_EQ(DB_instance_user_is_zel_admin(c.conn, u"ZEL"), 0);
        // An absent user compares with the owner.
        EXPECT_EQ(DB_instance_user_is_zel_admin(c.conn, nullptr), 0);
        // The password is lowered to show that the check disregards its case: the lowered text is
        // accepted, and the same text with one more letter is refused.
        std::string lower = rolePassword("ALICE");
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::u16string lw = w(lower), wrong = w(lower + "x");
        EXPECT_EQ(DB_instance_check_dba_password(c.conn, lw.c_str()), 0);
        EXPECT_EQ(DB_instance_check_dba_password(c.conn, wrong.c_str()), -93);
        WCHAR name[2 * DB_NAME_UNITS + 4];
        EXPECT_EQ(DB_instance_get_admin_user(c.conn, name), 0);
        EXPECT_EQ(a(name), "alice");
    }
}

TEST(DbInstanceQueries, CountsBitmapsAndMaxima) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    // The SDO layer tests leave geometry metadata of their tables behind:
    // this database is to have no unregistered spatial column.
    Admin().run("DELETE FROM mdsys.sdo_geom_metadata_table");
    Closer c;
    ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
    _DB_ConnectionRecord* conn = c.conn;
    // With discovery off the count is that of the LAYERS rows alone. It takes in all owners: two
    // layers of ZEL and one of ALICE make 3.
    conn->autoreg_disabled = 1;
    int32_t n = -1;
    EXPECT_EQ(DB_instance_get_layer_count(conn, &n), 0);
    EXPECT_EQ(n, 3);
    // With the discovery of spatial tables on, the columns that Oracle
    // Spatial knows and no instance registered count too: the database has
    // none.
    conn->autoreg_disabled = 0;
    EXPECT_EQ(DB_instance_get_layer_count(conn, &n), 0) << a(conn->xerr.err_msg1);
    EXPECT_EQ(n, 3);
    conn->autoreg_disabled = 1;
    EXPECT_EQ(DB_instance_get_rascol_count(conn, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(DB_instance_get_state_count(conn, &n), 0);
    EXPECT_EQ(n, 2);
    // A null, an empty and a blank condition all mean no condition and count the three records.
    // Leading blanks before a real one do no harm: property 'A' is on records 4 and 12, so the
    // count is 2.
    struct MetaCase {
        const char* where;
        int32_t count;
    } metas[] = {
        {nullptr, 3}, {"", 3}, {"   ", 3}, {"  property = 'A'", 2}, {"record_id > 100", 0}};
    for (const MetaCase& m : metas) {
        // The null case cannot go through the conversion, so an empty text is converted in its
        // place and the call below passes null itself.
        std::u16string where = w(m.where ? m.where : "");
        EXPECT_EQ(DB_instance_get_metadata_count(conn, m.where ? where.c_str() : nullptr, &n), 0)
            << (m.where ? m.where : "null");
        EXPECT_EQ(n, m.count) << (m.where ? m.where : "null");
    }
    // Names are matched in upper case, so "roads" finds both ROADS records and "o'hara" finds
    // O'HARA. A quote is part of the name: "x' OR '1'='1" is looked up as a table of that name and
    // counts 0, where a condition built from it would count all three.
    struct ByTable {
        const char* name;
        int32_t count;
    } tables[] = {{"roads", 2}, {"ROADS", 2}, {"o'hara", 1}, {"x' OR '1'='1", 0}, {"none", 0}};
    for (const ByTable& t : tables) {
        std::u16string name = w(t.name);
        EXPECT_EQ(DB_instance_get_metadata_count_by_table(conn, name.c_str(), &n), 0) << t.name;
        EXPECT_EQ(n, t.count) << t.name;
    }
    EXPECT_EQ(DB_instance_get_max_metadata_id(conn, &n), 0);
    EXPECT_EQ(n, 12);
    // An empty table has no maximum: 0.
    n = -1;
    EXPECT_EQ(DB_instance_get_max_version_id(conn, &n), 0);
    EXPECT_EQ(n, 0);
    // No LOCATORS table.
    EXPECT_EQ(DB_instance_get_max_locator_id(conn, &n), -37);
    EXPECT_EQ(n, 0);
    ZES_BITMAP* bits = nullptr;
    // Layer ids start at 1 and bits at 0, so layer n sets bit n - 1: ids 1, 3 and 5 give bits 0, 2
    // and 4.
    ASSERT_EQ(DB_instance_get_layer_number_bitmap(conn, 10, &bits), 0);
    std::vector<int> set;
    // Each scan starts one past the last hit, or it would find the same bit again without end; a
    // negative result means that no further bit is set.
    for (int b = ZES_Bitmap_Scan(bits, 0, 1); b >= 0; b = ZES_Bitmap_Scan(bits, b + 1, 1))
        set.push_back(b);
    EXPECT_EQ(set, (std::vector<int>{0, 2, 4}));
    // The bitmap belongs to the caller once the call has succeeded, and has to be destroyed before
    // the pointer is used for the next one.
    ZES_Bitmap_Destroy(bits);
    // A number above the bitmap's size, then a layer id of 0.
    EXPECT_EQ(DB_instance_get_layer_number_bitmap(conn, 4, &bits), -28);
    // A failed call leaves null in the pointer, so there is nothing to destroy.
    EXPECT_EQ(bits, nullptr);
    // The one raster column has id 2: a bitmap of size 1 is too small for it, and size 2 is just
    // enough, which puts it at bit 1. Raster columns have their own code for this, -227, where
    // layers have -28.
    EXPECT_EQ(DB_instance_get_rascol_number_bitmap(conn, 1, &bits), -227);
    ASSERT_EQ(DB_instance_get_rascol_number_bitmap(conn, 2, &bits), 0);
    EXPECT_EQ(ZES_Bitmap_Scan(bits, 0, 1), 1);
    ZES_Bitmap_Destroy(bits);
    // Id 0 would fall on bit -1, so it is refused with the same -28 as an id that is too large,
    // although ten bits hold the other layers with room to spare.
    ASSERT_EQ(ddl(conn, "INSERT INTO layers VALUES (0, 'ZEL', 'BAD', 'SHAPE')"), 0);
    EXPECT_EQ(DB_instance_get_layer_number_bitmap(conn, 10, &bits), -28);
    ASSERT_EQ(ddl(conn, "DELETE FROM layers WHERE layer_id = 0"), 0);
    // A schema without the tables.
    Closer b;
    ASSERT_EQ(openAs("ALICE", "alice", rolePassword("ALICE"), b), 0);
    b.conn->autoreg_disabled = 1;
    // The two kinds of query report a missing table differently: the count passes on the database
    // error, -51 with Oracle's 942 on the record, while the maximum translates it to -37.
    EXPECT_EQ(DB_instance_get_state_count(b.conn, &n), -51);
    EXPECT_EQ(b.conn->xerr.ext_error, 942);
    EXPECT_EQ(DB_instance_get_max_version_id(b.conn, &n), -37);
}

TEST(DbInstanceInit, AppliesTheServerConfiguration) {
    DBI_NEED_ROLES();
    Closer c;
    ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
    _ZE_ServerInfoRecord cfg;
    // Gives each field its default first, so that the lines below change just the settings under
    // test.
    ZES_initialize_serverinfo(&cfg);
    cfg.autocommit = 0;
    cfg.detect8x_null_shape = 1;
    cfg.disable_autoreg = 1;
    cfg.precision10 = 1;
    cfg.logfile_pool_size = 7;
    cfg.trim_locking = 3;
    cfg.max_connections = 48;
    cfg.max_grids_per_feat = 2000;
    cfg.state_caching = 1;
    // The init takes the address of a record pointer. A copy is handed over, which leaves the
    // Closer's own pointer out of the call.
    _DB_ConnectionRecord* slot = c.conn;
    ASSERT_EQ(DB_instance_init(&slot, &cfg), 0);
    // The record keeps the address of cfg and not a copy, so the configuration has to live as long
    // as the connection makes use of it.
    EXPECT_EQ(c.conn->server_config, &cfg);
    EXPECT_EQ(c.conn->autocommit_frequency, 0);
    EXPECT_EQ(c.conn->detect_8x_null_shape, 0); // Oracle 10 and later
    EXPECT_EQ(c.conn->autoreg_disabled, 1);
    EXPECT_EQ(c.conn->precision10, 1);
    EXPECT_EQ(c.conn->logfile_pool_size, 7);
    EXPECT_EQ(c.conn->trim_locking_type, 3);
    EXPECT_EQ(c.conn->max_connections, 48);
    EXPECT_EQ(c.conn->max_grids_per_feature, 2000);
    EXPECT_EQ(c.conn->state_caching, 1);
    EXPECT_EQ(c.conn->tlm_refreshed_at, 0);
    // The init switches the instance lock off for this connection; the last check of this test and
    // the one in the installed instance's test both rest on this.
    EXPECT_EQ(c.conn->instance_lock_bypass, 1);
    EXPECT_EQ(c.conn->layer_cache, nullptr); // no size: made at its first use
    // The release on the record is overwritten to reach the case of an older database with the
    // same session. The same cfg, whose setting was turned to 0 above, now passes its 1 through.
    c.conn->dbms_release = 9;
    ASSERT_EQ(DB_instance_init(&slot, &cfg), 0);
    EXPECT_EQ(c.conn->detect_8x_null_shape, 1);
    // The layer cache as large as the configuration says (the instance's 23
    // layers rounded), in blocks of five records.
    cfg.reserved4[4] = 30;
    ASSERT_EQ(DB_instance_init(&slot, &cfg), 0);
    ASSERT_NE(c.conn->layer_cache, nullptr);
    // Thirty is a whole number of blocks of five, so nothing is rounded up and the capacity is
    // exactly the configured size.
    EXPECT_EQ(c.conn->layer_cache->capacity, 30);
    EXPECT_EQ(c.conn->layer_cache->used, 0);
    db_free_layers_cache(c.conn);
    // After initialisation the instance lock is not taken: no SQL runs, so
    // even a schema without VERSION answers 0.
    Closer b;
    ASSERT_EQ(openAs("ALICE", "alice", rolePassword("ALICE"), b), 0);
    _DB_ConnectionRecord* bslot = b.conn;
    ASSERT_EQ(DB_instance_init(&bslot, &cfg), 0);
    EXPECT_EQ(DB_instance_lock(b.conn), 0);
}

TEST(DbInstanceInit, InstanceLock) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    Closer first, second, none;
    // These are administration sessions that have not been through DB_instance_init, so the lock
    // is really asked for and is not bypassed.
    ASSERT_EQ(openDba("ZEL", nullptr, rolePassword("ZEL"), first), 0);
    ASSERT_EQ(openDba("ZEL", nullptr, rolePassword("ZEL"), second), 0);
    EXPECT_EQ(DB_instance_lock(first.conn), 0);
    // The second session is turned away at once and does not wait: Oracle's 54 is the error for a
    // resource that is busy when the request says not to wait.
    EXPECT_EQ(DB_instance_lock(second.conn), -49);
    EXPECT_EQ(second.conn->xerr.ext_error, 54);
    // The lock ends with the transaction.
    EXPECT_EQ(db_transaction_commit(first.conn), 0);
    EXPECT_EQ(DB_instance_lock(second.conn), 0);
    // Ending the transaction by rollback releases the lock just as the commit of the first session
    // did.
    EXPECT_EQ(db_transaction_rollback(second.conn), 0);
    ASSERT_EQ(openDba("ALICE", nullptr, rolePassword("ALICE"), none), 0);
    // alice's schema has no instance tables, and in a session without the bypass that makes the
    // lock fail with -1.
    EXPECT_EQ(DB_instance_lock(none.conn), -1);
}

TEST(DbInstanceStatus, ReadAndWrittenThroughTheStatusRow) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    // zel's instance uses the connection's cached statement; alice's
    // instance (given the same tables) a statement of its own per call.
    for (const char* owner : {"ZEL", "ALICE"}) {
        SCOPED_TRACE(owner);
        Closer c;
        const char* role = std::string(owner) == "ZEL" ? "zel" : "alice";
        ASSERT_EQ(openAs(owner, role, rolePassword(owner), c), 0);
        _DB_ConnectionRecord* conn = c.conn;
        int32_t status = -1;
        if (std::string(owner) == "ALICE") {
            // No SERVER_CONFIG yet.
            EXPECT_EQ(DB_instance_get_status(conn, &status), -37);
            // The variable held -1 before the call, so a failing read does write to it.
            EXPECT_EQ(status, 0);
            // Reading and writing give different codes for the same missing table: -37 from the
            // read, -88 from the write.
            EXPECT_EQ(DB_instance_set_status(conn, 2), -88);
            ASSERT_EQ(ddl(conn,
                          "CREATE TABLE server_config (prop_name NVARCHAR2(32) NOT NULL, "
                          "char_prop_value NVARCHAR2(512) NULL, num_prop_value INTEGER NULL)"),
                      0);
            ASSERT_EQ(ddl(conn, "INSERT INTO server_config (prop_name, num_prop_value) VALUES "
                                "('STATUS', 1)"),
                      0);
        }
        EXPECT_EQ(DB_instance_get_status(conn, &status), 0);
        EXPECT_EQ(status, ZE_INSTANCE_ACCEPTING);
        EXPECT_EQ(DB_instance_set_status(conn, ZE_INSTANCE_BLOCKING), 0);
        EXPECT_EQ(DB_instance_get_status(conn, &status), 0);
        EXPECT_EQ(status, ZE_INSTANCE_BLOCKING);
        {
            // Another session sees the committed status.
            Closer other;
            // Opened while the first session is still at work and has not committed by itself, so
            // the new status can be seen here only because DB_instance_set_status commits its
            // change.
            ASSERT_EQ(openAs(owner, role, rolePassword(owner), other), 0);
            EXPECT_EQ(DB_instance_get_status(other.conn, &status), 0);
            EXPECT_EQ(status, ZE_INSTANCE_BLOCKING);
        }
        EXPECT_EQ(DB_instance_set_status(conn, ZE_INSTANCE_ACCEPTING), 0);
        // The two reads on conn so far make the 2 hits. The read through the other session does
        // not count, as the cache belongs to the connection record.
        const CachedStatementSlot& slot = conn->cache.fixed[DB_CUR_GET_SERVER_STATUS];
        if (std::string(owner) == "ZEL") {
            EXPECT_EQ(slot.in_use, 1);
            EXPECT_EQ(slot.hits, 2);
        } else {
            EXPECT_EQ(slot.in_use, 0);
        }
        // Without the STATUS row: accepting, and -37.
        ASSERT_EQ(ddl(conn, "DELETE FROM server_config WHERE prop_name = 'STATUS'"), 0);
        EXPECT_EQ(DB_instance_get_status(conn, &status), -37);
        // The status is set to accepting even though the call returns -37, so a caller that goes
        // on without the row treats the instance as open.
        EXPECT_EQ(status, ZE_INSTANCE_ACCEPTING);
        // A missing row updates nothing and succeeds.
        EXPECT_EQ(DB_instance_set_status(conn, ZE_INSTANCE_BLOCKING), 0);
        ASSERT_EQ(ddl(conn, "INSERT INTO server_config (prop_name, num_prop_value) VALUES "
                            "('STATUS', 1)"),
                  0);
        // alice's table has to go, since the next run of this test starts by expecting that she
        // has none. zel's tables need no such care, because ZelInstance makes them afresh.
        if (std::string(owner) == "ALICE") {
            ASSERT_EQ(ddl(conn, "DROP TABLE server_config"), 0);
        }
    }
}

TEST(DbInstanceStatus, ALostSessionReportsStatusThree) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    Closer c;
    ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
    int32_t status = 0;
    // A first read that succeeds shows that the session works and puts its statement into the
    // cache, so the read after the cut meets a statement that was good before.
    ASSERT_EQ(DB_instance_get_status(c.conn, &status), 0);
    EXPECT_EQ(DB_instance_test_server(c.conn), 0);
    Admin admin;
    // Ends the server processes of zel's sessions from outside, as a lost connection would. The
    // test on the database name spares sessions of the same role in other databases of the
    // cluster.
    admin.one("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'zel' AND "
              "datname = current_database()");
    // The loss is reported as a status and not as a failure: the call returns 0 and puts
    // ZE_INSTANCE_LOST in the result, while DB_instance_test_server answers the same loss with a
    // code.
    EXPECT_EQ(DB_instance_get_status(c.conn, &status), 0);
    EXPECT_EQ(status, ZE_INSTANCE_LOST);
    EXPECT_EQ(DB_instance_test_server(c.conn), -409);
}

TEST(DbInstanceInit, PropertiesAndProbes) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    Closer c;
    ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
    _DB_ConnectionRecord* conn = c.conn;
    // The cases run in order on one record, and each starts from what the last one left. Both
    // names set the same field, case does not matter in name or value, and a value other than
    // TRUE, such as YES, gives 0. SOMETHING_ELSE is accepted but changes nothing, so the 1 of the
    // case before it stays.
    struct Prop {
        const char16_t* name;
        const char16_t* value;
        int32_t expected;
    } props[] = {{u"ZE_UNICODE_STRING_TYPE_ONLY", u"TRUE", 1},
                 {u"ze_unicode_string_type_only", u"false", 0},
                 {u"ZE_GENERIC_DDL_STRING_TYPE", u"tRuE", 1},
                 {u"SOMETHING_ELSE", u"FALSE", 1},
                 {u"ZE_GENERIC_DDL_STRING_TYPE", u"YES", 0}};
    for (const Prop& p : props) {
        EXPECT_EQ(DB_instance_set_property(conn, p.name, p.value), 0);
        EXPECT_EQ(conn->unicode_string_types, p.expected) << a(p.name) << "=" << a(p.value);
    }
    // As with the probes below, 0 means that the tables are there; the schema without them answers
    // -37.
    EXPECT_EQ(DB_instance_has_dbs_tables(conn), 0);
    // The probe tells three cases apart: 0 for a table with the columns asked for, -38 for a
    // missing column and -37 for a missing table.
    EXPECT_EQ(S_table_exists(conn, "prop_name, num_prop_value", u"ZEL.SERVER_CONFIG"), 0);
    EXPECT_EQ(S_table_exists(conn, "no_column", u"ZEL.SERVER_CONFIG"), -38);
    EXPECT_EQ(S_table_exists(conn, "*", u"ZEL.NO_TABLE"), -37);
    EXPECT_EQ(S_instance_table_exists(conn, u"prop_name", u"ZEL.SERVER_CONFIG"), 0);
    EXPECT_EQ(S_instance_table_exists(conn, u"no_column", u"ZEL.SERVER_CONFIG"), -38);
    EXPECT_EQ(S_instance_table_exists(conn, u"prop_name", u"ZEL.NO_TABLE"), -37);
    // A sequence nobody has drawn from in this session exists.
    ddl(conn, "DROP SEQUENCE probe_seq");
    ASSERT_EQ(ddl(conn, "CREATE SEQUENCE probe_seq"), 0);
    // Oracle refuses CURRVAL in a session that has not yet drawn a NEXTVAL, so the probe must not
    // take that refusal for a missing sequence.
    EXPECT_EQ(S_table_exists(conn, "probe_seq.currval", u"DUAL"), 0);
    EXPECT_EQ(DB_instance_update_system_table_stats(conn, u"ZEL.LAYERS"), 0);
    EXPECT_EQ(DB_instance_update_system_table_stats(conn, nullptr), 0);
    Closer b;
    ASSERT_EQ(openAs("ALICE", "alice", rolePassword("ALICE"), b), 0);
    EXPECT_EQ(DB_instance_has_dbs_tables(b.conn), -37);
}

// The statistics of a named table: a table name longer than an owner's,
// up to the longest the parser gives, is taken whole.
TEST(DbInstanceInit, StatisticsOfALongTableName) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    Closer c;
    ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
    // 154 characters with the owner and the dot. No table of this name is made here and the call
    // still returns 0, so what is tested is how the name is taken apart, not the gathering.
    const std::u16string name = u"ZEL." + std::u16string(150, u'T');
    EXPECT_EQ(DB_instance_update_system_table_stats(c.conn, name.c_str()), 0);
}

// A table name with a quote in it is gathered as that table's statistics.
TEST(DbInstanceInit, StatisticsOfATableNameWithAQuote) {
    DBI_NEED_ROLES();
    const ZelInstance zel;
    Admin admin;
    admin.run("DROP TABLE IF EXISTS zel.\"t'q\"");
    admin.run("CREATE TABLE zel.\"t'q\" (a integer)");
    // The superuser made the table, but the statistics are gathered by zel's session, and
    // PostgreSQL lets a plain role analyze just the tables it owns.
    admin.run("ALTER TABLE zel.\"t'q\" OWNER TO zel");
    {
        Closer c;
        ASSERT_EQ(openAs("ZEL", "zel", rolePassword("ZEL"), c), 0);
        EXPECT_EQ(DB_instance_update_system_table_stats(c.conn, u"ZEL.T'Q"), 0);
    }
    // The return code alone would prove little, as the call also returns 0 for a table that does
    // not exist. PostgreSQL's own record of the last ANALYZE shows that this very table was
    // reached.
    EXPECT_EQ(admin.one("SELECT last_analyze IS NOT NULL FROM pg_stat_user_tables WHERE "
                        "schemaname = 'zel' AND relname = 't''q'"),
              "t");
    admin.run("DROP TABLE zel.\"t'q\"");
}

// The instance as the set-up installs it into an empty schema of a new
// role: opened by its owner, initialised from its stored configuration, and
// answering for its status, tables and counts.
TEST(DbInstanceInstalled, AnInstalledInstanceOpensInitialisesAndAnswers) {
    DBI_NEED_ROLES();
    // Roles are shared by the whole cluster, so the process id keeps two runs at the same time
    // from making and dropping each other's role.
    const std::string role = "inst_" + std::to_string(static_cast<long>(getpid()));
    const std::string password = "pw" + std::to_string(static_cast<long>(getpid())) + "x";
    Admin admin;
    // The new instance is the database's only one: no master list of
    // another test's (one this role may not read) names others, and none
    // names this one once its schema is gone.
    auto dropRole = [&] {
        // The order matters: PostgreSQL refuses to drop a role that still owns objects or holds
        // privileges, so its schema goes first, then what else it owns or was granted in this
        // database, and the role last.
        admin.run("DROP SCHEMA IF EXISTS " + role + " CASCADE");
        admin.run("DROP OWNED BY " + role);
        admin.run("DROP ROLE IF EXISTS " + role);
        admin.run("DROP TABLE IF EXISTS zel.instances CASCADE");
    };
    dropRole();
    // The next statement carries the password in its text; with this setting the server's
    // statement log does not take it down. It holds for this admin session alone.
    admin.run("SET log_statement = 'none'");
    admin.run("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
    admin.run("CREATE SCHEMA " + role + " AUTHORIZATION " + role);
    std::string owner = role;
    for (char& ch : owner)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    {
        Closer dba;
        ASSERT_EQ(openDba(owner.c_str(), nullptr, password, dba), 0);
        // The installation's own order: the system tables, then the configuration tables, then the
        // rows that are loaded into the latter.
        ASSERT_EQ(DB_instance_system_tables_create(dba.conn, nullptr), 0);
        ASSERT_EQ(DB_instance_svr_config_tables_create(dba.conn, nullptr), 0);
        _ZE_ServerInfoRecord start;
        ZES_initialize_serverinfo(&start);
        ZE_SERVERCONFIG_ERRORW failed = {};
        ASSERT_EQ(DB_instance_load_svr_config_table(dba.conn, &start, &failed), 0);
        // The configuration rows have to be committed before this session closes, as the next
        // block reads them through a session of its own.
        EXPECT_EQ(db_transaction_commit(dba.conn), 0);
        // The administration session really takes the instance lock.
        EXPECT_EQ(DB_instance_lock(dba.conn), 0);
        EXPECT_EQ(db_transaction_commit(dba.conn), 0);
    }
    {
        Closer c;
        ASSERT_EQ(openAs(owner.c_str(), role.c_str(), password, c), 0) << a(c.conn->xerr.err_msg1);
        _DB_ConnectionRecord* conn = c.conn;
        EXPECT_GT(conn->instance_release.release, 0);
        _ZE_ServerInfoRecord cfg;
        // The configuration is the one stored above, read back from the tables, so the checks
        // after the init compare with cfg and not with fixed numbers.
        ASSERT_EQ(DB_server_config_read(conn, 0, &cfg), 0);
        _DB_ConnectionRecord* slot = conn;
        ASSERT_EQ(DB_instance_init(&slot, &cfg), 0);
        EXPECT_EQ(conn->autocommit_frequency, cfg.autocommit);
        EXPECT_EQ(conn->autoreg_disabled, cfg.disable_autoreg);
        int32_t status = 0;
        EXPECT_EQ(DB_instance_get_status(conn, &status), 0);
        EXPECT_EQ(status, ZE_INSTANCE_ACCEPTING);
        EXPECT_EQ(DB_instance_has_dbs_tables(conn), 0);
        EXPECT_EQ(DB_instance_test_server(conn), 0);
        int32_t n = -1;
        EXPECT_EQ(DB_instance_get_layer_count(conn, &n), 0) << a(conn->xerr.err_msg1);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(DB_instance_get_state_count(conn, &n), 0);
        EXPECT_EQ(n, 1); // state 0
        EXPECT_EQ(DB_instance_get_rascol_count(conn, &n), 0);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(DB_instance_get_metadata_count(conn, nullptr, &n), 0);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(DB_instance_get_max_locator_id(conn, &n), 0);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(DB_instance_get_max_version_id(conn, &n), 0);
        EXPECT_GE(n, 0);
        ZES_BITMAP* bits = nullptr;
        ASSERT_EQ(DB_instance_get_layer_number_bitmap(conn, 100, &bits), 0);
        // With no layer registered no bit is set, and the first scan already answers -1.
        EXPECT_EQ(ZES_Bitmap_Scan(bits, 0, 1), -1);
        ZES_Bitmap_Destroy(bits);
        EXPECT_EQ(DB_instance_set_status(conn, ZE_INSTANCE_BLOCKING), 0);
        EXPECT_EQ(DB_instance_get_status(conn, &status), 0);
        EXPECT_EQ(status, ZE_INSTANCE_BLOCKING);
        // After initialisation the served connection does not take the lock.
        EXPECT_EQ(DB_instance_lock(conn), 0);
    }
    // Both sessions of the role have been closed by the ends of their blocks, so none of them can
    // hold a lock that the drops would have to wait for.
    dropRole();
}

} // namespace dbinstance_test
