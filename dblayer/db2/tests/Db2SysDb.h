#pragma once

// The system-table tests' databases: an empty database of the DB2 template
// for each test (so that every test makes the tables it needs and runs
// alone or in any order), a connection to it, and the catalogue views of
// its tables (columns, keys, indexes) as PostgreSQL shows them.

#include <libpq-fe.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconnect.h"
#include "dbheld_stmts.h"
#include "zeldbtune.h"
#include "zelwstr.h"

namespace db2systest {

using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;
using db2test::w;

// An empty database of the DB2 template with a data source of its name.
struct SysDb {
    bool ok = false;
    std::string name, why;

    // The database of the running test.
    static SysDb& get() {
        if (!current())
            return fresh();
        return *current();
    }
    // A new empty database for the running test; the previous test's one is
    // dropped.
    static SysDb& fresh() {
        static int made = 0;
        delete current();
        current() = new SysDb("_s" + std::to_string(++made));
        return *current();
    }

    bool exec(const std::string& sql) const {
        return db2tpl::execIn(Db2TestDb::get().host, name, sql);
    }

    // The rows of a query, each row's values joined by '|', rows by ';'.
    std::string rows(const std::string& sql) const {
        return db2test::rowsIn(Db2TestDb::get().host, name, sql, ";");
    }

    ~SysDb() {
        if (!ok)
            return;
        db2tpl::dropDatabase(Db2TestDb::get().host, name);
        db2test::removeDataSource(Db2TestDb::get(), name);
    }

  private:
    static SysDb*& current() {
        static SysDb* db = nullptr;
        return db;
    }

    explicit SysDb(const std::string& suffix) {
        Db2TestDb& db = Db2TestDb::get();
        if (!db.ok) {
            why = db.why;
            return;
        }
        name = db.database + suffix;
        std::string error;
        if (!db2tpl::createFromTemplate(db.host, name, &error)) {
            why = "creating the system-table database failed: " + error;
            return;
        }
        static bool registered = false;
        if (!registered)
            std::atexit([] { delete current(); });
        registered = true;
        exec("CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel");
        // A data source of this database: the program's first one, renamed.
        addDataSource(db, name);
        ok = true;
    }
};

// Gives the test an empty database of its own.
#define SYS_NEED_PG()                                                                              \
    do {                                                                                           \
        DB2_NEED_PG();                                                                             \
        if (!SysDb::fresh().ok)                                                                    \
            FAIL() << SysDb::get().why;                                                            \
    } while (0)

// A connection to a system-table database.
struct SysConn : Db2Conn {
    explicit SysConn(const SysDb& db = SysDb::get()) {
        const std::u16string n = w(db.name);
        std::memcpy(rec->database_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
        // The instance open names the current database; here the test does.
        std::memcpy(rec->current_database, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
        DB_CliErrorRecord e = connect("zel", nullptr, db.name);
        EXPECT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
    }
    // The scans the tests leave (the instance close frees them otherwise).
    ~SysConn() { db_free_scan_holders(rec); }
};

// Ends the connection's transaction, so that the test's own DDL does not
// wait for the locks its probes hold.
inline void settle(SysConn& conn) {
    ASSERT_EQ(db_commit_ddlsql(conn.get()), 0);
}

inline ZES_DBTUNE_SYSCONFIG* storageWith(int16_t marker, const char16_t* b_storage) {
    static ZES_DBTUNE_SYSCONFIG record;
    std::memset(&record, 0, sizeof record);
    record.marker = marker;
    ZES_wstrcpy(record.values[0], b_storage);
    return &record;
}

inline std::string columnsOf(const std::string& table) {
    return SysDb::get().rows(
        "SELECT column_name, data_type, is_nullable, coalesce(character_maximum_length, 0), "
        "is_identity, coalesce(identity_start, '') FROM information_schema.columns WHERE "
        "table_schema = 'zel' AND table_name = '" +
        table + "' ORDER BY ordinal_position");
}

inline std::string keysOf(const std::string& table) {
    return SysDb::get().rows("SELECT conname, contype, pg_get_constraintdef(oid) FROM "
                             "pg_constraint WHERE conrelid = 'zel." +
                             table + "'::regclass AND contype IN ('p','u','f') ORDER BY conname");
}

inline std::string indexesOf(const std::string& table) {
    return SysDb::get().rows("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = "
                             "'zel' AND tablename = '" +
                             table + "' ORDER BY indexname");
}

// The spatial extender's catalogue that the template does not have.
inline void addExtenderCatalogue(const SysDb& db) {
    ASSERT_TRUE(db.exec(
        "CREATE SCHEMA IF NOT EXISTS db2gse; CREATE TABLE db2gse.st_spatial_reference_systems "
        "(srs_id integer); CREATE TABLE db2gse.st_geometry_columns (table_schema "
        "varchar(128)); GRANT USAGE ON SCHEMA db2gse TO PUBLIC; GRANT SELECT ON "
        "ALL TABLES IN SCHEMA db2gse TO PUBLIC"));
}

} // namespace db2systest
