#pragma once

// The test cluster's database for one test program: created from the Oracle
// template on first use, dropped when the program ends. Without the cluster
// (ORU_PG_SOCKET unset or no socket there) the tests that need it are
// skipped, or fail when CI=true. Each test program names its database with
// its own prefix (ORA_TEST_DB_PREFIX, defined for the program) and its pid.

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "OraDriver.h"

#ifndef ORA_TEST_DB_PREFIX
#define ORA_TEST_DB_PREFIX "t_oradrv_"
#endif

namespace oratest {

struct PgTestDb {
    bool ok = false;
    // `database` is the one new sessions go to: the program's own, or for a
    // while another the program made (a test that needs a database of its
    // own); `program_database` is always the program's.
    std::string host, database, program_database, why;

    static PgTestDb& get() {
        // Never destroyed: the exit handler that drops the database uses it.
        static PgTestDb* db = new PgTestDb;
        return *db;
    }

    static PGconn* admin(const std::string& host, const char* db) {
        const char* keys[] = {"host", "dbname", "user", nullptr};
        const char* vals[] = {host.c_str(), db, "postgres", nullptr};
        return PQconnectdbParams(keys, vals, 0);
    }

    // Runs an admin connection's statements from here on as a role that is
    // no superuser, reading every table of the schemas the connection
    // searches, by the same search path (as the engine's layers run as the
    // engine's own user: a superuser is spared the check of its right to
    // run each function an executor sets up), or with on false as the
    // connection's own user again. False when the cluster refused.
    static bool asPlainRole(PGconn* c, bool on = true) {
        PGresult* r = PQexec(
            c, on ? "DO $$DECLARE s text; BEGIN "
                    "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'bench_reader') THEN "
                    "CREATE ROLE bench_reader NOLOGIN; END IF; "
                    "FOREACH s IN ARRAY current_schemas(false) LOOP "
                    "EXECUTE format('GRANT USAGE ON SCHEMA %I TO bench_reader', s); "
                    "EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO bench_reader', s); "
                    "END LOOP; "
                    "PERFORM set_config('search_path', array_to_string(ARRAY(SELECT "
                    "quote_ident(n) FROM unnest(current_schemas(false)) n), ', '), false); "
                    "END$$; SET ROLE bench_reader"
                  : "RESET ROLE; RESET search_path");
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return done;
    }

  private:
    PgTestDb() {
        const char* h = std::getenv("ORU_PG_SOCKET");
        if (!h || !*h)
            h = std::getenv("PGHOST");
        struct stat st;
        if (!h || !*h || stat((std::string(h) + "/.s.PGSQL.5432").c_str(), &st) != 0) {
            why = "no test cluster (scripts/pg-test-cluster.sh start; ORU_PG_SOCKET)";
            return;
        }
        host = h;
        // The name is made of the program's prefix and pid only.
        database = ORA_TEST_DB_PREFIX + std::to_string(static_cast<long>(getpid()));
        program_database = database;
        ok = createDatabase(host, database, &why);
        if (ok)
            std::atexit([] {
                PgTestDb& db = PgTestDb::get();
                dropDatabase(db.host, db.program_database);
            });
    }

  public:
    // A database made anew from the Oracle template, with the search path
    // and the session user's schema every test database has: false with the
    // reason in *why.
    static bool createDatabase(const std::string& host, const std::string& name, std::string* why) {
        PGconn* c = admin(host, "postgres");
        if (PQstatus(c) != CONNECTION_OK) {
            *why = std::string("the test cluster refuses connections: ") + PQerrorMessage(c);
            PQfinish(c);
            return false;
        }
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        std::string create = "CREATE DATABASE " + name + " TEMPLATE zel_ora_tpl";
        std::string path =
            "ALTER DATABASE " + name +
            " SET search_path = \"$user\", public_synonyms, oracle, oracompat, pg_catalog, public";
        PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name).c_str()));
        PGresult* r = PQexec(c, create.c_str());
        bool created = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!created)
            *why = std::string("creating the test database failed: ") + PQerrorMessage(c);
        PQclear(r);
        if (created)
            PQclear(PQexec(c, path.c_str()));
        PQfinish(c);
        // The session's user owns a schema of its name, as every engine user does.
        if (created) {
            c = admin(host, name.c_str());
            PGresult* s = PQexec(c, "CREATE SCHEMA postgres AUTHORIZATION postgres");
            created = PQresultStatus(s) == PGRES_COMMAND_OK;
            if (!created)
                *why = std::string("creating the user's schema failed: ") + PQerrorMessage(c);
            PQclear(s);
            PQfinish(c);
        }
        return created;
    }

    // Drops a test database (its pipes go with it).
    static void dropDatabase(const std::string& host, const std::string& database) {
        PGconn* a = admin(host, "postgres");
        PQclear(PQexec(a, ("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)").c_str()));
        PQfinish(a);
    }
};

inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline oradrv::PgOptions pgOptions() {
    oradrv::PgOptions o;
    o.host = PgTestDb::get().host;
    o.database = PgTestDb::get().database;
    return o;
}

} // namespace oratest

// In a test body: skip without the cluster, fail under CI.
#define ORA_NEED_PG()                                                                              \
    do {                                                                                           \
        if (!oratest::PgTestDb::get().ok) {                                                        \
            if (oratest::underCi())                                                                \
                FAIL() << oratest::PgTestDb::get().why;                                            \
            GTEST_SKIP() << oratest::PgTestDb::get().why;                                          \
        }                                                                                          \
    } while (0)
