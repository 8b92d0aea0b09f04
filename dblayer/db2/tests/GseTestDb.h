#pragma once

// The spatial tests' database: one database of the DB2 template for the
// test program, enabled for the spatial extender (its full catalogue) and
// holding the engine's system tables and stored procedures, made at first
// use by the instance's own creation sequence. Each test opens the
// instance on it with an empty extender catalogue and empty engine tables.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dbsproc.h"
#include "dbsystab.h"

namespace gsetest {

struct GseDb {
    bool ok = false;
    std::string name, why, zelhome;

    static GseDb& get() {
        static GseDb* db = [] {
            auto* made = new GseDb();
            std::atexit([] { delete self(); });
            return made;
        }();
        self() = db;
        return *db;
    }

    bool exec(const std::string& sql) const {
        return db2tpl::execOn(
            db2test::Db2TestDb::admin(db2test::Db2TestDb::get().host, name.c_str()), sql);
    }
    // The rows of a query, values joined by '|', rows by ' '.
    std::string rows(const std::string& sql) const {
        return db2test::rowsIn(db2test::Db2TestDb::get().host, name, sql, " ");
    }

    static int open(const std::string& database, _DB_ConnectionRecord** conn, ZE_ERRLOG* log) {
        const std::u16string d = db2test::w(database),
                             p = db2test::w(db2test::Db2TestDb::get().password);
        DB_ServerLink none{};
        return DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &none, 0, conn, log);
    }

    ~GseDb() {
        if (name.empty())
            return;
        db2tpl::dropDatabase(db2test::Db2TestDb::get().host, name);
        if (!zelhome.empty())
            rmdir(zelhome.c_str());
    }

  private:
    static GseDb*& self() {
        static GseDb* p = nullptr;
        return p;
    }

    GseDb() {
        db2test::Db2TestDb& db = db2test::Db2TestDb::get();
        if (!db.ok) {
            why = db.why;
            return;
        }
        const std::string wanted = "t_gs" + std::to_string(static_cast<long>(getpid()));
        PGconn* c = db2test::Db2TestDb::admin(db.host, "postgres");
        std::string error;
        const bool created = db2tpl::createFromTemplate(c, wanted, &error);
        PQfinish(c);
        if (!created) {
            why = "creating " + wanted + " failed: " + error;
            return;
        }
        name = wanted;
        // The program's data source, copied under this database's name.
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
        char tmpl[] = "/tmp/zeldb2gse.XXXXXX";
        zelhome = mkdtemp(tmpl);
        setenv("ZELHOME", zelhome.c_str(), 1);
        if (!exec("CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CALL db2gse.st_enable_db(0, "
                  "'')")) {
            why = "no extender catalogue in " + name;
            return;
        }
        ZE_ERRLOG log{};
        _DB_ConnectionRecord* conn = nullptr;
        int rc = open(name, &conn, &log);
        if (rc != 0) {
            why = "no instance open on " + name + ": " + std::to_string(rc);
            return;
        }
        rc = DB_instance_system_tables_create(conn, nullptr);
        if (rc == 0)
            rc = db_commit_ddlsql(conn);
        if (rc == 0)
            rc = DB_instance_stored_procedures_create(conn, nullptr);
        if (rc == 0)
            rc = db_commit_ddlsql(conn);
        const std::string text = db2test::narrow(conn->xerr.err_msg1);
        DB_instance_close(conn);
        if (rc != 0) {
            why = "the system tables of " + name + " failed: " + std::to_string(rc) + " " + text;
            return;
        }
        ok = true;
    }
};

// The instance opened on the database for one test, from an empty
// catalogue; closed when the test ends however it ends.
struct GseOpen {
    _DB_ConnectionRecord* conn = nullptr;
    ZE_ERRLOG log{};
    int rc = -1;
    explicit GseOpen(GseDb& db) {
        db.exec("DELETE FROM db2gse.st_geometry_columns; DELETE FROM "
                "db2gse.gse_spatial_reference_systems; DELETE FROM db2gse.gse_coordinate_systems; "
                "DELETE FROM zel.spatial_reference_aux; DELETE FROM zel.layers");
        db.exec("DELETE FROM zel.metadata");
        rc = GseDb::open(db.name, &conn, &log);
    }
    ~GseOpen() {
        if (conn != nullptr)
            DB_instance_close(conn);
    }
    std::string text() const {
        return conn == nullptr ? std::string("<no connection>")
                               : std::to_string(conn->xerr.zel_error) + "/" +
                                     std::to_string(conn->xerr.ext_error) + " " +
                                     db2test::narrow(conn->xerr.err_msg1) + " " +
                                     db2test::narrow(conn->xerr.err_msg2);
    }
};

} // namespace gsetest

#define GSE_OPEN(db, open)                                                                         \
    DB2_NEED_PG();                                                                                 \
    gsetest::GseDb& db = gsetest::GseDb::get();                                                    \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    gsetest::GseOpen open(db);                                                                     \
    ASSERT_EQ(open.rc, 0) << open.text()
