// The instance open and close on the test cluster: a database of the DB2
// template with the engine's system tables (made once for this file, by the
// creation sequence) and an empty one, each with a data source of its own;
// the database the open chooses, the failures it reports, the record it
// fills, and a close that releases every cache and held statement (the
// sanitizer's leak check sees what a close forgets).

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dbstate_scan.h"
#include "dbsystab.h"
#include "dbtrace.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zelwstr.h"

using db2test::Db2TestDb;
using db2test::narrow;
using db2test::w;

namespace {

// A database of this file with a data source of its name. Names stay within
// the 15 characters that the open reads back from the driver.
struct OpenDb {
    bool ok = false;
    // Says why the set-up stopped while ok is false; OPEN_NEED prints it, so each test that asks
    // for the database fails with the first cause.
    std::string name, why;

    // The database is made on the first call and shared by the later ones, even when its creation
    // failed: nothing is retried. The object is never deleted, so it is still there whatever order
    // the program ends in; dropping the database is left to the exit handler.
    static OpenDb& instance() {
        static OpenDb* db = new OpenDb("t_ki", true);
        return *db;
    }
    static OpenDb& empty() {
        static OpenDb* db = new OpenDb("t_ke", false);
        return *db;
    }

    // Runs in a session of its own and not on the connection under test, so it sees only what that
    // connection has committed. Rows are joined with ";" and columns with "|", as in
    // "1000|0;1001|1000".
    std::string rows(const std::string& sql) const {
        return db2test::rowsIn(Db2TestDb::get().host, name, sql, ";");
    }

    bool exec(const std::string& sql) const {
        return db2tpl::execIn(Db2TestDb::get().host, name, sql);
    }

  private:
    // Each early return leaves ok false with why filled in. The constructor does not assert,
    // because it runs from a test's first line, before OPEN_NEED has had the chance to skip or
    // fail the test.
    OpenDb(const char* prefix, bool system_tables) {
        Db2TestDb& db = Db2TestDb::get();
        if (!db.ok) {
            why = db.why;
            return;
        }
        // The process id keeps runs side by side apart. The four characters of the prefix and an
        // id of seven digits make 11, inside the limit of 15.
        name = prefix + std::to_string(static_cast<long>(getpid()));
        std::string error;
        if (!db2tpl::createFromTemplate(db.host, name, &error)) {
            why = "creating " + name + " failed: " + error;
            return;
        }
        // Copies, so that the drop at exit depends neither on this object nor on the test
        // environment.
        const std::string host = db.host, dropped = name;
        struct Dropper {
            std::string host, name;
            ~Dropper() { db2tpl::dropDatabase(host, name); }
        };
        static Dropper* droppers[2] = {nullptr, nullptr};
        // Registered before the schema and the tables are made, so a database whose set-up fails
        // half way is dropped as well. Each of the two databases has its own place in the array.
        droppers[system_tables ? 0 : 1] = new Dropper{host, dropped};
        // With both databases made, the handler is registered twice. The first run drops both and
        // clears the pointers, and the second finds only nulls, on which delete does nothing.
        std::atexit([] {
            for (Dropper*& d : droppers) {
                delete d;
                d = nullptr;
            }
        });
        exec("CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel");
        addDataSource(db, name);
        if (system_tables && !makeSystemTables())
            return;
        ok = true;
    }

    // Makes the extender's catalogue by plain SQL, then opens the instance on the still empty
    // database and runs the creation sequence through that connection. That the open works without
    // system tables is a precondition here, and a test below checks it on the other database.
    bool makeSystemTables() {
        if (!exec("CREATE SCHEMA IF NOT EXISTS db2gse; CREATE TABLE "
                  "db2gse.st_spatial_reference_systems (srs_id "
                  "integer); CREATE TABLE db2gse.st_geometry_columns (table_schema varchar(128)); "
                  "GRANT USAGE ON SCHEMA db2gse TO PUBLIC; GRANT SELECT ON ALL TABLES IN SCHEMA "
                  "db2gse TO PUBLIC")) {
            why = "no extender catalogue in " + name;
            return false;
        }
        // The instance's own open, then the creation sequence on it.
        ZE_ERRLOG log{};
        const std::u16string d = w(name), p = w(Db2TestDb::get().password);
        DB_ServerLink none{};
        _DB_ConnectionRecord* conn = nullptr;
        int rc =
            DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &none, 0, &conn, &log);
        if (rc != 0) {
            why = "no instance open on " + name + ": " + std::to_string(rc);
            return false;
        }
        // Each step runs only if the one before returned 0, so rc keeps the first error and a
        // failed sequence is not committed.
        rc = DB_instance_system_tables_create(conn, nullptr);
        if (rc == 0)
            rc = DB_instance_svr_config_tables_create(conn, nullptr);
        if (rc == 0)
            rc = DB_instance_dbtune_table_create(conn, nullptr);
        if (rc == 0)
            rc = db_commit_ddlsql(conn);
        // The close comes before rc is judged, so the connection is released on success and on
        // failure alike; its own result does not hide the error of the sequence.
        DB_instance_close(conn);
        if (rc != 0) {
            why = "the system tables of " + name + " failed: " + std::to_string(rc);
            return false;
        }
        return true;
    }
};

