// The database product as a parameter of the client-level tests: one test
// source runs against an instance of the Oracle build of the server and one
// of the DB2 build. The Oracle instance is the program's installed one
// (ZelClientEnv.h); the DB2 instance is a database of the cluster's DB2
// template with its data source, enabled for the spatial extender and
// installed by zelsetup -p db2, made at first use and dropped at exit.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2TplDb.h"
#include "SvDirectTree.h"
#include "ZelClientEnv.h"

extern char** environ;

namespace zelproduct {

enum class Product { Oracle, Db2 };

// The product's name as the listener and zelsetup take it.
inline std::string productName(Product p) {
    return p == Product::Db2 ? "db2" : "oracle";
}

// The instance name of a direct connect to the product.
inline const char16_t* directInstance(Product p) {
    return p == Product::Db2 ? u"zel:db2" : u"zel:oracle10g";
}

struct Db2Instance {
    bool ok = false;
    std::string why, host, database, odbcDir, home;

    static Db2Instance& get() {
        // Never destroyed: the exit handler that drops the database uses it.
        static Db2Instance* db = new Db2Instance;
        return *db;
    }

    // The rows of a query in the instance's database as the superuser,
    // values joined by "|", rows by ";".
    std::string rows(const std::string& sql) const {
        std::string error;
        PGresult* r = db2tpl::run(host, database, sql, &error);
        std::string out;
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            out = "<error: " + error + ">";
        for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
            out += i ? ";" : "";
            for (int j = 0; j < PQnfields(r); ++j)
                out += (j ? "|" : "") + std::string(PQgetvalue(r, i, j));
        }
        PQclear(r);
        return out;
    }

  private:
    Db2Instance() {
        const char* h = std::getenv("ORU_PG_SOCKET");
        const char* pw = std::getenv("ORA_TEST_ZEL_PASSWORD");
        struct stat st;
        if (h == nullptr || *h == 0 ||
            stat((std::string(h) + "/.s.PGSQL.5432").c_str(), &st) != 0) {
            why = "no test cluster (scripts/pg-test-cluster.sh start; ORU_PG_SOCKET)";
            return;
        }
        if (pw == nullptr || *pw == 0) {
            why = "no password of the user zel (source the cluster's env)";
            return;
        }
        host = h;
        // The DB2 layer reads back at most 15 characters of the name.
        database = "t_cldb2_" + std::to_string(static_cast<long>(getpid()) % 10000000);
        std::string error;
        if (!db2tpl::createFromTemplate(host, database, &error)) {
            why = "creating the DB2 database failed: " + error;
            return;
        }
        std::atexit([] {
            Db2Instance& db = Db2Instance::get();
            db2tpl::dropDatabase(db.host, db.database);
            std::remove((db.odbcDir + "/odbc.ini").c_str());
            rmdir(db.odbcDir.c_str());
            if (!db.home.empty()) {
                std::error_code ignored;
                std::filesystem::remove_all(db.home, ignored);
            }
        });
        // The database administrator's steps before an install: the
        // instance's schema, the spatial extender enabled.
        if (!db2tpl::execIn(host, database,
                            "CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CALL "
                            "db2gse.st_enable_db(0, '')")) {
            why = "enabling the spatial extender failed";
            return;
        }
        // Its data source, in an ODBC configuration of its own that the
        // servers of the instance read too.
        char tmpl[] = "/tmp/zelcldb2.XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            why = "no directory for the ODBC configuration";
            return;
        }
        odbcDir = tmpl;
        std::string settings;
        if (const char* path = std::getenv("DB2_TEST_DSN_SETTINGS")) {
            std::ifstream in(path);
            std::stringstream ss;
            ss << in.rdbuf();
            settings = ss.str();
        }
        if (settings.empty()) {
            why = "no data-source settings of the cluster (DB2_TEST_DSN_SETTINGS)";
            return;
        }
        std::ofstream(odbcDir + "/odbc.ini")
            << "[" << database << "]\nDatabase=" << database << "\n"
            << settings << "\n";
        setenv("ODBCINI", (odbcDir + "/odbc.ini").c_str(), 1);
        // A server opens the instance's database (the administrator
        // database of its environment).
        setenv("ZEL_DATABASE", database.c_str(), 1);
        // The install, as an administrator runs it.
        char htmpl[] = "/tmp/zelcldb2home.XXXXXX";
        if (mkdtemp(htmpl) == nullptr) {
            why = "no engine home for the install";
            return;
        }
        home = htmpl;
        mkdir((home + "/etc").c_str(), 0700);
        const std::string program = std::string(TARNEX_BIN_DIR) + "/zelsetup";
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.push_back(*e);
        env.push_back(std::string("ZELPASSWORD=") + pw);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        const char* argv[] = {program.c_str(),  "-p",         "db2",  "-d",
                              database.c_str(), home.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv),
                        envp.data()) != 0) {
            why = "zelsetup did not start";
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            why = "zelsetup -p db2 failed (see " + home + "/etc)";
            return;
        }
        ok = true;
    }
};

// The opening of a test on the product's instance: the cluster (without it
// a skip, or a failure under CI) and the installed instance with no process
// row left by an earlier test's servers.
#define ZEL_PRODUCT_NEED_INSTANCE(product)                                                         \
    do {                                                                                           \
        if ((product) == zelproduct::Product::Oracle) {                                            \
            ZEL_CLIENT_NEED_INSTANCE();                                                            \
            break;                                                                                 \
        }                                                                                          \
        zelproduct::Db2Instance& db2_ = zelproduct::Db2Instance::get();                            \
        if (!db2_.ok) {                                                                            \
            if (oratest::underCi())                                                                \
                FAIL() << db2_.why;                                                                \
            GTEST_SKIP() << db2_.why;                                                              \
        }                                                                                          \
        ASSERT_EQ(db2_.rows("DELETE FROM zel.process_information RETURNING 1").find("<error"),     \
                  std::string::npos);                                                              \
    } while (0)

// A direct connect's install tree for the product: the client loads the
// product's server library from it.
struct ProductDirectTree {
    insttest::TempHome home;
    explicit ProductDirectTree(Product p) {
        mkdir((home.path + "/lib").c_str(), 0700);
        if (p == Product::Db2)
            EXPECT_EQ(symlink(TARNEXDB2_LIBRARY, (home.path + "/lib/libtarnexdb292.so").c_str()),
                      0);
        else
            EXPECT_EQ(symlink(TARNEX_LIBRARY, (home.path + "/lib/libtarnexora10g92.so").c_str()),
                      0);
        ZES_set_tarnex_directory(home.path.c_str());
        // An Oracle server reaches the program's test database through the
        // database driver's environment; a DB2 server opens ZEL_DATABASE.
        if (p == Product::Oracle) {
            setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
            setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
        }
    }
    ~ProductDirectTree() {
        ZES_set_tarnex_directory(nullptr);
        unsetenv("PGDATABASE");
    }
};

} // namespace zelproduct
