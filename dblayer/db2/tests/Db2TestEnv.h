#pragma once

// The DB2 layer's tests on the test cluster: a database of this program
// made from the DB2 template (zel_db2_tpl) on first use and dropped when the
// program ends, reached through a data source of the same name in a private
// ODBC configuration; a connection record with an error log of its own.
// Without the cluster (ORU_PG_SOCKET unset or no socket there) the tests
// that need it are skipped, or fail when CI=true.

#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Db2TplDb.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "zelerrlog.h"

namespace db2test {

inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline std::u16string w(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

inline std::string narrow(const WCHAR* s) {
    std::string out;
    for (; s && *s; ++s)
        out += static_cast<char>(*s < 128 ? *s : '?');
    return out;
}

// The rows of a query run as the superuser in the database, each row's
// values joined by '|' and the rows by sep; "<error: message>" when it fails.
inline std::string rowsIn(const std::string& host, const std::string& database,
                          const std::string& sql, const char* sep) {
    std::string error;
    PGresult* r = db2tpl::run(host, database, sql, &error);
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out = "<error: " + error + ">";
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        if (i)
            out += sep;
        for (int j = 0; j < PQnfields(r); ++j)
            out += (j ? "|" : "") + std::string(PQgetvalue(r, i, j));
    }
    PQclear(r);
    return out;
}

struct Db2TestDb {
    bool ok = false;
    std::string host, database, dir, why, password;
    static constexpr const char* kMissing = "t_zeldb2_missing";

    static Db2TestDb& get() {
        // Never destroyed: the exit handler that drops the database uses it.
        static Db2TestDb* db = new Db2TestDb;
        return *db;
    }

    bool exec(const std::string& sql) const { return db2tpl::execIn(host, database, sql); }

    // The first value of the query's first row, run as the superuser.
    std::string value(const std::string& sql) const {
        PGresult* r = db2tpl::run(host, database, sql);
        std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                            ? PQgetvalue(r, 0, 0)
                            : std::string("<none>");
        PQclear(r);
        return v;
    }

  private:
    Db2TestDb() {
        const char* h = std::getenv("ORU_PG_SOCKET");
        if (!h || !*h)
            h = std::getenv("PGHOST");
        struct stat st;
        if (!h || !*h || stat((std::string(h) + "/.s.PGSQL.5432").c_str(), &st) != 0) {
            why = "no test cluster (scripts/pg-test-cluster.sh start; ORU_PG_SOCKET)";
            return;
        }
        const char* pw = std::getenv("ORA_TEST_ZEL_PASSWORD");
        if (!pw || !*pw) {
            why = "no password of the user zel (source the cluster's env)";
            return;
        }
        password = pw;
        host = h;
        database = "t_zeldb2_" + std::to_string(static_cast<long>(getpid()));
        PGconn* c = db2tpl::session(host, "postgres");
        if (PQstatus(c) != CONNECTION_OK) {
            why = std::string("the test cluster refuses connections: ") + PQerrorMessage(c);
            db2tpl::endSession(host, "postgres");
            return;
        }
        std::string error;
        if (!db2tpl::createFromTemplate(host, database, &error)) {
            why = "creating the test database failed: " + error;
            return;
        }
        std::atexit([] {
            Db2TestDb& db = Db2TestDb::get();
            db2tpl::dropDatabase(db.host, db.database);
            std::remove((db.dir + "/odbc.ini").c_str());
            rmdir(db.dir.c_str());
        });
        exec("CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel");
        // The data sources: this program's database and one that does not
        // exist.
        char tmpl[] = "/tmp/zeldb2odbc.XXXXXX";
        if (!mkdtemp(tmpl)) {
            why = "no directory for the ODBC configuration";
            return;
        }
        dir = tmpl;
        // The cluster's data-source settings (driver, socket, protocol) when
        // it gives them, else the same settings here.
        std::string settings;
        if (const char* path = std::getenv("DB2_TEST_DSN_SETTINGS")) {
            std::ifstream in(path);
            std::stringstream ss;
            ss << in.rdbuf();
            settings = ss.str();
        }
        if (settings.empty())
            settings = "Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nServername=" + host +
                       "\nProtocol=7.4-2\nUseServerSidePrepare=1\nUseDeclareFetch=0\n"
                       "MaxVarcharSize=32672\nMaxLongVarcharSize=1048576\n";
        std::ofstream ini(dir + "/odbc.ini");
        for (const std::string& dsn : {database, std::string(kMissing)})
            ini << "[" << dsn << "]\n"
                << "Database=" << (dsn == kMissing ? std::string("no_such_database") : dsn) << "\n"
                << settings << "\n";
        ini.close();
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
        ok = true;
    }
};

#define DB2_NEED_PG()                                                                              \
    do {                                                                                           \
        db2test::Db2TestDb& db2db_ = db2test::Db2TestDb::get();                                    \
        if (!db2db_.ok) {                                                                          \
            if (db2test::underCi())                                                                \
                FAIL() << db2db_.why;                                                              \
            GTEST_SKIP() << db2db_.why;                                                            \
        }                                                                                          \
    } while (0)

// A connection record with a private error log (verbose, no time prefixes).
struct Db2Conn {
    _DB_ConnectionRecord* rec;
    std::string dir;
    ZE_ERRLOG log{};
    bool connected = false;

