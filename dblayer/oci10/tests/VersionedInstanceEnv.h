#pragma once

// A versioned instance in the schema of the role bob on the test cluster:
// the versioning system tables with the base state 0 and state 1, their
// lineages, and a multiversioned table 7 (BOB.ROADS) with its adds and
// deletes tables; the state foreign keys as PostgreSQL's catalogue holds
// them.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "LayerTestEnv.h"
#include "dbcache.h"
#include "dbget_layer.h"
#include "dbinstance_list.h"
#include "dblayer_cache.h"
#include "dbregistry_io.h"
#include "dbsetup_tables.h"

namespace vertest {

using insttest::one;
using insttest::raw;

// A statement of zel's layer rows written for bob's instance.
inline std::string replaceLayers(std::string sql) {
    const std::string from = "zel.layers";
    for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at))
        sql.replace(at, from.size(), "BOB.LAYERS");
    return sql;
}

// bob's foreign keys on state ids, as PostgreSQL lists them.
inline std::string stateKeys() {
    return one("SELECT COALESCE(string_agg(c.conrelid::regclass::text || ':' || c.conname, ' ' "
               "ORDER BY c.conname), '-') FROM pg_constraint c JOIN pg_namespace n ON n.oid = "
               "c.connamespace WHERE n.nspname = 'bob' AND c.contype = 'f' AND c.conname LIKE "
               "'%states_%fk%'");
}

inline std::string flagProcedures() {
    return one("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
               "WHERE n.nspname = 'bob' AND p.proname = 'zel_flag_delta_ri_enabled'");
}

// What write(FILE*) puts in a report file of its own, its result in *rc.
template <typename Write> std::string reportOf(int* rc, Write write) {
    FILE* f = std::tmpfile();
    if (f == nullptr)
        return "<no file>";
    *rc = write(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

// bob's schema emptied, as a test leaves it.
inline void resetSchema() {
    raw("DROP SCHEMA IF EXISTS bob CASCADE; CREATE SCHEMA bob AUTHORIZATION bob; GRANT USAGE ON "
        "SCHEMA bob TO PUBLIC");
}

// An instance's system tables in bob's emptied schema, the base state 0, and
// a multiversioned table 7 with its adds and deletes tables.
inline void emptySchema() {
    resetSchema();
    insttest::grantSystemPrivileges("BOB");
}

inline void makeInstance(insttest::Layer& c) {
    insttest::Storage st;
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), st.p), 0);
    ASSERT_EQ(DB_instance_geocol_table_create(c.get(), st.p), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), st.p), 0);
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), st.p), 0);
    db_transaction_commit(c.get());
    const char* sql[] = {
        // The versioning tables with the columns the constraints and their
        // repairs use.
        "CREATE TABLE STATES (state_id INTEGER NOT NULL, owner NVARCHAR2(32), creation_time "
        "DATE, closing_time DATE, parent_state_id INTEGER NOT NULL, lineage_name INTEGER NOT "
        "NULL, CONSTRAINT states_pk PRIMARY KEY (state_id))",
        "CREATE TABLE STATE_LINEAGES (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT "
        "NULL)",
        "CREATE TABLE MVTABLES_MODIFIED (state_id INTEGER NOT NULL, registration_id INTEGER NOT "
        "NULL)",
        "CREATE TABLE VERSIONS (name NVARCHAR2(64) NOT NULL, owner NVARCHAR2(32) NOT NULL, "
        "version_id INTEGER NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT NULL, "
        "description NVARCHAR2(64), parent_name NVARCHAR2(64), parent_owner NVARCHAR2(32), "
        "parent_version_id INTEGER, creation_time DATE)",
        "INSERT INTO STATES (state_id, owner, creation_time, closing_time, parent_state_id, "
        "lineage_name) VALUES (0, 'BOB', SYSDATE, SYSDATE, 0, 0)",
        "INSERT INTO STATES (state_id, owner, creation_time, closing_time, parent_state_id, "
        "lineage_name) VALUES (1, 'BOB', SYSDATE, SYSDATE, 0, 1)",
        "INSERT INTO STATE_LINEAGES (lineage_name, lineage_id) VALUES (0, 0)",
        "INSERT INTO STATE_LINEAGES (lineage_name, lineage_id) VALUES (1, 1)",
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "description, object_flags, registration_date, config_keyword, minimum_id) VALUES (7, "
        "'ROADS', 'BOB', 'OBJECTID', NULL, 8, 0, 'DEFAULTS', 1)",
        "CREATE TABLE A7 (objectid INTEGER NOT NULL, zel_state_id INTEGER NOT NULL)",
        "CREATE TABLE D7 (zel_state_id INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT NULL, "
        "deleted_at INTEGER NOT NULL)",
        "INSERT INTO A7 VALUES (1, 1)",
        "INSERT INTO D7 VALUES (0, 5, 1)",
    };
    for (const char* s : sql)
        ASSERT_EQ(insttest::as(c, s), 0) << s;
}

