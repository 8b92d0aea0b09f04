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

#include "Db2ProgramDb.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dbsproc.h"
#include "dbsystab.h"
#include "dbsystab_colreg.h"

namespace regtest {

using db2test::openInstance;

struct RegDb : db2test::ProgramDb {
    static RegDb& get() { return once<RegDb>(); }

    RegDb() {
        if (!make("kr", "/tmp/zeldb2reg.XXXXXX",
                  "CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CREATE SCHEMA IF NOT EXISTS "
                  "db2gse; CREATE TABLE db2gse.st_spatial_reference_systems (srs_id integer); "
                  "CREATE TABLE db2gse.st_geometry_columns (table_schema varchar(128), table_name "
                  "varchar(128), column_name varchar(128), srs_id integer); GRANT "
                  "USAGE ON SCHEMA db2gse TO PUBLIC; GRANT SELECT ON ALL TABLES IN SCHEMA db2gse "
                  "TO PUBLIC"))
            return;
        create([](_DB_ConnectionRecord* conn) {
            int rc = DB_instance_system_tables_create(conn, nullptr);
            if (rc == 0)
                rc = DB_instance_svr_config_tables_create(conn, nullptr);
            if (rc == 0)
                rc = DB_instance_dbtune_table_create(conn, nullptr);
            if (rc == 0 && DB_instance_column_registry_table_exists(conn) != 0)
                rc = DB_instance_column_registry_table_create(conn, nullptr);
            return rc;
        });
    }
};

// The instance opened on the registry database for one test with an empty
// registry, closed when the test ends however it ends.
struct RegOpen : db2test::ProgramOpen {
    explicit RegOpen(RegDb& db)
        : ProgramOpen(db, {"DELETE FROM zel.column_registry; DELETE FROM zel.table_registry; "
                           "DELETE FROM zel.mvtables_modified; DELETE FROM zel.state_lineages "
                           "WHERE lineage_name <> 0; DELETE FROM zel.layers"}) {}
};

} // namespace regtest

#define REG_OPEN(db, open)                                                                         \
    DB2_NEED_PG();                                                                                 \
    regtest::RegDb& db = regtest::RegDb::get();                                                    \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    regtest::RegOpen open(db);                                                                     \
    ASSERT_EQ(open.rc, 0) << open.text()
