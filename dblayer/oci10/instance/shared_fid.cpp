// Feature ids of layers (shared.h): every layer draws its ids from its own
// database sequence ("owner.I<layer id>"), which every server of the
// instance shares. The sequence steps by a block of ids (10 when made
// here); the server that draws a value hands out the block from it one id
// at a time, so that ids stay unique across servers while the database is
// asked once a block.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbconn.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbs_registry.h"
#include "dbs_sequence.h"
#include "dbxml.h"
#include "shared.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

enum : int {
    kNoSuchTable = -37,
    kDbmsError = -51,
    kNotImplemented = -83,
    kXmlColumnNotFound = -343,
    kNoRasterColumn = -226,
    kIncrement = 10, // of the sequences made here; assumed when unreadable
};

// The blocks of XML document ids are kept beside the layers' feature-id
// blocks under the negative column id.
int32_t xmlBlockKey(LONG column_id) {
    return -static_cast<int32_t>(column_id);
}

SM_FidBlock* blockOf(SharedStateHandle* h, int32_t layer_id) {
    for (SM_FidBlock* b = h->fid_blocks; b != nullptr; b = b->next_block)
        if (b->layer_id == layer_id)
            return b;
    return nullptr;
}

void forget(SharedStateHandle* h, int32_t layer_id) {
    for (SM_FidBlock** p = &h->fid_blocks; *p != nullptr; p = &(*p)->next_block) {
        if ((*p)->layer_id == layer_id) {
            SM_FidBlock* b = *p;
            *p = b->next_block;
            std::free(b);
            return;
        }
    }
}

bool ownsLayer(SharedStateHandle* h, const _ZE_LayerRecord& layer) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(h->connection, user) != 0)
        return false;
    return ZES_wstrcasecmp(user, layer.owner) == 0;
}

// Layers whose geometry is a spatial SQL type keep no feature ids here.
bool sqlStorage(const _ZE_LayerRecord& layer) {
    return (layer.eflags & (ZE_LAYER_STORAGE_SQL | ZE_LAYER_STORAGE_EXTERNAL)) != 0;
}

// The layer and its sequence's name.
int layerSequence(SharedStateHandle* h, int32_t layer_id, _ZE_LayerRecord** layer,
                  WCHAR name[DBS_SEQUENCE_NAME_UNITS]) {
    int rc = DB_layer_get_info(h->connection, nullptr, layer_id, layer);
    if (rc != 0)
        return rc;
    if (*layer == nullptr)
        return ZE_LAYER_NOT_FOUND;
    return DBS_layer_make_sequence_name(h->connection, (*layer)->owner,
                                        static_cast<uint32_t>(layer_id), name);
}

// The sequence made starting at start (another server's made at the same
// time is as good): 0 or an engine code.
int createSequence(SharedStateHandle* h, const WCHAR* name, uint32_t start) {
    if (start == 0 || start > static_cast<uint32_t>(INT32_MAX))
        return kDbmsError;
    const int rc = DBS_sequence_create(h->connection, name, start, kIncrement, INT32_MAX, 0,
                                       DBS_SEQUENCE_DEFAULT_CACHE);
    return rc == DBS_SEQUENCE_EXISTS ? 0 : rc;
}

// The block drawn at first for the layer kept: the ids after first up to
// the sequence's step. Without room the id is handed out all the same.
void keepBlock(SharedStateHandle* h, int32_t layer_id, const WCHAR* name, uint32_t first,
               bool created, int32_t stamp) {
    int32_t increment = kIncrement;
    if (!created &&
        (DBS_sequence_get_increment(h->connection, name, &increment) != 0 || increment < 1))
        increment = kIncrement;
    SM_FidBlock* b = blockOf(h, layer_id);
    if (b == nullptr) {
        b = static_cast<SM_FidBlock*>(std::calloc(1, sizeof(SM_FidBlock)));
        if (b == nullptr)
            return;
        b->layer_id = layer_id;
        b->next_block = h->fid_blocks;
        h->fid_blocks = b;
    }
    b->increment = increment;
    b->next = first + 1;
    b->left = increment - 1;
    // The block ends below the largest id a layer can hold.
    if (static_cast<uint64_t>(first) + static_cast<uint64_t>(increment) >
        static_cast<uint64_t>(INT32_MAX))
        b->left = static_cast<int32_t>(static_cast<uint32_t>(INT32_MAX) - first);
    b->stamp = stamp;
}

} // namespace