    Db2Conn() {
        rec = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
        char tmpl[] = "/tmp/zeldb2log.XXXXXX";
        dir = mkdtemp(tmpl);
        mkdir((dir + "/etc").c_str(), 0700);
        ZES_errlog_open_io(&log, dir.c_str(), "db2.log", "w");
        ZES_disable_zelerr_timestamp(&log);
        log.verbose = 1;
        rec->error_log = &log;
        const std::u16string name = w(Db2TestDb::get().database);
        std::memcpy(rec->database_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    }
    ~Db2Conn() {
        db_disconnect(rec);
        db_connection_release(rec);
        std::free(rec);
        ZES_errlog_close(&log);
        std::remove((dir + "/etc/db2.log").c_str());
        // The upgrade's log, where a test pointed ZELHOME here.
        std::remove((dir + "/etc/upgrade.log").c_str());
        rmdir((dir + "/etc").c_str());
        rmdir(dir.c_str());
    }
    _DB_ConnectionRecord* operator->() { return rec; }
    _DB_ConnectionRecord* get() { return rec; }

    // Connects as zel (or user/password) to the program's database.
    DB_CliErrorRecord connect(const std::string& user = "zel", const std::string* pw = nullptr,
                              const std::string& database = "") {
        std::u16string u = w(user), p = w(pw ? *pw : Db2TestDb::get().password);
        WCHAR dbname[DB_DBNAME_UNITS] = {0};
        const std::u16string d = w(database.empty() ? Db2TestDb::get().database : database);
        std::memcpy(dbname, d.c_str(), (d.size() + 1) * sizeof(WCHAR));
        DB_CliErrorRecord e = db_connect(rec, u.c_str(), p.c_str(), dbname);
        connected = e.status == 0 || e.status == 1;
        return e;
    }

    // The log so far.
    std::string text() {
        std::fflush(log.file);
        std::ifstream in(dir + "/etc/db2.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// Adds a data source for another database of the cluster to the program's
// ODBC configuration: the program's own, copied under that database's name.
inline void addDataSource(const Db2TestDb& db, const std::string& name) {
    std::ifstream in(db.dir + "/odbc.ini");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str(), head = "[" + db.database + "]\n";
    const size_t at = all.find(head), end = all.find("\n[", at + head.size());
    std::string section = all.substr(at, end == std::string::npos ? end : end - at + 1);
    section.replace(0, head.size(), "[" + name + "]\n");
    const std::string key = "Database=" + db.database + "\n";
    section.replace(section.find(key), key.size(), "Database=" + name + "\n");
    std::ofstream(db.dir + "/odbc.ini", std::ios::app) << "\n" << section << "\n";
}

// Removes the data source of a database that is gone: the driver reads the
// whole configuration again for each of its settings at every connection.
inline void removeDataSource(const Db2TestDb& db, const std::string& name) {
    std::ifstream in(db.dir + "/odbc.ini");
    std::stringstream ss;
    ss << in.rdbuf();
    in.close();
    std::string all = ss.str();
    const std::string head = "\n[" + name + "]\n";
    const size_t at = all.find(head);
    if (at == std::string::npos)
        return;
    const size_t end = all.find("\n[", at + head.size());
    all.erase(at, end == std::string::npos ? std::string::npos : end - at);
    std::ofstream(db.dir + "/odbc.ini", std::ios::trunc) << all;
}

} // namespace db2test

// DB2_NEED_PG, then a db2test::Db2Conn named conn connected as zel; a failed
// connection fails the test.
#define DB2_CONNECTED(conn)                                                                        \
    DB2_NEED_PG();                                                                                 \
    db2test::Db2Conn conn;                                                                         \
    do {                                                                                           \
        DB_CliErrorRecord db2e_ = conn.connect();                                                  \
        ASSERT_TRUE(db2e_.status == 0 || db2e_.status == 1) << db2test::narrow(db2e_.message);     \
    } while (0)
