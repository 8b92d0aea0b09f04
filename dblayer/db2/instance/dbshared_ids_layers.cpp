// Feature ids of a layer: the row ids of the layer's registered table,
// drawn through the registration's cached range; the generator of a
// layer's table made by its owner, above the ids in use, when missing.
#include <cstdint>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbregistry.h"
#include "dbregistry_io_rowid.h"
#include "dbs_generator.h"
#include "dbshared.h"
#include "dbtrans.h"
#include "zeldb_catalog.h"
#include "zeldb_instance.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr int kLyNoGenerator = -37;
constexpr int kLyExists = -62;
constexpr int kLyNoColumn = -38;
constexpr int kLyNotImplemented = -83;
constexpr int kLyDbmsError = -51;

// The layer's registration (the layer record stays the cache's).
int lyRegistration(SharedStateHandle* h, int32_t layer_id, _ZE_LayerRecord** layer,
                   ZE_REGINFO* reg) {
    *layer = nullptr;
    int rc = DB_layer_get_info(h->connection, nullptr, layer_id, layer);
    if (rc != 0)
        return rc;
    if (*layer == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(reg, 0, sizeof *reg);
    return SM_registration_find(h, (*layer)->database, (*layer)->owner, (*layer)->table, reg);
}

bool lyOwnsLayer(SharedStateHandle* h, const _ZE_LayerRecord& layer) {
    return ZES_wstrcasecmp(layer.owner, h->connection->current_user) == 0;
}

int32_t lyMinimumOf(const _ZE_LayerRecord& layer) {
    return layer.minimum_id > 0 && layer.minimum_id <= uint32_t(INT32_MAX)
               ? int32_t(layer.minimum_id)
               : 1;
}

int lyOneRowId(SharedStateHandle* h, int32_t registration_id, int32_t* id) {
    uint32_t first = 0;
    int32_t number = 0;
    const int rc = SM_registration_get_rowid_range(h, registration_id, 1, 0, 0, &first, &number);
    if (rc == 0)
        *id = number > 0 ? int32_t(first) : kLyDbmsError;
    return rc;
}

// The row-id generator of the layer's table made when it is missing, by
// the layer's owner, above the feature ids in use and at least at the
// layer's minimum id: 0 (also when another server made it first) or an
// engine code.
int lyCreateGenerator(_DB_ConnectionRecord* conn, const _ZE_LayerRecord& layer,
                      const ZE_REGINFO& reg) {
    LONG largest = 0;
    int rc = DB_layer_get_max_fid(conn, layer.layer_id, &largest);
    if (rc != 0)
        return rc;
    int64_t first = int64_t(largest) + 1;
    if (first < lyMinimumOf(layer))
        first = lyMinimumOf(layer);
    if (first > INT32_MAX)
        return kLyDbmsError;
    rc = DBS_generator_create(conn, DB_ID_TYPE_ROW, &reg, int32_t(first));
    return rc == kLyExists ? 0 : rc;
}

} // namespace

// Without the shared state: the layer's registration read from the
// registry, one id drawn from its generator table "I<registration id>".
int DBS_layer_draw_feature_id(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              uint32_t* id) {
    if (conn == nullptr || layer == nullptr || id == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    const DbInWork in_work(conn); // a read inside this work
    int rc = S_query_registry_table_by_name(
        conn, layer->database[0] != 0 ? layer->database : conn->current_database, layer->owner,
        layer->table, &reg);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_id_table_name(reg.id, reg.database[0] != 0 ? reg.database : conn->current_database,
                          reg.owner, table);
    DBS_GeneratorRange range = {conn, DB_ID_TYPE_ROW, table, 1, 0, 0};
    rc = DBS_generator_get_range(&range);
    if (rc == kLyNoGenerator) {
        if (ZES_wstrcasecmp(layer->owner, conn->current_user) != 0) {
            ZES_print_zelerr(conn->error_log, 0, "No sequence exists for layer %u.\n",
                             static_cast<unsigned>(layer->layer_id));
            return kLyDbmsError;
        }
        rc = lyCreateGenerator(conn, *layer, reg);
        if (rc != 0)
            return rc;
        range = {conn, DB_ID_TYPE_ROW, table, 1, 0, 0};
        rc = DBS_generator_get_range(&range);
    }
    if (rc != 0)
        return rc;
    if (range.obtained < 1 || range.first < 1)
        return kLyDbmsError;
    *id = uint32_t(range.first);
    return 0;
}

int SM_layer_get_fid_range(SharedStateHandle* h, int32_t layer_id, int32_t count) {
    if (h == nullptr || h->connection == nullptr)
        return ZE_INVALID_POINTER;
    if (count != 1) {
        ZES_print_zelerr(h->error_log, 0, "Attempting to obtain %d ids from layer %u.\n",
                         static_cast<int>(count), static_cast<unsigned>(layer_id));
        return kLyNotImplemented;
    }
    _ZE_LayerRecord* layer = nullptr;
    ZE_REGINFO reg;
    int rc = lyRegistration(h, layer_id, &layer, &reg);
    if (rc != 0)
        return rc;
    int32_t id = 0;
    rc = lyOneRowId(h, reg.id, &id);
    if (rc == kLyNoGenerator) {
        if (!lyOwnsLayer(h, *layer)) {
            ZES_print_zelerr(h->error_log, 0, "No sequence exists for layer %u.\n",
                             static_cast<unsigned>(layer_id));
            return kLyDbmsError;
        }
        rc = lyCreateGenerator(h->connection, *layer, reg);
        if (rc != 0)
            return rc;
        rc = lyOneRowId(h, reg.id, &id);
    }
    return rc != 0 ? rc : id;
}

int SM_layer_set_fid_start(SharedStateHandle* h, int32_t layer_id, int (*callback)(void*, int32_t),
                           void* argument) {
    if (h == nullptr || h->connection == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = nullptr;
    ZE_REGINFO reg;
    int rc = lyRegistration(h, layer_id, &layer, &reg);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_id_table_name(reg.id,
                          reg.database[0] != 0 ? reg.database : h->connection->current_database,
                          reg.owner, table);
    if (DBS_generator_exists(h->connection, DB_ID_TYPE_ROW, table) || !lyOwnsLayer(h, *layer))
        return 0;
    const int last = callback(argument, layer_id);
    if (last < 0)
        return last;
    // The generator is the table's row-id generator as well: it starts
    // above the rows the table (and its versions) hold, whatever the
    // layer's minimum says.
    int64_t first = int64_t(last) + 1;
    if (reg.rowid_column[0] != 0) {
        uint32_t highest = 0;
        rc = DB_registered_table_get_max_rowid(h->connection, &reg, &highest);
        if (rc != 0)
            return rc;
        if (int64_t(highest) + 1 > first)
            first = int64_t(highest) + 1;
    }
    if (first > INT32_MAX)
        return kLyDbmsError;
    rc = DBS_generator_create(h->connection, DB_ID_TYPE_ROW, &reg, int32_t(first));
    if (rc == kLyExists)
        return 0;
    return rc == kLyNoColumn ? kLyExists : rc;
}

int SM_layer_clear_fids(SharedStateHandle* h, int32_t layer_id) {
    if (h == nullptr || h->connection == nullptr)
        return ZE_INVALID_POINTER;
    int rc = SM_layer_touch(h, 0);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    rc = DB_layer_get_info(h->connection, nullptr, layer_id, &layer);
    if (rc != 0)
        return rc;
    if (layer == nullptr || lyOwnsLayer(h, *layer))
        return 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    return SM_registration_find(h, layer->database, layer->owner, layer->table, &reg);
}