int SM_layer_get_fid_range(SharedStateHandle* h, int32_t layer_id, int32_t count) {
    if (h == nullptr || h->connection == nullptr)
        return ZE_INVALID_POINTER;
    if (count < 0) {
        ZES_print_zelerr(h->error_log, 0, "Attempting to reset ids for layer %u.\n",
                         static_cast<unsigned>(layer_id));
        return -1;
    }
    if (count > 1) {
        ZES_print_zelerr(h->error_log, 0, "Attempting to obtain %d ids from layer %u.\n",
                         static_cast<int>(count), static_cast<unsigned>(layer_id));
        return kNotImplemented;
    }
    // A block drawn before the layers last changed may belong to a layer
    // deleted since (its number given to another): it is given up.
    const int32_t stamp = SM_layer_get_time_last_modified(h);
    if (SM_FidBlock* b = blockOf(h, layer_id)) {
        if (b->stamp != stamp)
            b->left = 0;
        if (b->left > 0) {
            if (count == 0)
                return static_cast<int>(b->next);
            --b->left;
            return static_cast<int>(b->next++);
        }
    }
    _ZE_LayerRecord* layer = nullptr;
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = layerSequence(h, layer_id, &layer, name);
    if (rc != 0)
        return rc;
    uint32_t id = 0;
    bool created = false;
    rc = count == 1 ? DBS_sequence_get_nextval(h->connection, name, &id)
                    : DBS_sequence_get_currval(h->connection, name, &id);
    if (rc == 0 && count == 0)
        ++id;
    if (rc == DBS_SEQUENCE_NOT_FOUND) {
        if (!ownsLayer(h, *layer)) {
            ZES_print_zelerr(h->error_log, 0, "No sequence exists for layer %u.\n",
                             static_cast<unsigned>(layer_id));
            return kDbmsError;
        }
        LONG largest = 0;
        rc = DB_layer_get_max_fid(h->connection, layer_id, &largest);
        if (rc != 0)
            return rc;
        uint32_t start = static_cast<uint32_t>(largest) + 1;
        if (layer->minimum_id > start)
            start = layer->minimum_id;
        rc = createSequence(h, name, start);
        created = rc == 0;
        if (rc == 0)
            rc = count == 1 ? DBS_sequence_get_nextval(h->connection, name, &id) : 0;
        if (rc == 0 && count == 0)
            id = start;
    }
    if (rc != 0)
        return rc == DBS_SEQUENCE_NOT_FOUND ? kDbmsError : rc;
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX))
        return kDbmsError;
    if (count == 1)
        keepBlock(h, layer_id, name, id, created, stamp);
    return static_cast<int>(id);
}