// An environment variable for the scope of a test.
struct EnvVar {
    std::string name;
    // Tells a variable that was unset from one that was set to an empty text; old is "" in both
    // cases, and only the first must be unset again at the end.
    bool had;
    std::string old;
    EnvVar(const char* n, const char* value) : name(n) {
        // The old value is copied into a string before setenv or unsetenv runs, since the pointer
        // from getenv may no longer hold after either. A null value means that the variable is
        // absent for the scope.
        const char* v = std::getenv(n);
        had = v != nullptr;
        old = had ? v : "";
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvVar() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// An error log of its own (verbose, no time prefixes).
struct Log {
    std::string dir;
    ZE_ERRLOG log{};
    Log() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zeldb2open.XXXXXX";
        dir = mkdtemp(tmpl);
        // The log file lies in the etc directory below the given one, which therefore has to exist
        // before the log is opened.
        mkdir((dir + "/etc").c_str(), 0700);
        ZES_errlog_open_io(&log, dir.c_str(), "open.log", "w");
        ZES_disable_zelerr_timestamp(&log);
        log.verbose = 1;
    }
    ~Log() {
        // The order matters: the file is closed, then removed, and the directories follow from the
        // inside out, because rmdir takes only empty ones.
        ZES_errlog_close(&log);
        std::remove((dir + "/etc/open.log").c_str());
        rmdir((dir + "/etc").c_str());
        rmdir(dir.c_str());
    }
    std::string text() {
        // The file is read through a second stream, which sees only what has left the buffer of
        // the first.
        std::fflush(log.file);
        std::ifstream in(dir + "/etc/open.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// A macro and not a function, because a failed ASSERT returns from the function it stands in, and
// that must be the test itself. The loop that runs once makes it a single statement. The server
// check comes first, so that a missing server is not reported as a failed creation.
#define OPEN_NEED(db)                                                                              \
    do {                                                                                           \
        DB2_NEED_PG();                                                                             \
        ASSERT_TRUE((db).ok) << (db).why;                                                          \
    } while (0)

// The open of the setup procedures (no server: the given database), as zel.
int openAs(const std::string& database, _DB_ConnectionRecord** out, Log& log,
           const std::string& user = "zel", const std::string* password = nullptr,
           const DB_ServerLink* link = nullptr, int threaded = 0) {
    // The converted texts are named locals because the open gets pointers into them, which must
    // hold until it returns. A null password stands for the test cluster's own.
    const std::u16string d = w(database), u = w(user),
                         p = w(password ? *password : Db2TestDb::get().password);
    // An all-zero link means that no server stands behind the open. The first test expects such a
    // connection to be marked as brokered.
    DB_ServerLink none{};
    return DB_instance_open(nullptr, u"ZEL", d.c_str(), u.c_str(), p.c_str(), link ? link : &none,
                            threaded, out, &log.log);
}

// An open record, closed when the test ends however it ends.
struct Closer {
    // A reference to the test's own variable, so a test that closes the connection itself sets it
    // to null and the close here then has nothing to do. It must be declared after the Log: locals
    // go in reverse order, and the close still writes to that log.
    _DB_ConnectionRecord*& conn;
    ~Closer() {
        DB_instance_close(conn);
        conn = nullptr;
    }
};

// The database opened as zel for the rest of the scope: its log in log,
// the connection in conn.
#define OPEN_AS_ZEL(db)                                                                            \
    Log log;                                                                                       \
    _DB_ConnectionRecord* conn = nullptr;                                                          \
    ASSERT_EQ(openAs((db).name, &conn, log), 0) << log.text();                                     \
    Closer closer {                                                                                \
        conn                                                                                       \
    }

// A statement prepared on the connection, as the holders keep them.
void prepareInto(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const char16_t* text) {
    // The init ties the definition to the connection and has to come before the prepare. A failed
    // ASSERT returns only from this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE where they must stop too.
    db_cli_init(conn, def);
    ASSERT_EQ(db_cli_prepare_stmt(def, text), 0) << narrow(def->message);
}

// A database's name as DB2 reports it: in upper case.
std::string reported(std::string name) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can have.
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name;
}

} // namespace

TEST(Db2InstanceOpen, OpensTheDatabaseLearnsTheDbmsAndReadsTheRelease) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    OPEN_AS_ZEL(db);
    ASSERT_NE(conn, nullptr);
    // The record keeps two names: the one the caller gave, unchanged, and the one the database
    // reports. For "t_ki42" they are "t_ki42" and "T_KI42".
    EXPECT_EQ(narrow(conn->database_name), db.name);
    EXPECT_EQ(narrow(conn->current_database), reported(db.name));
    EXPECT_EQ(ZES_wstrcasecmp(conn->current_user, u"ZEL"), 0) << narrow(conn->current_user);
    EXPECT_EQ(narrow(conn->instance_schema), "ZEL");
    EXPECT_NE(conn->dbms_name[0], 0);
    EXPECT_NE(conn->dbms_version[0], 0);
    EXPECT_GT(conn->db2_major, 0);
    EXPECT_EQ(conn->brokered, 1);
    EXPECT_EQ(conn->opened_as_dba, 0);
    // The driver checks and the caches of the connection.
    EXPECT_EQ(conn->driver_initialized, 1);
    EXPECT_GT(conn->max_cursors, 0);
    EXPECT_EQ(conn->describe_cache.capacity, DB_DESC_CACHE_SLOTS);
    EXPECT_EQ(conn->describe_cache.connection, conn);
    EXPECT_EQ(conn->describe_cache.registry_connection, conn);
    EXPECT_EQ(narrow(ZEL_STATE_ID_W), "ZEL_STATE_ID");
    EXPECT_EQ(narrow(SESSION_USER_W), "session");
    // The instance answers through the record.
    DB_InstanceRelease release{};
    EXPECT_EQ(DB_instance_get_release(conn, &release), 0);
    EXPECT_EQ(release.release, 92011);
    int32_t status = 0;
    EXPECT_EQ(DB_instance_get_status(conn, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(DB_instance_lock(conn), 0);
    EXPECT_NE(log.text().find("Instance initialized for zel . . .\n"), std::string::npos);
    EXPECT_EQ(DB_instance_close(conn), 0);
    // Without this the Closer would close the same record a second time. The next check shows that
    // a close of null returns 0, which the Closer relies on.
    conn = nullptr;
    EXPECT_EQ(DB_instance_close(nullptr), 0);
}

// The code page that an open puts into the environment stays there for the
// process (it is not restored: the environment keeps the open's text).
TEST(Db2InstanceOpen, TheDatabaseThatAServerOpens) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    // Names the database that the server's opens fall back on when the given name is empty or
    // "null=database". A different name gives -162 unless VLB_ZEL is set.
    EnvVar admin("ZEL_DATABASE", db.name.c_str());
    int context = 0;
    DB_ServerLink server{};
    // Only the address counts: the last check of the loop compares the pointer in the record with
    // it, and the int behind it is not read here.
    server.server_ctx = &context;
    const struct {
        std::string database;
        const char* vlb;
        int result;
        const char* codepage; // null: the environment's value is left as it was
    } kCases[] = {
        {db.name, nullptr, 0, nullptr},
        {"", nullptr, 0, nullptr},
        {"null=database", nullptr, 0, nullptr},
        {"other", nullptr, -162, nullptr},
        // With VLB_ZEL the given database is tried.
        {Db2TestDb::kMissing, "1", -158, nullptr},
        {db.name, "1", 0, nullptr},
        {db.name + ";1208", nullptr, 0, "1208"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.database + (c.vlb ? " VLB_ZEL" : ""));
        // Cases without a value unset the variable, so one that is set in the caller's environment
        // cannot change their result.
        EnvVar vlb("VLB_ZEL", c.vlb);
        const char* before = std::getenv("DB2CODEPAGE");
        // Taken afresh for each case and copied, since the open may replace the variable.
        // "<unset>" keeps a missing variable apart from an empty one in the comparison below.
        const std::string was = before ? before : "<unset>";
        Log log;
        _DB_ConnectionRecord* conn = nullptr;
        EXPECT_EQ(openAs(c.database, &conn, log, "zel", nullptr, &server, 1), c.result)
            << log.text();
        const char* after = std::getenv("DB2CODEPAGE");
        EXPECT_EQ(after ? std::string(after) : std::string("<unset>"),
                  c.codepage ? std::string(c.codepage) : was);
        if (c.result != 0) {
            EXPECT_EQ(conn, nullptr);
            continue;
        }
        ASSERT_NE(conn, nullptr);
        Closer closer{conn};
        EXPECT_EQ(narrow(conn->current_database), reported(db.name));
        // The counterpart of the first test: with a server link and the threaded flag given, the
        // connection is not marked as brokered.
        EXPECT_EQ(conn->brokered, 0);
        EXPECT_EQ(conn->server_link.server_ctx, &context);
    }
}

TEST(Db2InstanceOpen, AFailedOpenReportsItsErrorAndKeepsNothing) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    // The prefix makes the text differ from the real password whatever that is, even when it is
    // empty.
    const std::string wrong = "not-" + Db2TestDb::get().password;
    const struct {
        const char* what;
        std::string database, user;
        const std::string* password;
        int threaded;
        int result;
        bool os_authentication_refused;
    } kCases[] = {
        {"wrong password", db.name, "zel", &wrong, 0, -9, false},
        {"no such user", db.name, "nobody_here", nullptr, 0, -9, false},
        {"no such database", Db2TestDb::kMissing, "zel", nullptr, 0, -158, false},
        {"brokered without a user", db.name, "", nullptr, 0, -9, true},
        // A thread of its client may try the login without a user.
        {"threaded without a user", db.name, "", nullptr, 1, -9, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Log log;
        // Starts as a pointer that is not null and not a connection, so the null check below
        // proves that a failing open clears the caller's variable and does not merely leave it
        // alone.
        _DB_ConnectionRecord* conn = reinterpret_cast<_DB_ConnectionRecord*>(&log);
        EXPECT_EQ(openAs(c.database, &conn, log, c.user, c.password, nullptr, c.threaded), c.result)
            << log.text();
        EXPECT_EQ(conn, nullptr);
        const std::string text = log.text();
        EXPECT_EQ(text.find("Instance initialized"), std::string::npos);
        // The connection that did not come about is not committed.
        EXPECT_EQ(text.find("db_commit_ddlsql"), std::string::npos) << text;
        EXPECT_EQ(text.find("Operating system authentication not supported") != std::string::npos,
                  c.os_authentication_refused)
            << text;
    }
    // The administrator's open turns a bad login into its own code.
    EnvVar admin("ZEL_DATABASE", db.name.c_str());
    Log log;
    _DB_ConnectionRecord* conn = nullptr;
    const std::u16string p = w(wrong);
    DB_ServerLink none{};
    // The same wrong password gives -9 through the plain open in the table above. No database is
    // passed, so ZEL_DATABASE names the one to try.
    EXPECT_EQ(DB_instance_open_as_dba(nullptr, nullptr, nullptr, p.c_str(), &none, &conn, &log.log),
              DB_ERR_BAD_DBA_PASSWORD);
    EXPECT_EQ(conn, nullptr);
}

TEST(Db2InstanceOpen, TheAdministratorsOpenKeepsThePassword) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    EnvVar admin("ZEL_DATABASE", db.name.c_str());
    Log log;
    _DB_ConnectionRecord* conn = nullptr;
    const std::u16string p = w(Db2TestDb::get().password);
    DB_ServerLink none{};
    // The text "ignored" has no effect on the outcome: the open succeeds, and the last check finds
    // the database that ZEL_DATABASE names.
    ASSERT_EQ(
        DB_instance_open_as_dba(nullptr, nullptr, u"ignored", p.c_str(), &none, &conn, &log.log), 0)
        << log.text();
    Closer closer{conn};
    EXPECT_EQ(conn->opened_as_dba, 1);
    EXPECT_EQ(DB_instance_check_dba_password(conn, p.c_str()), 0);
    EXPECT_EQ(DB_instance_check_dba_password(conn, u"other"), DB_ERR_BAD_DBA_PASSWORD);
    EXPECT_EQ(narrow(conn->current_database), reported(db.name));
}

TEST(Db2InstanceOpen, ADatabaseWithoutSystemTablesOpensAndHasNoRelease) {
    OpenDb& db = OpenDb::empty();
    OPEN_NEED(db);
    OPEN_AS_ZEL(db);
    DB_InstanceRelease release{};
    // The open itself does not depend on the system tables; their absence shows only when the
    // release or the status is asked for, each with an error code of its own.
    EXPECT_EQ(DB_instance_get_release(conn, &release), DB_ERR_NO_RELEASE_TABLE);
    int32_t status = 0;
    EXPECT_EQ(DB_instance_get_status(conn, &status), -37);
}

TEST(Db2InstanceOpen, TheKeysetTableLivesFromItsCreationToItsRemoval) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    OPEN_AS_ZEL(db);
    int32_t id = 0;
    // Both calls need a keyset table on this connection, and before the first create they report a
    // call out of sequence.
    EXPECT_EQ(DB_keysettable_get_keyset_id(conn, &id), DB_KEYSET_OUT_OF_SEQUENCE);
    EXPECT_EQ(DB_keysettable_remove(conn, u"session.KEYSET_0"), DB_KEYSET_OUT_OF_SEQUENCE);
    WCHAR name[DB_NAME_OUT_UNITS] = {0}, again[DB_NAME_OUT_UNITS] = {0};
    ASSERT_EQ(DB_keysettable_create(conn, name), 0) << log.text();
    EXPECT_EQ(narrow(name), "session.KEYSET_0");
    // A second create while the table exists is no error: it returns the name of the existing
    // table.
    EXPECT_EQ(DB_keysettable_create(conn, again), 0);
    EXPECT_EQ(narrow(again), "session.KEYSET_0");
    for (int expected : {1, 2, 3}) {
        // The ids come from a counter that goes up by one with each call, starting at 1 for a new
        // table.
        ASSERT_EQ(DB_keysettable_get_keyset_id(conn, &id), 0);
        EXPECT_EQ(id, expected);
    }
    const std::u16string insert =
        std::u16string(u"INSERT INTO ") + name + u" (KEYSET_ID, LONG_VAL) VALUES (1, 10), (2, 20)";
    ASSERT_EQ(db_execute_ddlsql(conn, insert.c_str(), 1, 0), 0) << log.text();
    EXPECT_EQ(DB_keysettable_delete_keyset(conn, 1), 0) << log.text();
    // No row has the id 7; deleting a keyset that is not there counts as success.
    EXPECT_EQ(DB_keysettable_delete_keyset(conn, 7), 0) << log.text();
    DB_CLI_DEF count;
    const std::u16string select = std::u16string(u"SELECT KEYSET_ID FROM ") + name;
    prepareInto(conn, &count, select.c_str());
    int32_t left = 0;
    db2cli::SQLLEN ind = 0;
    ASSERT_EQ(db_cli_define_by_pos(&count, db2cli::SQL_C_LONG, &left, 0, &ind), 0);
    ASSERT_EQ(db_cli_execute_stmt(&count, 1), 0);
    ASSERT_EQ(db_cli_fetch(&count), 0);
    // Of the rows (1, 10) and (2, 20) only the second is left, and the next fetch returns -4 for
    // the end of the rows.
    EXPECT_EQ(left, 2);
    EXPECT_EQ(db_cli_fetch(&count), -4);
    // This definition is a local of the test and no cache of the connection holds it, so the test
    // has to free it itself.
    db_cli_free(&count);
    // The server's catalogue folds the name to lower case, hence 'keyset_0' here and KEYSET_0 in
    // the interface; relpersistence 't' limits the count to temporary tables.
    const std::string temp = "SELECT count(*) FROM pg_class WHERE relname = 'keyset_0' AND "
                             "relpersistence = 't'";
    EXPECT_EQ(db.rows(temp), "1");
    // Only the connection's own keyset table goes: any other name, and a
    // text that would run a second statement, is refused and drops nothing.
    ASSERT_TRUE(db.exec("SET ROLE zel; CREATE TABLE zel.ks_t1 (a integer); CREATE TABLE zel.ks_t2 "
                        "(a integer)"));
    const std::string victims = "SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                                "tablename IN ('ks_t1', 'ks_t2')";
    // The four cases are a foreign table, a foreign table with a second statement, the right name
    // with a second statement, and the right name in lower case. The last shows that the whole
    // text is compared exactly, case included.
    for (const char16_t* other : {u"ZEL.KS_T1", u"ZEL.KS_T1; DROP TABLE ZEL.KS_T2",
                                  u"session.KEYSET_0; DROP TABLE ZEL.KS_T2", u"session.keyset_0"}) {
        SCOPED_TRACE(narrow(other));
        EXPECT_EQ(DB_keysettable_remove(conn, other), -66);
        EXPECT_EQ(db.rows(victims), "2");
        EXPECT_EQ(db.rows(temp), "1");
    }
    db.exec("SET ROLE zel; DROP TABLE zel.ks_t1; DROP TABLE zel.ks_t2");
    EXPECT_EQ(DB_keysettable_remove(conn, name), 0) << log.text();
    EXPECT_EQ(db.rows(temp), "0");
    // The empty name marks the connection as having no keyset table, so the next request for an id
    // is out of sequence again.
    EXPECT_EQ(conn->keyset_table_name[0], 0);
    EXPECT_EQ(DB_keysettable_get_keyset_id(conn, &id), DB_KEYSET_OUT_OF_SEQUENCE);
    // A second table for the close to remove.
    ASSERT_EQ(DB_keysettable_create(conn, name), 0) << log.text();
    ASSERT_EQ(DB_keysettable_get_keyset_id(conn, &id), 0);
    // The counter belongs to the table and not to the connection: after 1, 2 and 3 from the first
    // table, the second begins at 1 again.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(DB_instance_close(conn), 0);
    conn = nullptr;
    EXPECT_EQ(db.rows(temp), "0");
}

