#pragma once

// A spatial reference of the extender's catalogue with its engine row, as
// the layer reads select them, written with plain SQL into the registry
// tests' database.

#include <string>

#include "RegistryTestDb.h"

namespace db2test {

inline bool addReference(regtest::RegDb& db, int srid, double x_offset, double y_offset,
                         double units) {
    const std::string id = std::to_string(srid);
    return db.exec(
        "ALTER TABLE db2gse.st_spatial_reference_systems ADD COLUMN IF NOT EXISTS x_offset "
        "float8, ADD COLUMN IF NOT EXISTS y_offset float8, ADD COLUMN IF NOT EXISTS x_scale "
        "float8, ADD COLUMN IF NOT EXISTS z_offset float8, ADD COLUMN IF NOT EXISTS z_scale "
        "float8, ADD COLUMN IF NOT EXISTS m_offset float8, ADD COLUMN IF NOT EXISTS m_scale "
        "float8, ADD COLUMN IF NOT EXISTS definition varchar(2048); "
        "DELETE FROM db2gse.st_spatial_reference_systems WHERE srs_id = " +
        id + "; DELETE FROM zel.spatial_reference_aux WHERE srs_id = " + id +
        "; INSERT INTO db2gse.st_spatial_reference_systems VALUES (" + id + ", " +
        std::to_string(x_offset) + ", " + std::to_string(y_offset) + ", " + std::to_string(units) +
        ", 0, 1, 0, 1, NULL); INSERT INTO zel.spatial_reference_aux VALUES (" + id +
        ", 0, 0, 0, 0)");
}

} // namespace db2test
