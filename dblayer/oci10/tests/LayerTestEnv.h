#pragma once

// Layer tests on the cluster: the layer connected as an engine role that is
// also the session's user, LAYERS and SPATIAL_REFERENCES of the instance ZEL
// and layer rows written as the tests need them.

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "InstanceTestEnv.h"
#include "dbcache.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "dbsetup_tables.h"
#include "zelrecdefs.h"

namespace insttest {

// The layer connected as an engine role that is also the session's user
// (as the instance open records it), its catalogue state freed at the end.
struct CatalogLayer : Layer {
    ~CatalogLayer() {
        db_cache_edit_free(get()); // statements kept for registrations
        db_catalog_free(get());
        db_dbtune_config_free(get());
    }
};
inline bool connectUser(CatalogLayer& c, const char* role,
                        std::vector<oradrv::FaultPlan> faults = {}) {
    if (!connectAs(c, role, std::move(faults)))
        return false;
    ZES_wstrcpy(c->session_user, c->instance_owner);
    return true;
}

// LAYERS and SPATIAL_REFERENCES of the instance ZEL with two references
// and the layers the rows give.
inline void layerTables(CatalogLayer& c) {
    startWithout({"TABLE zel.layers", "TABLE zel.spatial_references",
                  "TABLE zel.zel_tables_modified", "TABLE zel.roads", "TABLE zel.secret"});
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(run("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, "
                  "zunits, falsem, munits, xycluster_tol, zcluster_tol, mcluster_tol, "
                  "object_flags, srtext) VALUES (1, -400, -300, 1000, -10, 10, -5, 100, 0.002, "
                  "NULL, -1, 2, 'UNKNOWN')"),
              0);
    ASSERT_EQ(run("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, "
                  "zunits, falsem, munits, object_flags, srtext) VALUES (2, -1000, -2000, 5000, "
                  "0, 1, 0, 1, 4, 'OTHER')"),
              0);
}

// A DBTUNE table of zel with the rows given (keyword, parameter, text), the
// connection's keyword cache emptied.
inline void dbtuneTable(CatalogLayer& c, std::initializer_list<std::array<const char*, 3>> rows) {
    startWithout({"TABLE zel.dbtune"});
    ASSERT_EQ(as(c, "CREATE TABLE dbtune (keyword NVARCHAR2(32) NOT NULL, parameter_name "
                    "NVARCHAR2(32) NOT NULL, config_string NCLOB NULL)"),
              0);
    for (const auto& r : rows) {
        std::string row = std::string("INSERT INTO dbtune VALUES ('") + r[0] + "', '" + r[1] +
                          "', '" + r[2] + "')";
        ASSERT_EQ(as(c, row.c_str()), 0);
    }
    db_dbtune_config_free(c.get());
}

// A registration of a table of zel: id, table, row-id column ("" for none).
inline ZE_REGINFO registrationOf(LONG id, const char16_t* table, const char16_t* rowid_column) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = id;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, table);
    ZES_wstrcpy(reg.rowid_column, rowid_column);
    return reg;
}

// A LAYERS row: id, owner, table, column, eflags, layer_mask, secondary srid
// (0: NULL), minimum id text, the Z range text ("NULL, NULL" or two values).
inline std::string layerRowText(int id, const char* owner, const char* table, const char* column,
                                long eflags, int mask, int secondary, const char* minimum_id,
                                const char* z) {
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO zel.layers (layer_id, description, database_name, owner, "
                  "table_name, spatial_column, eflags, layer_mask, gsize1, gsize2, gsize3, "
                  "minx, miny, maxx, maxy, cdate, layer_config, optimal_array_size, stats_date, "
                  "minimum_id, srid, base_layer_id, minz, maxz, minm, maxm, secondary_srid) "
                  "VALUES (%d, 'layer %d', NULL, '%s', '%s', '%s', %ld, %d, 100, 0, 0, 1, 2, "
                  "30, 40, 1700000000, NULL, NULL, NULL, %s, 1, 0, %s, NULL, NULL, %s)",
                  id, id, owner, table, column, eflags, mask, minimum_id, z,
                  secondary != 0 ? std::to_string(secondary).c_str() : "NULL");
    return sql;
}

// The row inserted: 0 or the DBMS error.
template <typename... A> inline int layerRow(A... a) {
    return run(layerRowText(a...).c_str());
}

// Layer 1 of the LONG RAW kind on ZEL.ROADS (name, shape) with its F1
// and S1 made; a failing step fails the test.
inline void roadsLayer(CatalogLayer& c) {
    startWithout({"TABLE zel.roads", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.dbtune"});
    layerTables(c);
    ASSERT_EQ(as(c, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0, 0, 0, nullptr), 0);
}

// Features 1 .. count in F1 and S1 (one cell each): 0 or the DBMS error.
inline int featuresOfLayer1(int count) {
    const std::string n = std::to_string(count);
    const int rc = run(("INSERT INTO zel.f1 SELECT i, 2, 2, 0, 0, 1, 1, NULL, NULL, NULL, NULL, 0, "
                        "1, NULL FROM generate_series(1, " +
                        n + ") i")
                           .c_str());
    return rc != 0 ? rc
                   : run(("INSERT INTO zel.s1 SELECT i, 0, 0, 0, 0, 1, 1 FROM generate_series(1, " +
                          n + ") i")
                             .c_str());
}

// The feature ids of F1 and S1: "F=1,2 S=1,2".
inline std::string featureIdsOfLayer1() {
    return "F=" + one("SELECT coalesce(string_agg(fid::text, ',' ORDER BY fid), '') FROM zel.f1") +
           " S=" +
           one("SELECT coalesce(string_agg(sp_fid::text, ',' ORDER BY sp_fid), '') FROM zel.s1");
}

// Bytes as lower-case hexadecimal (for decode(..., 'hex') in test SQL).
inline std::string hex(const unsigned char* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += d[p[i] >> 4];
        out += d[p[i] & 15];
    }
    return out;
}

} // namespace insttest
