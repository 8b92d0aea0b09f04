#pragma once

// The test cluster's DB2 database for one test program: created from the DB2
// template on first use and dropped when the program ends, with an ODBC data
// source of its name (a private odbc.ini beside the cluster's, which
// ODBCINI then names). Without the cluster the tests that need it are
// skipped, or fail when CI=true. Each program names its database with its
// own prefix (DB2_TEST_DB_PREFIX) and its pid.
//
// Connections: Db2TestDb::connect() opens one as the engine user zel, with
// autocommit off, as the DB2 layer does.

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Db2Cli.h"
#include "Db2TplDb.h"

#ifndef DB2_TEST_DB_PREFIX
#define DB2_TEST_DB_PREFIX "t_db2cli_"
#endif

namespace db2test {

inline std::u16string u16(const std::string& s) {
    return std::u16string(s.begin(), s.end()); // ASCII texts of the tests
}

struct Db2TestDb {
    bool ok = false;
    std::string host, database, odbcIni, why;

    static Db2TestDb& get() {
        static Db2TestDb* db = new Db2TestDb; // the exit handler uses it
        return *db;
    }

    static PGconn* admin(const std::string& host, const char* db) {
        return db2tpl::admin(host, db);
    }

    // Runs a text as the superuser in the test database; false with the message.
    bool adminExec(const std::string& sql, std::string* error = nullptr) const {
        PGconn* c = admin(host, database.c_str());
        PGresult* r = PQexec(c, sql.c_str());
        bool done = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!done && error)
            *error = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return done;
    }

    static std::string password() {
        const char* p = std::getenv("ORA_TEST_ZEL_PASSWORD");
        return p ? p : "";
    }

    struct Connection {
        db2cli::SQLHENV env = nullptr;
        db2cli::SQLHDBC dbc = nullptr;
        Connection() = default;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ~Connection() {
            if (dbc) {
                db2cli::SQLEndTran(db2cli::SQL_HANDLE_DBC, dbc, db2cli::SQL_ROLLBACK);
                db2cli::SQLDisconnect(dbc);
                db2cli::SQLFreeHandle(db2cli::SQL_HANDLE_DBC, dbc);
            }
            if (env)
                db2cli::SQLFreeHandle(db2cli::SQL_HANDLE_ENV, env);
        }
    };

    // A connection to the test database as zel (autocommit off); the result
    // of SQLConnectW in rc.
    static void connect(Connection& c, db2cli::SQLRETURN& rc, const std::string& user = "zel",
                        const std::string& pw = password(), const std::string& dsn = "") {
        using namespace db2cli;
        rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c.env);
        if (!SQL_SUCCEEDED(rc))
            return;
        rc = SQLAllocHandle(SQL_HANDLE_DBC, c.env, &c.dbc);
        if (!SQL_SUCCEEDED(rc))
            return;
        rc = SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc))
            return;
        std::u16string d = u16(dsn.empty() ? get().database : dsn), u = u16(user), p = u16(pw);
        rc = SQLConnectW(c.dbc, d.c_str(), SQL_NTS, u.c_str(), SQL_NTS, p.c_str(), SQL_NTS);
    }

  private:
    Db2TestDb() {
        const char* h = std::getenv("ORU_PG_SOCKET");
        const char* settings = std::getenv("DB2_TEST_DSN_SETTINGS");
        struct stat st;
        if (!h || !*h || stat((std::string(h) + "/.s.PGSQL.5432").c_str(), &st) != 0 || !settings) {
            why = "no test cluster (scripts/pg-test-cluster.sh start; source its env)";
            return;
        }
        host = h;
        database = DB2_TEST_DB_PREFIX + std::to_string(static_cast<long>(getpid()));
        PGconn* c = admin(host, "postgres");
        if (PQstatus(c) != CONNECTION_OK) {
            why = std::string("the test cluster refuses connections: ") + PQerrorMessage(c);
            PQfinish(c);
            return;
        }
        std::string error;
        const bool created = db2tpl::createFromTemplate(c, database, &error);
        if (!created)
            why = "creating the test database failed: " + error;
        PQfinish(c);
        if (!created)
            return;
        std::atexit([] {
            Db2TestDb& db = Db2TestDb::get();
            std::remove(db.odbcIni.c_str());
            db2tpl::dropDatabase(db.host, db.database);
        });
        // The data source of the database, in an odbc.ini of this program.
        std::ifstream in(settings);
        std::stringstream common;
        common << in.rdbuf();
        odbcIni = host + "/" + database + ".odbc.ini";
        std::ofstream out(odbcIni);
        out << "[ODBC Data Sources]\n"
            << database << "=ZEL PostgreSQL Unicode\n\n[" << database << "]\n"
            << "Database=" << database << "\n"
            << common.str();
        out.close();
        if (!out || common.str().empty()) {
            why = "writing the data source failed";
            return;
        }
        setenv("ODBCINI", odbcIni.c_str(), 1);
        ok = true;
    }
};

inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

} // namespace db2test

// In a test body: skip without the cluster, fail under CI.
#define DB2_NEED_PG()                                                                              \
    do {                                                                                           \
        if (!db2test::Db2TestDb::get().ok) {                                                       \
            if (db2test::underCi())                                                                \
                FAIL() << db2test::Db2TestDb::get().why;                                           \
            GTEST_SKIP() << db2test::Db2TestDb::get().why;                                         \
        }                                                                                          \
    } while (0)