int SM_layer_set_fid_start(SharedStateHandle* h, int32_t layer_id, int (*callback)(void*, int32_t),
                           void* argument) {
    if (h == nullptr || h->connection == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    if (blockOf(h, layer_id) != nullptr)
        return 0;
    _ZE_LayerRecord* layer = nullptr;
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = layerSequence(h, layer_id, &layer, name);
    if (rc != 0)
        return rc;
    if (sqlStorage(*layer))
        return 0;
    rc = DBS_sequence_exists(h->connection, name);
    if (rc != DBS_SEQUENCE_NOT_FOUND)
        return rc;
    if (!ownsLayer(h, *layer))
        return 0;
    const int largest = callback(argument, layer_id);
    if (largest < 0)
        return largest;
    return createSequence(h, name, static_cast<uint32_t>(largest) + 1);
}

int SM_layer_clear_fids(SharedStateHandle* h, int32_t layer_id) {
    if (h == nullptr || h->connection == nullptr)
        return ZE_INVALID_POINTER;
    forget(h, layer_id);
    int rc = SM_layer_touch(h, 0);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    rc = layerSequence(h, layer_id, &layer, name);
    if (rc != 0)
        return rc;
    if (sqlStorage(*layer) || !ownsLayer(h, *layer))
        return 0;
    rc = DBS_sequence_delete(h->connection, name);
    return rc == kNoSuchTable ? 0 : rc;
}

void SM_fid_blocks_free(SharedStateHandle* h) {
    while (h != nullptr && h->fid_blocks != nullptr) {
        SM_FidBlock* b = h->fid_blocks;
        h->fid_blocks = b->next_block;
        std::free(b);
    }
}

// ---- Document ids of XML columns ---------------------------------------------------------

int SM_xml_set_id_start(SharedStateHandle* h, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t column_id, int32_t start) {
    if (h == nullptr || h->connection == nullptr || registration == nullptr ||
        column_name == nullptr)
        return ZE_INVALID_POINTER;
    if (column_id <= 0)
        return ZE_INVALID_PARAM_VALUE;
    // The block this server holds of the old sequence is no more.
    forget(h, xmlBlockKey(column_id));
    WCHAR table[DB_NAME_OUT_UNITS] = {0}, sequence[DB_NAME_OUT_UNITS] = {0};
    db_make_xmldoc_table_name(column_id, registration->owner, table);
    db_make_xmldoc_sequence_name(column_id, registration->owner, sequence);
    int32_t largest = 0;
    int rc = DBS_table_get_max_id(h->connection, table, u"ZEL_XML_ID", &largest);
    if (rc != 0)
        return rc == kNoSuchTable ? kDbmsError : rc;
    if (largest >= start)
        start = largest + 1;
    if (start < 1)
        start = 1;
    // A column whose sequence was never made gets it now.
    rc = DBS_sequence_delete(h->connection, sequence);
    if (rc != 0 && rc != kNoSuchTable)
        return rc;
    rc = DBS_sequence_create(h->connection, sequence, static_cast<uint32_t>(start), kIncrement,
                             INT32_MAX, 0, DBS_SEQUENCE_DEFAULT_CACHE);
    return rc == DBS_SEQUENCE_EXISTS ? 0 : rc;
}

namespace {
bool sharedFidOwnsTable(SharedStateHandle* h, const ZE_REGINFO& reg);
} // namespace

int SM_xml_get_id_range(SharedStateHandle* h, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t count) {
    if (h == nullptr || h->connection == nullptr || registration == nullptr ||
        column_name == nullptr)
        return ZE_INVALID_POINTER;
    LONG column_id = 0;
    if (db_xml_column_get_id_by_name(h->connection, registration->id, column_name, &column_id) !=
            0 ||
        column_id <= 0)
        return kXmlColumnNotFound;
    // A negative count gives up this server's block; 0 takes one id straight
    // from the sequence, without a block.
    if (count < 0) {
        forget(h, xmlBlockKey(column_id));
        return 0;
    }
    const bool blocked = count > 0;
    // The ids of a draw from the column's sequence are this server's: the
    // rest of the block goes to its next documents without a round trip.
    // A block drawn before the XML columns last changed may belong to a
    // column deleted since (its number given to another): it is given up.
    const int32_t key = xmlBlockKey(column_id);
    const int32_t stamp = SM_xml_get_time_last_modified(h);
    if (SM_FidBlock* b = blocked ? blockOf(h, key) : nullptr) {
        if (b->stamp == stamp && b->left > 0) {
            const uint32_t id = b->next++;
            --b->left;
            return static_cast<int>(id);
        }
        forget(h, key);
    }
    WCHAR sequence[DB_NAME_OUT_UNITS] = {0};
    db_make_xmldoc_sequence_name(static_cast<int>(column_id), registration->owner, sequence);
    uint32_t id = 0;
    bool created = false;
    int rc = DBS_sequence_get_nextval(h->connection, sequence, &id);
    if (rc == DBS_SEQUENCE_NOT_FOUND) {
        if (!sharedFidOwnsTable(h, *registration))
            return kDbmsError;
        rc = SM_xml_set_id_start(h, registration, column_name, static_cast<int32_t>(column_id), 1);
        if (rc == 0)
            rc = DBS_sequence_get_nextval(h->connection, sequence, &id);
        created = rc == 0;
    }
    if (rc != 0)
        return rc > 0 ? kDbmsError : rc;
    if (id == 0 || id > uint32_t(INT32_MAX))
        return kDbmsError;
    if (blocked)
        keepBlock(h, key, sequence, id, created, stamp);
    return static_cast<int>(id);
}

// ---- Ids of a table made afresh ---------------------------------------------------------

namespace {

bool sharedFidOwnsTable(SharedStateHandle* h, const ZE_REGINFO& reg) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(h->connection, user) != 0)
        return false;
    return ZES_wstrcasecmp(user, reg.owner) == 0;
}

// Row ids: the block this server holds forgotten, the runs servers gave
// back cleared, the sequence started again at the minimum id with the step
// of the table's allocation. Blocks of row ids live in the servers that
// drew them: while another server of the instance is connected it may hold
// one, whose ids the sequence would hand out a second time, so the ids then
// go on where they are.
int resetRowIds(SharedStateHandle* h, const ZE_REGINFO& reg) {
    if (SM_shared_info(h, 1) != 1) // the process rows: this server's alone
        return 0;
    for (SM_RegistrationEntry* e = h->registration_cache; e != nullptr; e = e->next) {
        if (e->registration.id == reg.id) {
            e->has_block = 0;
            e->count = 0;
        }
    }
    int rc = DBS_registration_clear_rowids(h->connection, reg.id);
    if (rc != 0)
        return rc;
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    rc = DBS_registered_table_make_sequence_name(h->connection, reg.owner,
                                                 static_cast<uint32_t>(reg.id), name);
    if (rc != 0)
        return rc;
    const bool single = (reg.flags & DB_REG_SINGLE_ROWID) != 0;
    const uint32_t start = reg.minimum_id > 0 ? static_cast<uint32_t>(reg.minimum_id) : 1;
    return DBS_sequence_reset(h->connection, name, start, single ? 1 : 16, INT32_MAX, 0,
                              single ? DBS_SEQUENCE_NOCACHE : DBS_SEQUENCE_DEFAULT_CACHE);
}

