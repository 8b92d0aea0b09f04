#pragma once

// Raster column tests on the cluster: a raster column PICTURE of ZEL.PHOTOS
// made as the server makes one, in a layer that forgets its raster column
// definitions at the end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InstanceTestEnv.h"
#include "LayerTestEnv.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace insttest {

// The layer of a test, its raster column definitions forgotten at the end.
struct RasterLayer : CatalogLayer {
    ~RasterLayer() { db_rastercolumn_cache_free(get()); }
};

// The raster column `column` of ZEL.PHOTOS (ID, and the raster column
// PICTURE), the table registered as `registration`: the table check, the
// definition row, the grant, the raster, band, auxiliary and block tables
// (LONG RAW blocks) and the business table's column, index and trigger.
inline void rasterColumnTables(CatalogLayer& c, LONG column, LONG registration) {
    const std::string n = std::to_string(column);
    const std::string ras = "TABLE zel.zel_ras_" + n, bnd = "TABLE zel.zel_bnd_" + n,
                      aux = "TABLE zel.zel_aux_" + n, blk = "TABLE zel.zel_blk_" + n;
    startWithout({"TABLE zel.raster_columns", ras.c_str(), bnd.c_str(), aux.c_str(), blk.c_str(),
                  "TABLE zel.photos"});
    layerTables(c);
    dbtuneTable(c, {{"DEFAULTS", "BLK_STORAGE", "PCTFREE 0 INITRANS 4"}});
    Storage storage;
    ASSERT_EQ(DB_instance_rascol_table_create(c.get(), storage.p), 0);
    ASSERT_EQ(as(c, "CREATE TABLE ZEL.PHOTOS (id INTEGER NOT NULL)"), 0);
    ZE_RASCOLINFO r{};
    std::memcpy(r.tag, "RaC", 4);
    r.id = column;
    ZES_wstrcpy(r.table, u"PHOTOS");
    ZES_wstrcpy(r.column, u"PICTURE");
    ZES_wstrcpy(r.config_keyword, u"DEFAULTS");
    r.minimum_id = 1;
    ZE_REGINFO reg{};
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = registration;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"PHOTOS");
    reg.flags = 3;
    ASSERT_EQ(DB_rastercolumn_verify_table(c.get(), &r), 0);
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(c.get(), &r), 0);
    ASSERT_EQ(DB_rastercolumn_grant_zel_privileges(c.get(), &r, 1), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(c.get(), &r), 0);
    ASSERT_EQ(DB_rastercolumn_alter_user_table(c.get(), &r, &reg), 0);
    db_transaction_commit(c.get());
}

} // namespace insttest