// Everything a connection may hold at its close: the leak check of the
// sanitizer build fails the program on anything the close forgets.
TEST(Db2InstanceOpen, TheCloseReleasesEveryCacheAndHeldStatement) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    // Set before the open, so that the connection starts with its session trace on; the check
    // after the open makes sure of it, as the last part of the test reads the trace's rows.
    EnvVar trace("ZELSERVERTRACE", "5");
    OPEN_AS_ZEL(db);
    ASSERT_TRUE(db_session_trace_active(conn));
    const char16_t* kSelect = u"SELECT 1 FROM SYSIBM.SYSDUMMY1";

    // Scan holders, the parentage scan left open on a row.
    for (int i = 0; i < DB_SCAN_HOLDERS; ++i) {
        DB_ScanHolder* h = db_scan_holder_get(conn, static_cast<DB_ScanHolderId>(i));
        ASSERT_NE(h, nullptr);
        ASSERT_NO_FATAL_FAILURE(prepareInto(conn, &h->stmt[0], kSelect));
        // This holder has a second statement in use; the others prepare only their first.
        if (i == DB_SCAN_OLD_STATE) {
            ASSERT_NO_FATAL_FAILURE(prepareInto(conn, &h->stmt[1], kSelect));
        }
        // Memory handed over to the connection. Here and below such blocks come from malloc or
        // calloc, and the test frees none of them.
        h->rows = std::malloc(800);
    }
    DB_CLI_DEF* parentage = &conn->scan_holders[DB_SCAN_STATE_PARENTAGE]->stmt[0];
    // Executed but not fetched to the end, so the close meets a statement with an open cursor.
    ASSERT_EQ(db_cli_execute_stmt(parentage, 1), 0);
    // Marks, point queries, bookkeeping and slots.
    ASSERT_NO_FATAL_FAILURE(prepareInto(conn, &conn->state_marked, kSelect));
    conn->state_marked_prepared = 1;
    conn->mark_modified = static_cast<DB_HeldQuery*>(std::calloc(1, sizeof(DB_HeldQuery)));
    ASSERT_NO_FATAL_FAILURE(prepareInto(conn, &conn->mark_modified->def, kSelect));
    conn->mark_modified->in_use = 1;
    // Fills a held query as its users would: a prepared statement, the in-use mark and a block of
    // values. If the prepare fails, the lambda still runs on, and the wrapper at each call ends
    // the test.
    auto hold = [&](DB_HeldQuery& q) {
        prepareInto(conn, &q.def, kSelect);
        q.in_use = 1;
        q.values = std::malloc(64);
    };
    for (DB_HeldQuery& q : conn->states_queries)
        ASSERT_NO_FATAL_FAILURE(hold(q));
    ASSERT_NO_FATAL_FAILURE(hold(conn->state_lineages_query));
    for (DB_HeldQuery& q : conn->tables_modified_queries)
        ASSERT_NO_FATAL_FAILURE(hold(q));
    for (DB_HeldQuery& q : conn->statement_slots)
        ASSERT_NO_FATAL_FAILURE(hold(q));
    // A slot whose statement went: its values are still freed.
    db_cli_free(&conn->statement_slots[DB_SLOT_LAYER_LOCK_ADD].def);
    conn->statement_slots[DB_SLOT_LAYER_LOCK_ADD].in_use = 0;

    // Catalogue caches and the layer fetch area.
    ASSERT_EQ(db_layers_cache_create(conn, 3), 0);
    // A cache asked to hold 3 layers gets room for 5. The loop below appends 7, so the last two
    // need a second block, and the close has more than one block to free.
    ASSERT_EQ(conn->layer_cache->capacity, 5);
    for (int i = 0; i < 7; ++i) {
        _ZE_LayerRecord* layer = db_layer_cache_append(conn, 100 + i);
        ASSERT_NE(layer, nullptr);
        layer->layer_id = i + 1;
        ASSERT_EQ(SgCoordRefCreate(&layer->coordref), 0);
        // The layers at 0, 2, 4 and 6 get a second coordinate reference, so records with one and
        // with two both pass through the close.
        if (i % 2 == 0) {
            ASSERT_EQ(SgCoordRefCreate(&layer->secondary_coordref), 0);
        }
    }
    EXPECT_EQ(conn->layer_cache->used, 7);
    EXPECT_EQ(conn->layer_cache->blocks, 2);
    // The stamp given to each append is 100 + i, so the seventh has 106; it is found at index 6
    // although the cache has grown since the first block.
    EXPECT_EQ(conn->layer_cache->stamps[6], 106);
    for (int i = 0; i < 3; ++i) {
        DB_XmlCacheEntry* e = db_xml_cache_push(conn);
        ASSERT_NE(e, nullptr);
        e->tag_count = 2;
        e->tags = static_cast<DB_XmlCacheTag*>(std::calloc(2, sizeof(DB_XmlCacheTag)));
        DB_RascolCacheNode* n = db_rastercolumn_cache_push(conn);
        ASSERT_NE(n, nullptr);
        n->record = std::malloc(32);
        n->reference_text = static_cast<WCHAR*>(std::calloc(8, sizeof(WCHAR)));
    }
    // Moves the head of the three nodes to the free list by hand, with its record and text still
    // attached. The close then has two nodes in use and one spare node that owns memory.
    DB_RascolCacheNode* spare = conn->rascol_cache;
    conn->rascol_cache = spare->next;
    spare->next = nullptr;
    conn->rascol_free = spare;
    for (void*& buffer : conn->layer_fetch_area)
        buffer = std::malloc(40);

    // A cached description, pooled texts and a keyset table.
    DB_DescribeCacheSlot& slot = conn->describe_cache.slots[0];
    slot.reg_id = 4;
    slot.entries = 2;
    slot.head->items = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
    slot.head->item_count = 1;
    slot.head->items[0] = static_cast<WCHAR*>(std::calloc(4, sizeof(WCHAR)));
    slot.head->reg_ids = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
    slot.head->uses = 3;
    slot.head->next =
        static_cast<_DB_DescribeListRecord*>(std::calloc(1, sizeof(_DB_DescribeListRecord)));
    slot.head->next->buffer_sizes = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
    conn->describe_cache.used = 1;
    conn->describe_cache.tables = 1;
    conn->describe_cache.selects = 2;
    SQLStringBuilder* a = nullptr;
    SQLStringBuilder* b = nullptr;
    ASSERT_EQ(db_get_SQLstring(conn, &a), 0);
    ASSERT_EQ(db_SQLstring_concat(a, "SELECT 1"), 0);
    ASSERT_EQ(db_get_SQLstring(conn, &b), 0);
    EXPECT_NE(a, b);
    ASSERT_EQ(db_SQLstring_concat(b, "SELECT 2"), 0);
    db_release_SQLstring(conn, a);
    SQLStringBuilder* c = nullptr;
    ASSERT_EQ(db_get_SQLstring(conn, &c), 0);
    // A released builder is handed out again with its text emptied, while one still held is not: b
    // differs from a, and c is a. The builders b and c stay held for the close.
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->text[0], 0);
    WCHAR keyset[DB_NAME_OUT_UNITS];
    ASSERT_EQ(DB_keysettable_create(conn, keyset), 0) << log.text();
    int32_t id = 0;
    ASSERT_EQ(DB_keysettable_get_keyset_id(conn, &id), 0);

    // Counted just before the close, which must add exactly one session row. The count runs in
    // another session, so the new row has to be committed to be seen.
    const std::string before = db.rows("SELECT count(*) FROM zel.zel_trace_session");
    EXPECT_EQ(conn->session_trace->level, 2);
    EXPECT_EQ(DB_instance_close(conn), 0);
    conn = nullptr;
    // The log belongs to the test and not to the connection, so it can still be read after the
    // close.
    const std::string text = log.text();
    EXPECT_NE(text.find("Describe Cache..."), std::string::npos);
    EXPECT_NE(text.find("Table Reg [4]"), std::string::npos);
    EXPECT_EQ(text.find("Unable to drop keyset table"), std::string::npos) << text;
    // The trace's last session row carries the describe cache's figures.
    EXPECT_EQ(std::stoi(db.rows("SELECT count(*) FROM zel.zel_trace_session")),
              std::stoi(before) + 1);
    EXPECT_EQ(db.rows("SELECT desc_tables, desc_misses, desc_columns FROM zel.zel_trace_session "
                      "ORDER BY start_time DESC, session_id DESC LIMIT 1"),
              "1|1|3");
}