// Feature ids of the table's layer: this server's block (if any) gives
// nothing more, the sequence starts again at the layer's minimum id.
int resetFeatureIds(SharedStateHandle* h, const WCHAR* table_name, const ZE_REGINFO& reg) {
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(h->connection, nullptr, table_name, nullptr, reg.owner,
                                             &layer);
    if (rc != 0)
        return rc;
    if (layer == nullptr)
        return ZE_LAYER_NOT_FOUND;
    if (sqlStorage(*layer))
        return 0;
    const uint32_t start = layer->minimum_id > 0 && layer->minimum_id <= INT32_MAX
                               ? static_cast<uint32_t>(layer->minimum_id)
                               : 1;
    if (SM_FidBlock* b = blockOf(h, layer->layer_id)) {
        b->next = start;
        b->left = 0;
    }
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    rc = DBS_layer_make_sequence_name(h->connection, layer->owner,
                                      static_cast<uint32_t>(layer->layer_id), name);
    if (rc == 0)
        rc = DBS_sequence_reset(h->connection, name, start, kIncrement, INT32_MAX, 0,
                                DBS_SEQUENCE_DEFAULT_CACHE);
    // The other servers give up the blocks they drew before (as when the
    // layer itself is emptied).
    return rc == 0 ? SM_layer_touch(h, 0) : rc;
}

// Document ids of the table's XML columns: this server's blocks given up,
// each column's sequence started again at the column's minimum id.
int resetXmlIds(SharedStateHandle* h, const ZE_REGINFO& reg) {
    std::vector<DB_XmlLoggedColumn> columns;
    int rc = db_xml_table_columns(h->connection, &reg, &columns);
    for (size_t k = 0; rc == 0 && k < columns.size(); ++k) {
        forget(h, xmlBlockKey(columns[k].column_id));
        const DB_XmlColumnEntry* entry =
            db_xml_cache_find_by_id(h->connection, columns[k].column_id);
        const int32_t start = entry != nullptr && entry->minimum_id > 0 ? entry->minimum_id : 1;
        WCHAR sequence[DB_NAME_OUT_UNITS] = {0};
        db_make_xmldoc_sequence_name(columns[k].column_id, reg.owner, sequence);
        rc = DBS_sequence_reset(h->connection, sequence, static_cast<uint32_t>(start), kIncrement,
                                INT32_MAX, 0, DBS_SEQUENCE_DEFAULT_CACHE);
    }
    return rc;
}

// Raster ids of the table's raster column start again at its minimum id
// (band ids go on).
int resetRasterIds(SharedStateHandle* h, const ZE_REGINFO& reg) {
    ZE_RASCOLINFO column{};
    int rc = db_registration_rastercolumn(h->connection, &reg, &column);
    if (rc == kNoRasterColumn)
        return 0;
    if (rc != 0)
        return rc;
    WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
    rc = DBS_rastercolumn_make_sequence_name(
        h->connection, column.owner, static_cast<uint32_t>(column.id), DBS_RASTER_IDS, sequence);
    const uint32_t start = column.minimum_id > 0 ? static_cast<uint32_t>(column.minimum_id) : 1;
    if (rc == 0)
        rc = DBS_sequence_reset(h->connection, sequence, start, 1, INT32_MAX, 0,
                                DBS_SEQUENCE_DEFAULT_CACHE);
    return rc;
}

} // namespace

int SM_reset_ids(SharedStateHandle* h, const WCHAR* table_name, const ZE_REGINFO* registration) {
    if (h == nullptr || h->connection == nullptr || table_name == nullptr ||
        registration == nullptr)
        return ZE_INVALID_POINTER;
    // Only the owner's sequences are made afresh.
    if (!sharedFidOwnsTable(h, *registration))
        return 0;
    int rc = 0;
    if ((registration->flags & DB_REG_ROWID_COLUMN) != 0 &&
        (rc = resetRowIds(h, *registration)) != 0)
        return rc;
    if ((registration->flags & DB_REG_HAS_LAYER_IDS) != 0 &&
        (rc = resetFeatureIds(h, table_name, *registration)) != 0)
        return rc;
    if ((registration->flags & DB_REG_HAS_XML) != 0 && (rc = resetXmlIds(h, *registration)) != 0)
        return rc;
    if ((registration->flags & DB_REG_HAS_RASTER) != 0 &&
        (rc = resetRasterIds(h, *registration)) != 0)
        return rc;
    return rc;
}