// A versioned layer beside ROADS: layer 3 on BOB.PARCELS (objectid, shape)
// with its F3 and S3, registration 10 (layer, multiversioned) with A10 and
// D10. The base row 1 uses shape 1; the adds rows of the text (objectid,
// shape, state) are written, and features 1 .. 6 exist.
inline void parcelsLayer(insttest::Layer& c, const char* adds_rows) {
    const std::string layer = vertest::replaceLayers(insttest::layerRowText(
        3, "BOB", "PARCELS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL"));
    const std::string sql[] = {
        "INSERT INTO SPATIAL_REFERENCES (srid, falsex, falsey, xyunits, falsez, zunits, falsem, "
        "munits, xycluster_tol, zcluster_tol, mcluster_tol, object_flags, srtext) VALUES (1, "
        "-400, -300, 1000, -10, 10, -5, 100, 0.002, NULL, -1, 2, 'UNKNOWN')",
        layer,
        "CREATE TABLE PARCELS (objectid INTEGER NOT NULL, shape INTEGER)",
        "INSERT INTO PARCELS VALUES (1, 1)",
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "description, object_flags, registration_date, config_keyword, minimum_id) VALUES (10, "
        "'PARCELS', 'BOB', 'OBJECTID', NULL, 15, 0, 'DEFAULTS', 1)",
        "CREATE TABLE A10 (objectid INTEGER NOT NULL, shape INTEGER, zel_state_id INTEGER NOT "
        "NULL)",
        "CREATE TABLE D10 (zel_state_id INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT NULL, "
        "deleted_at INTEGER NOT NULL)",
        std::string("INSERT INTO A10 VALUES ") + adds_rows,
    };
    for (const std::string& s : sql)
        ASSERT_EQ(insttest::as(c, s.c_str()), 0) << s;
    ASSERT_EQ(DB_layer_create_tables(c.get(), 3, u"BOB.PARCELS", 0, 0, 0, nullptr), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(insttest::run("INSERT INTO bob.f3 SELECT i, 2, 2, 0, 0, 1, 1, NULL, NULL, NULL, "
                            "NULL, 0, 1, NULL FROM generate_series(1, 6) i"),
              0);
    ASSERT_EQ(insttest::run("INSERT INTO bob.s3 SELECT i, 0, 0, 0, 0, 1, 1 FROM "
                            "generate_series(1, 6) i"),
              0);
}

// The feature ids of F3 and S3: "F=1,2 S=1,2".
inline std::string parcelShapes() {
    return "F=" + one("SELECT coalesce(string_agg(fid::text, ',' ORDER BY fid), '') FROM bob.f3") +
           " S=" +
           one("SELECT coalesce(string_agg(sp_fid::text, ',' ORDER BY sp_fid), '') FROM bob.s3");
}

// What the layer's session keeps for the connection's life, freed before
// the test ends.
inline void release(insttest::Layer& c) {
    db_registration_scans_free(c.get());
    DB_instance_scan_free(c.get());
    db_free_layers_cache(c.get());
    db_cache_edit_free(c.get());
    db_cache_free(c.get());
    db_get_access_info_clear(c.get());
}

} // namespace vertest
