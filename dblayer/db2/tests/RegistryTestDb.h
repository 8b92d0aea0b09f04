#pragma once

// The registry tests' database: one database of the DB2 template for the
// test program, with the engine's system tables, the column registry and
// the stored procedures, made at first use by the instance's own open and
// creation sequence; each test opens the instance on it with an empty
// registry.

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
#include "dbsystab_colreg.h"

namespace regtest {

inline int openInstance(const std::string& database, _DB_ConnectionRecord** conn, ZE_ERRLOG* log) {
    const std::u16string d = db2test::w(database),
                         p = db2test::w(db2test::Db2TestDb::get().password);
    DB_ServerLink none{};
    return DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &none, 0, conn, log);
}

// The database of the program (named within the 15 characters that the
// instance open reads back from the driver), dropped at exit.
struct RegDb {
    bool ok = false;
    std::string name, why, zelhome;

    static RegDb& get() {
        static RegDb* db = [] {
            auto* made = new RegDb();
            std::atexit([] { delete instance(); });
            return made;
        }();
        instance() = db;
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

    ~RegDb() {
        if (name.empty())
            return;
        db2tpl::dropDatabase(db2test::Db2TestDb::get().host, name);
        if (!zelhome.empty())
            rmdir(zelhome.c_str());
    }

  private:
    static RegDb*& instance() {
        static RegDb* p = nullptr;
        return p;
    }

    RegDb() {
        db2test::Db2TestDb& db = db2test::Db2TestDb::get();
        if (!db.ok) {
            why = db.why;
            return;
        }
        const std::string wanted = "t_kr" + std::to_string(static_cast<long>(getpid()));
        PGconn* c = db2test::Db2TestDb::admin(db.host, "postgres");
        std::string error;
        const bool created = db2tpl::createFromTemplate(c, wanted, &error);
        PQfinish(c);
        if (!created) {
            why = "creating " + wanted + " failed: " + error;
            return;
        }
        name = wanted;
        addDataSource(db);
        // The routine packages bind from the lib directory under ZELHOME.
        char tmpl[] = "/tmp/zeldb2reg.XXXXXX";
        zelhome = mkdtemp(tmpl);
        setenv("ZELHOME", zelhome.c_str(), 1);
        if (!exec("CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CREATE SCHEMA IF NOT EXISTS "
                  "db2gse; CREATE TABLE db2gse.st_spatial_reference_systems (srs_id integer); "
                  "CREATE TABLE db2gse.st_geometry_columns (table_schema varchar(128), table_name "
                  "varchar(128), column_name varchar(128), srs_id integer); GRANT "
                  "USAGE ON SCHEMA db2gse TO PUBLIC; GRANT SELECT ON ALL TABLES IN SCHEMA db2gse "
                  "TO PUBLIC")) {
            why = "no extender catalogue in " + name;
            return;
        }
        ZE_ERRLOG log{};
        _DB_ConnectionRecord* conn = nullptr;
        int rc = openInstance(name, &conn, &log);
        if (rc != 0) {
            why = "no instance open on " + name + ": " + std::to_string(rc);
            return;
        }
        rc = DB_instance_system_tables_create(conn, nullptr);
        if (rc == 0)
            rc = DB_instance_svr_config_tables_create(conn, nullptr);
        if (rc == 0)
            rc = DB_instance_dbtune_table_create(conn, nullptr);
        if (rc == 0 && DB_instance_column_registry_table_exists(conn) != 0)
            rc = DB_instance_column_registry_table_create(conn, nullptr);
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

    // The program's data source, copied under this database's name.
    void addDataSource(db2test::Db2TestDb& db) const {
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
};

// The instance opened on the registry database for one test, closed when
// the test ends however it ends.
struct RegOpen {
    _DB_ConnectionRecord* conn = nullptr;
    ZE_ERRLOG log{};
    int rc = -1;
    explicit RegOpen(RegDb& db) {
        db.exec("DELETE FROM zel.column_registry; DELETE FROM zel.table_registry; DELETE FROM "
                "zel.mvtables_modified; DELETE FROM zel.state_lineages WHERE lineage_name <> 0; "
                "DELETE FROM zel.layers");
        rc = openInstance(db.name, &conn, &log);
    }
    ~RegOpen() {
        if (conn != nullptr)
            DB_instance_close(conn);
    }
    // The extended error, for failure messages.
    std::string text() const {
        return conn == nullptr ? std::string("<no connection>")
                               : std::to_string(conn->xerr.zel_error) + "/" +
                                     std::to_string(conn->xerr.ext_error) + " " +
                                     db2test::narrow(conn->xerr.err_msg1) + " " +
                                     db2test::narrow(conn->xerr.err_msg2);
    }
};

} // namespace regtest

#define REG_OPEN(db, open)                                                                         \
    DB2_NEED_PG();                                                                                 \
    regtest::RegDb& db = regtest::RegDb::get();                                                    \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    regtest::RegOpen open(db);                                                                     \
    ASSERT_EQ(open.rc, 0) << open.text()