TEST(Db2InstanceOpen, TheParentageScanWalksTheStatesAndTheCloseEndsIt) {
    OpenDb& db = OpenDb::instance();
    OPEN_NEED(db);
    // 250 states: the scan crosses two fetches of 100 rows and a short one.
    const std::string clear = "DELETE FROM zel.states WHERE state_id >= 1000";
    ASSERT_TRUE(db.exec(clear + "; INSERT INTO zel.states (state_id, owner, creation_time, "
                                "parent_state_id, lineage_name) SELECT n, 'ZEL', now(), "
                                "CASE WHEN n = 1000 THEN 0 ELSE n - 1 END, n FROM "
                                "generate_series(1000, 1249) n"));
    // Declared before the connection is opened, so it is destroyed after the close: the rows are
    // deleted once no scan reads them. It also runs when an ASSERT leaves the test early.
    struct Cleanup {
        OpenDb& db;
        std::string sql;
        ~Cleanup() { db.exec(sql); }
    } cleanup{db, clear};
    // Read back from the table and not written out, so rows that were there before the insert,
    // such as state 0, are part of the expected walk.
    const std::string expected =
        db.rows("SELECT state_id, parent_state_id FROM zel.states ORDER BY state_id");
    OPEN_AS_ZEL(db);
    int64_t state = -1, parent = -1;
    std::string walked;
    // The start already returns the first row, so the loop records the current row before it asks
    // for the next one.
    int rc = db_state_parentage_scan(conn, DB_STATE_SCAN_START, &state, &parent);
    // The bound of 1000 stops a scan that would never report its end; with the 250 added states a
    // correct walk stays far below it.
    for (int n = 0; rc == 0 && n < 1000; ++n) {
        walked +=
            (walked.empty() ? "" : ";") + std::to_string(state) + "|" + std::to_string(parent);
        rc = db_state_parentage_scan(conn, DB_STATE_SCAN_NEXT, &state, &parent);
    }
    EXPECT_EQ(rc, DB_CLI_END_OF_ROWS) << log.text();
    EXPECT_EQ(walked, expected);
    // Reaching the end closes the cursor without an explicit end call, and a further request for a
    // row repeats the end code.
    EXPECT_FALSE(db_cli_is_open(&conn->scan_holders[DB_SCAN_STATE_PARENTAGE]->stmt[0]));
    EXPECT_EQ(db_state_parentage_scan(conn, DB_STATE_SCAN_NEXT, &state, &parent),
              DB_CLI_END_OF_ROWS);
    // Ended early, then started again and left running for the close.
    ASSERT_EQ(db_state_parentage_scan(conn, DB_STATE_SCAN_START, &state, &parent), 0);
    EXPECT_EQ(db_state_parentage_scan(conn, DB_STATE_SCAN_END, &state, &parent), 0);
    ASSERT_EQ(db_state_parentage_scan(conn, DB_STATE_SCAN_START, &state, &parent), 0);
    EXPECT_EQ(state, 0);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(db_state_parentage_scan(conn, DB_STATE_SCAN_NEXT, &state, &parent), 0);
    // The start gave state 0, the first of the 150 steps gives 1000, and the last gives 1000 + 149
    // = 1149. That is row 151, in the middle of the second fetch, so the close finds the scan with
    // rows still unread.
    EXPECT_EQ(state, 1149);
    EXPECT_EQ(parent, 1148);
}
