// Raster and band ids of a raster column, one id a draw from the
// generator of the column's registered table (id types 3 and 4), and the
// restart of every generator of a registered table after a truncation.
// Only the owner of a table makes a missing generator, one above the
// highest id in use.
#include <cstdint>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbrasbnd_io.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbs_generator.h"
#include "dbshared.h"
#include "zeldb_instance.h"
#include "zeldb_xml.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr int kNoGenerator = -37;
constexpr int kNoId = -1;
constexpr int kNoRasterColumn = -226;

bool ownedByUser(SharedStateHandle* h, const WCHAR* owner) {
    return ZES_wstrcasecmp(owner, h->connection->current_user) == 0;
}

void generatorOf(SharedStateHandle* h, int32_t registration_id, const WCHAR* database,
                 const WCHAR* owner, WCHAR* out) {
    db_make_id_table_name(registration_id,
                          database != nullptr && database[0] != 0 ? database
                                                                  : h->connection->current_database,
                          owner, out);
}

int drawOne(SharedStateHandle* h, int32_t type, const WCHAR* table, LONG* id) {
    DBS_GeneratorRange range{h->connection, type, table, 1, 0, 0};
    const int rc = DBS_generator_get_range(&range);
    if (rc == 0)
        *id = range.first;
    return rc;
}

int drawId(SharedStateHandle* h, const ZE_RASCOLINFO* column, int32_t type, LONG* id_out) {
    if (h == nullptr || h->connection == nullptr || column == nullptr || id_out == nullptr)
        return ZE_INVALID_POINTER;
    *id_out = 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = SM_registration_find(h, column->database, column->owner, column->table, &reg);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    generatorOf(h, reg.id, column->database, column->owner, table);
    rc = drawOne(h, type, table, id_out);
    if (rc == 0)
        return 0;
    if (rc == kNoGenerator && ownedByUser(h, reg.owner)) {
        LONG highest = 0;
        rc = type == DB_ID_TYPE_RASTER
                 ? DB_raster_get_max_id(h->connection, column->id, &highest)
                 : DB_rasterband_get_max_id(h->connection, column->id, &highest);
        if (rc == 0 && highest >= 0 && highest < INT32_MAX) {
            int32_t first = highest + 1;
            if (type == DB_ID_TYPE_RASTER && column->minimum_id > first)
                first = column->minimum_id;
            rc = DBS_generator_create(h->connection, type, &reg, first);
            if (rc == 0 || rc == -62) // another server of the owner made it first
                rc = drawOne(h, type, table, id_out);
            if (rc == 0)
                return 0;
        }
    } else if (rc != kNoGenerator) {
        return rc;
    }
    ZES_print_zelerr(h->error_log, 0,
                     type == DB_ID_TYPE_RASTER
                         ? "No raster id sequence exists for rastercolumn %U.%U.%U (%d).\n"
                         : "No raster band id sequence exists for rastercolumn %U.%U.%U (%d).\n",
                     column->owner, column->table, column->column, static_cast<int>(column->id));
    return kNoId;
}

void forgetRange(SharedStateHandle* h, int32_t registration_id) {
    for (SM_RegistrationRange* e = h->registrations; e != nullptr; e = e->next_entry)
        if (e->registration_id == registration_id) {
            e->has_range = 0;
            e->left = 0;
        }
}

struct XmlReset {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* reg;
};

int resetXmlColumn(const WCHAR*, int32_t column_id, int32_t minimum_id, void* argument) {
    const auto* x = static_cast<const XmlReset*>(argument);
    const int rc = DBS_generator_reset(x->conn, DB_ID_TYPE_XML + column_id, x->reg,
                                       minimum_id > 0 ? minimum_id : 1);
    return rc == kNoGenerator ? 0 : rc;
}

} // namespace

int SM_raster_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column, LONG* id_out) {
    return drawId(handle, raster_column, DB_ID_TYPE_RASTER, id_out);
}

int SM_rasterband_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column,
                         LONG* id_out) {
    return drawId(handle, raster_column, DB_ID_TYPE_BAND, id_out);
}

int SM_reset_ids(SharedStateHandle* h, const WCHAR* table_name, const ZE_REGINFO* registration) {
    if (h == nullptr || h->connection == nullptr || table_name == nullptr ||
        registration == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = h->connection;
    const ZE_REGINFO& reg = *registration;
    const int32_t flags = reg.flags;
    int rc = 0;
    // Row ids and a layer's feature ids come from the one generator (id
    // type 2). While another server of the instance is connected it may
    // hold a block of the old ids, so the generator goes on instead of
    // starting again: no id is handed out twice.
    const bool alone = SM_shared_info(h, 1) <= 1;
    // 1. Row ids.
    if ((flags & 0x2) != 0 && alone) {
        forgetRange(h, reg.id);
        rc = DBS_generator_reset(conn, DB_ID_TYPE_ROW, &reg,
                                 reg.minimum_id > 0 ? reg.minimum_id : 1);
        if (rc != 0 && rc != kNoGenerator)
            return rc;
    }
    // 2. The layer's feature ids (the same generator).
    if ((flags & 0x4) != 0 && alone) {
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info_by_table_name(conn, nullptr, table_name, nullptr, reg.owner, &layer);
        if (rc != 0)
            return rc;
        const int32_t minimum =
            layer != nullptr && layer->minimum_id > 0 && layer->minimum_id <= uint32_t(INT32_MAX)
                ? int32_t(layer->minimum_id)
                : 1;
        rc = DBS_generator_reset(conn, DB_ID_TYPE_ROW, &reg, minimum);
        if (rc != 0 && rc != kNoGenerator)
            return rc;
    }
    // 3. XML document ids of each XML column.
    if ((flags & 0x2000) != 0) {
        XmlReset x{conn, &reg};
        rc = DB_xml_registration_columns(conn, reg.id, resetXmlColumn, &x);
        if (rc != 0)
            return rc;
    }
    // 4. Raster ids of the raster column (band ids go on).
    if ((flags & 0x40) != 0) {
        ZE_RASCOLINFO column;
        std::memset(&column, 0, sizeof column);
        rc = db_registration_rastercolumn(conn, &reg, &column);
        if (rc == kNoRasterColumn)
            return 0;
        if (rc != 0)
            return rc;
        rc = DBS_generator_reset(conn, DB_ID_TYPE_RASTER, &reg,
                                 column.minimum_id > 0 ? column.minimum_id : 1);
        if (rc == kNoGenerator)
            rc = 0;
    }
    return rc;
}
