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

#include "Db2ProgramDb.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dbsproc.h"
#include "dbsystab.h"

namespace gsetest {

struct GseDb : db2test::ProgramDb {
    static GseDb& get() { return once<GseDb>(); }

    static int open(const std::string& database, _DB_ConnectionRecord** conn, ZE_ERRLOG* log) {
        return db2test::openInstance(database, conn, log);
    }

    GseDb() {
        if (!make("gs", "/tmp/zeldb2gse.XXXXXX",
                  "CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CALL db2gse.st_enable_db(0, "
                  "'')"))
            return;
        create([](_DB_ConnectionRecord* conn) {
            return DB_instance_system_tables_create(conn, nullptr);
        });
    }
};

// The instance opened on the database for one test, from an empty
// catalogue; closed when the test ends however it ends.
struct GseOpen : db2test::ProgramOpen {
    explicit GseOpen(GseDb& db)
        : ProgramOpen(db, {"DELETE FROM db2gse.st_geometry_columns; DELETE FROM "
                           "db2gse.gse_spatial_reference_systems; DELETE FROM "
                           "db2gse.gse_coordinate_systems; DELETE FROM zel.spatial_reference_aux; "
                           "DELETE FROM zel.layers",
                           "DELETE FROM zel.metadata"}) {}
};

} // namespace gsetest

#define GSE_OPEN(db, open)                                                                         \
    DB2_NEED_PG();                                                                                 \
    gsetest::GseDb& db = gsetest::GseDb::get();                                                    \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    gsetest::GseOpen open(db);                                                                     \
    ASSERT_EQ(open.rc, 0) << open.text()
