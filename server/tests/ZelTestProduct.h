// The database product the client-level tests run on, a parameter of the
// test kit: one test source runs against an instance of the Oracle build of
// the server (the program's installed one, SvTestInstance.h) and one of the
// DB2 build (a database of the cluster's DB2 template with its data source,
// enabled for the spatial extender and installed by zelsetup -p db2, made at
// first use and dropped at exit). The environment variable ZEL_TEST_PRODUCT
// ("oracle", the default, or "db2") names the product of a test program's
// run; the product tests take it as a test parameter besides.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Db2TplDb.h"
#include "InstanceTestEnv.h"

extern char** environ;

namespace zelproduct {

enum class Product { Oracle, Db2 };

// The product's name as the listener and zelsetup take it.
inline std::string productName(Product p) {
    return p == Product::Db2 ? "db2" : "oracle";
}

// The product of this run (ZEL_TEST_PRODUCT).
inline Product current() {
    static const Product p = [] {
        const char* v = std::getenv("ZEL_TEST_PRODUCT");
        return v != nullptr && std::strcmp(v, "db2") == 0 ? Product::Db2 : Product::Oracle;
    }();
    return p;
}

inline bool onDb2() {
    return current() == Product::Db2;
}

// A statement of the tests written in the Oracle build's column types, in
// the types of the run's product: on DB2, NUMBER(p) is SMALLINT up to 4
// digits, INTEGER up to 10 and BIGINT beyond, NUMBER(p,s) DECIMAL(p,s),
// VARCHAR2 VARCHAR, NVARCHAR2 VARGRAPHIC, NCLOB DBCLOB and DATE TIMESTAMP
// (whole words only; quoted texts are left as they are).
inline std::u16string sqlFor(const std::u16string& sql) {
    if (current() != Product::Db2)
        return sql;
    static const struct {
        const char16_t* from;
        const char16_t* to;
    } kTypes[] = {{u"NUMBER", u"DECIMAL"},
                  {u"NVARCHAR2", u"VARGRAPHIC"},
                  {u"VARCHAR2", u"VARCHAR"},
                  {u"NCLOB", u"DBCLOB"},
                  {u"DATE", u"TIMESTAMP"}};
    auto wordChar = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    };
    std::u16string out;
    bool quoted = false;
    for (size_t i = 0; i < sql.size();) {
        if (sql[i] == u'\'') {
            quoted = !quoted;
            out += sql[i++];
            continue;
        }
        if (!quoted && (i == 0 || !wordChar(sql[i - 1]))) {
            bool replaced = false;
            // NUMBER(p) without a scale: the integer type of its digits.
            const std::u16string number = u"NUMBER(";
            if (sql.compare(i, number.size(), number) == 0) {
                size_t j = i + number.size();
                int digits = 0;
                while (j < sql.size() && sql[j] >= u'0' && sql[j] <= u'9')
                    digits = digits * 10 + (sql[j++] - u'0');
                if (j < sql.size() && sql[j] == u')') {
                    out += digits <= 4 ? u"SMALLINT" : digits <= 10 ? u"INTEGER" : u"BIGINT";
                    i = j + 1;
                    continue;
                }
            }
            for (const auto& t : kTypes) {
                const std::u16string from(t.from);
                if (sql.compare(i, from.size(), from) == 0 &&
                    (i + from.size() == sql.size() || !wordChar(sql[i + from.size()]))) {
                    out += t.to;
                    i += from.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        out += sql[i++];
    }
    return out;
}

// A table or log-file name ("OWNER.NAME") as the product's server lists
// it: on DB2 with the instance's database in front ("DATABASE.OWNER.NAME").
inline std::string listed8(const std::string& owner_name);
inline std::u16string listed(const std::u16string& owner_name) {
    std::string narrow(owner_name.begin(), owner_name.end());
    const std::string full = listed8(narrow);
    return std::u16string(full.begin(), full.end());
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
        // A DB2 database name has at most 8 characters (the layer keeps it
        // in a column of 8): "c2" and the process id in six base-36 digits.
        database = "c2";
        {
            unsigned long pid = static_cast<unsigned long>(getpid());
            char digits[7] = {0};
            for (int i = 5; i >= 0; --i, pid /= 36)
                digits[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[pid % 36];
            database += digits;
        }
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

inline std::string listed8(const std::string& owner_name) {
    if (current() != Product::Db2)
        return owner_name;
    std::string database = Db2Instance::get().database;
    for (char& ch : database)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return database + "." + owner_name;
}

} // namespace zelproduct
