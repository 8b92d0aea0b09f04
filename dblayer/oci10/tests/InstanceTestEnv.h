#pragma once

// Helpers of the instance tests: the layer connected as an engine role of
// the test cluster (zel, alice) with that role as the instance owner, queries
// and statements in a session of their own (after the layer's sessions end
// their transactions), a private engine home and the storage record.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbadm_util.h"
#include "dbsetup.h"
#include "zelconfig.h"
#include "zeldbtune.h"
#include "zelwstr.h"

namespace insttest {

using dbtest::W;

inline void forget(_DB_ConnectionRecord* c);
inline std::vector<_DB_ConnectionRecord*>& open_layers();
// The layer's connection of a test, forgotten by settle() when it ends.
struct Layer : dbtest::LayerConn {
    ~Layer() { forget(get()); }
};

inline std::string envOr(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// The password of an engine role of the test cluster (zel, alice).
inline std::u16string passwordOf(const char* role) {
    std::string var = std::string("ORA_TEST_") + role + "_PASSWORD";
    for (char& ch : var)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return W(envOr(var.c_str()).c_str());
}

// The layer connected to the program's test database as an engine role
// (zel, alice), with that role as the instance owner; with faults, its
// session fails by those plans.
inline bool connectAs(Layer& c, const char* role, std::vector<oradrv::FaultPlan> faults = {}) {
    std::u16string password = passwordOf(role);
    std::u16string user = W(role);
    int rc = dbtest::connectWith(
        c,
        [faults]() -> std::unique_ptr<oradrv::OraSession> {
            auto s = oradrv::makePgSession(oratest::pgOptions());
            if (faults.empty())
                return s;
            return oradrv::makeFaultSession(std::move(s), faults);
        },
        user.c_str(), password.c_str());
    EXPECT_EQ(rc, 0) << role;
    if (rc != 0)
        return false;
    std::memset(c->instance_owner, 0, sizeof c->instance_owner);
    for (size_t i = 0; i < user.size() && i < DB_NAME_UNITS; ++i)
        c->instance_owner[i] = (user[i] >= u'a' && user[i] <= u'z') ? user[i] - 32 : user[i];
    open_layers().push_back(c.get());
    ZES_wstrcpy(c->admin_login, c->instance_owner);
    db_get_unicode_env(c.get());
    return true;
}

// The layer's sessions end their transactions before another session looks
// (PostgreSQL keeps a reader's table locks to the end of its transaction).
inline std::vector<_DB_ConnectionRecord*>& open_layers() {
    static std::vector<_DB_ConnectionRecord*> v;
    return v;
}
inline void settle() {
    for (_DB_ConnectionRecord* c : open_layers())
        db_transaction_commit(c);
}

// The sessions the kit's queries and statements run on, kept by the
// process that opened them (a new backend costs the cluster more than most
// statements the kit runs): a driver session for the engine's own text and
// the superuser's session for PostgreSQL's. Each statement runs alone on
// its session and leaves it with no transaction open; the superuser's
// session also drops its settings, prepared statements and locks (DISCARD
// ALL); the driver's keeps its prepared statements, as its own sessions do
// between transactions. A test's child process opens its own and leaves its
// parent's alone. Both close before the program's database is dropped.
struct KeptSessions {
    std::mutex m;
    std::unique_ptr<oradrv::OraSession> driver;
    PGconn* admin = nullptr;
    pid_t owner = 0;
    bool closesAtExit = false;
    // A parent's sessions copied by fork: never closed by the child.
    std::vector<std::unique_ptr<oradrv::OraSession>> inherited;
    std::vector<PGconn*> inheritedAdmin;
};

inline KeptSessions& keptSessions() {
    static KeptSessions* k = new KeptSessions; // the exit handler below uses it
    return *k;
}

// The kept sessions of this process, made ready for one statement.
inline KeptSessions& keptSessionsOfThisProcess() {
    KeptSessions& k = keptSessions();
    if (k.owner != getpid()) {
        if (k.driver)
            k.inherited.push_back(std::move(k.driver));
        if (k.admin != nullptr)
            k.inheritedAdmin.push_back(k.admin);
        k.admin = nullptr;
        k.owner = getpid();
    }
    if (!k.closesAtExit) {
        // Registered after the program's database, so it runs before the drop.
        oratest::PgTestDb::get();
        k.closesAtExit = true;
        std::atexit([] {
            KeptSessions& e = keptSessions();
            if (e.owner != getpid())
                return;
            // Closed, not destroyed: the driver's own statics may be gone.
            if (e.driver)
                e.driver->close();
            if (e.admin != nullptr)
                PQfinish(e.admin);
            e.admin = nullptr;
        });
    }
    return k;
}

// fn(OraSession&) on the kept driver session, or `none` without one; the
// session's transaction ends after it (committed when `commit`).
template <class Fn, class R> inline R withDriverSession(bool commit, R none, Fn fn) {
    KeptSessions& k = keptSessions();
    std::lock_guard<std::mutex> hold(k.m);
    keptSessionsOfThisProcess();
    if (!k.driver) {
        k.driver = dbtest::openPgSession(false);
        if (!k.driver)
            return none;
    }
    R result = fn(*k.driver);
    const int end = commit ? k.driver->commit() : k.driver->rollback();
    if (end != oradrv::kSuccess)
        k.driver.reset(); // a lost session: the next statement opens another
    return result;
}

// fn(PGconn*) on the kept superuser session; its result.
template <class Fn> inline auto withAdminSession(Fn fn) {
    KeptSessions& k = keptSessions();
    std::lock_guard<std::mutex> hold(k.m);
    keptSessionsOfThisProcess();
    if (k.admin != nullptr && PQstatus(k.admin) != CONNECTION_OK) {
        PQfinish(k.admin);
        k.admin = nullptr;
    }
    if (k.admin == nullptr) {
        k.admin = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                           oratest::PgTestDb::get().database.c_str());
        PQsetNoticeProcessor(
            k.admin, [](void*, const char*) {}, nullptr);
    }
    auto result = fn(k.admin);
    if (PQstatus(k.admin) == CONNECTION_OK) {
        if (PQtransactionStatus(k.admin) != PQTRANS_IDLE)
            PQclear(PQexec(k.admin, "ROLLBACK"));
        PQclear(PQexec(k.admin, "DISCARD ALL"));
    }
    return result;
}

// A query's first column of its first row as text ("" without a row; a
// value longer than 32,000 bytes answers "<truncated>", never a part).
inline std::string one(const char* sql) {
    settle();
    return withDriverSession(false, std::string("<no session>"), [&](oradrv::OraSession& s) {
        auto st = s.newStatement();
        if (st->prepare(std::string_view(sql)) != oradrv::kSuccess)
            return "<" + st->error().text + ">";
        std::vector<char> buf(32001, '\0');
        int16_t ind = 0;
        uint16_t code = 0;
        oradrv::DefineSpec d;
        d.value = buf.data();
        d.size = static_cast<int32_t>(buf.size());
        d.type = oradrv::ext::STR;
        d.ind = &ind;
        d.rcode = &code;
        st->define(1, d);
        int rc = st->execute(1, oradrv::ExecMode::Default);
        if (rc == oradrv::kNoData)
            return std::string();
        if (rc != oradrv::kSuccess && rc != oradrv::kSuccessWithInfo)
            return "<" + st->error().text + ">";
        if (code == 1406)
            return std::string("<truncated>");
        return ind == -1 ? std::string("NULL") : std::string(buf.data());
    });
}

// PostgreSQL's own text as the cluster's superuser (fixtures the engine's
// statements cannot express): true when it ran.
inline bool raw(const std::string& sql) {
    settle();
    return withAdminSession([&](PGconn* c) {
        PGresult* r = PQexec(c, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        return ok;
    });
}

// Oracle's system privileges of an install and of an upgrade, as the test
// set-up grants them to the instance owner.
inline void grantSystemPrivileges(const char* grantee) {
    static const char* const kPrivileges[] = {
        "CREATE SESSION",        "CREATE TABLE",         "CREATE PROCEDURE",
        "CREATE SEQUENCE",       "CREATE TRIGGER",       "CREATE TYPE",
        "UNLIMITED TABLESPACE",  "CREATE INDEXTYPE",     "CREATE LIBRARY",
        "CREATE PUBLIC SYNONYM", "DROP PUBLIC SYNONYM",  "CREATE OPERATOR",
        "SELECT ANY TABLE",      "CREATE ANY SEQUENCE",  "SELECT ANY SEQUENCE",
        "DROP ANY SEQUENCE",     "DROP ANY TABLE",       "CREATE ANY VIEW",
        "DROP ANY VIEW",         "CREATE ANY TRIGGER",   "CREATE ANY INDEX",
        "DROP ANY INDEX",        "ALTER ANY INDEX",      "ALTER ANY TABLE",
        "ANALYZE ANY",           "CREATE ANY PROCEDURE", "DROP ANY PROCEDURE",
        "EXECUTE ANY PROCEDURE"};
    for (const char* p : kPrivileges)
        raw("INSERT INTO oracompat.sys_privs VALUES ('" + std::string(grantee) + "', '" + p +
            "') ON CONFLICT DO NOTHING");
}

// The master schema emptied, as a new database has it.
inline void emptyMasterSchema() {
    raw("DROP SCHEMA zel CASCADE; CREATE SCHEMA zel AUTHORIZATION zel; GRANT USAGE ON SCHEMA "
        "zel TO PUBLIC");
}

// The kept sessions closed (the next statement opens them again, on the
// database new sessions go to).
inline void closeKeptSessions() {
    KeptSessions& k = keptSessions();
    std::lock_guard<std::mutex> hold(k.m);
    keptSessionsOfThisProcess();
    k.driver.reset();
    if (k.admin != nullptr)
        PQfinish(k.admin);
    k.admin = nullptr;
}

// A database of the test's own, made from the template as the program's
// is, and dropped when the object goes: while it lives every new session
// of the kit and of the layer goes there. The tests that empty the master
// schema and install an instance into it run in one, so that the program's
// database stays as every other test expects it (whatever the order the
// tests run in).
struct OwnDatabase {
    std::string name;
    bool ok = false;
    OwnDatabase() {
        oratest::PgTestDb& db = oratest::PgTestDb::get();
        if (!db.ok)
            return;
        std::string why;
        name = db.program_database + "_own";
        ok = oratest::PgTestDb::createDatabase(db.host, name, &why);
        EXPECT_TRUE(ok) << why;
        if (!ok)
            return;
        closeKeptSessions();
        db.database = name;
    }
    ~OwnDatabase() {
        if (!ok)
            return;
        oratest::PgTestDb& db = oratest::PgTestDb::get();
        closeKeptSessions();
        db.database = db.program_database;
        oratest::PgTestDb::dropDatabase(db.host, name);
    }
    OwnDatabase(const OwnDatabase&) = delete;
    OwnDatabase& operator=(const OwnDatabase&) = delete;
};

// The stored packages an install checks by their releases: the template
// database serves every one of them (platform/oradrv/sql), each answering
// the release an install expects.
inline void installedPackages() {
    static const struct {
        const char* name;
        int release;
    } kPackages[] = {
        {"metadata_util", 1005},    {"registry_util", 1014},      {"pinfo_util", 1011},
        {"lock_util", 1006},        {"version_util", 1062},       {"sref_util", 1003},
        {"layers_util", 1016},      {"rastercolumns_util", 1004}, {"locator_util", 1007},
        {"version_user_ddl", 1011}, {"sdo_util", 1002},           {"xml_util", 1006},
        {"logfile_util", 1001},     {"keyset_util", 1009},        {"archive_util", 1003}};
    for (const auto& p : kPackages)
        EXPECT_EQ(one((std::string("SELECT ") + p.name + ".c_package_release() FROM dual").c_str()),
                  std::to_string(p.release))
            << p.name;
}

// Sessions of the layer's own opens go to the program's test database
// while the object lives.
struct TestDatabaseSessions {
    TestDatabaseSessions() {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    }
    ~TestDatabaseSessions() { db_oci_set_session_factory(nullptr); }
    TestDatabaseSessions(const TestDatabaseSessions&) = delete;
    TestDatabaseSessions& operator=(const TestDatabaseSessions&) = delete;
};

// The request that installs the instance of the owner ZEL into the database
// zel, as the role zel with `password`, the engine home at `zelhome` (both
// kept by the caller while the request is used).
inline DB_SETUP_REQUEST installRequest(const std::u16string& password,
                                       const std::u16string& zelhome) {
    DB_SETUP_REQUEST request{};
    request.service = u"";
    request.database = u"zel";
    request.dbms = "oracle10g";
    request.connect = u"";
    request.owner = u"ZEL";
    request.user = u"zel";
    request.password = password.c_str();
    request.zelhome = zelhome.c_str();
    request.operation = DB_SETUP_INSTALL;
    return request;
}

// A test that makes its own relations starts without them, whatever an
// earlier test (in any order, or one stopped half way) left behind: each
// item is a kind and a name ("TABLE zel.states").
inline void startWithout(std::initializer_list<const char*> relations) {
    for (const char* r : relations) {
        std::string item(r);
        size_t space = item.find(' ');
        raw("DROP " + item.substr(0, space) + " IF EXISTS " + item.substr(space + 1) + " CASCADE");
    }
}

// The relations a test makes, dropped as startWithout drops them when the
// test starts and again when the object goes (also after a failed
// assertion): what they take with them (the attribute index and the
// triggers named by the layer's number alone) is not left for another
// test's layer of that number to meet.
struct MadeHere {
    std::vector<std::string> items;
    MadeHere(std::initializer_list<const char*> relations)
        : items(relations.begin(), relations.end()) {
        drop();
    }
    ~MadeHere() { drop(); }
    MadeHere(const MadeHere&) = delete;
    MadeHere& operator=(const MadeHere&) = delete;
    void drop() const {
        for (const std::string& item : items) {
            size_t space = item.find(' ');
            raw("DROP " + item.substr(0, space) + " IF EXISTS " + item.substr(space + 1) +
                " CASCADE");
        }
    }
};

// A statement in the layer's session (its owner's rights), committed.
inline int as(Layer& c, const char* sql) {
    int rc = dbadm::ddl(c.get(), W(sql), 0, 1);
    db_transaction_commit(c.get());
    return rc;
}

// A statement in the kept driver session, committed: 0 or the Oracle
// number of its failure.
inline int run(const char* sql) {
    settle();
    return withDriverSession(true, -1,
                             [&](oradrv::OraSession& s) { return dbtest::runSql(s, sql); });
}

// A private engine home: <tmp>/etc, removed with the object; ZELHOME points
// at it while it lives.
struct TempHome {
    std::string path;
    std::string saved_cwd;
    TempHome() {
        char tmpl[] = "/tmp/zelhome.XXXXXX";
        path = mkdtemp(tmpl);
        mkdir((path + "/etc").c_str(), 0700);
        ZES_setenv("ZELHOME", path.c_str());
        char cwd[4096];
        saved_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    ~TempHome() {
        if (chdir(saved_cwd.c_str()) != 0) {
        }
        std::string cmd = "rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/etc/" + name) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/etc/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

struct Storage {
    ZES_DBTUNE_SYSCONFIG* p = dbadm::newStorage();
    ~Storage() { dbadm::freeStorage(p); }
};

inline int procInfo(void*, void* record) {
    int32_t ids[2] = {4711, 815};
    std::memcpy(record, ids, sizeof ids);
    return 0;
}

inline void forget(_DB_ConnectionRecord* c) {
    // Every entry: a connection opened twice on one layer is listed twice.
    auto& v = open_layers();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

} // namespace insttest
