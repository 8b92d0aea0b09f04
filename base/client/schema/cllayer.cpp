// Layers: create, alter, remove and empty, describe one by id or by name,
// and the list of all layers with its per-connection cache.
#include <cstring>

#include "cllayer.h"
#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"

namespace zlayer {

namespace {

void freeCache(ZE_CONNECTION r) {
    auto* c = static_cast<Cache*>(r->layer_cache);
    if (c == nullptr)
        return;
    freeList(c->count, c->list);
    c->list = nullptr;
    c->count = 0;
    c->stamp = 0;
    for (LONG i = 0; c->patterns != nullptr && i < c->pattern_count; ++i)
        ZES_free(c->patterns[i]);
    ZES_free(c->patterns);
    c->patterns = nullptr;
    c->pattern_count = -1;
    c->naming = 0;
}

// The connection frees the cache through this hook (its record knows the
// cache only as memory).
struct HookInstaller {
    HookInstaller() { ZES_layer_cache_free = &freeCache; }
} installHook;

// The block size of n records: pointer slots rounded up to even, then
// the records.
size_t listBytes(LONG n) {
    const size_t slots = static_cast<size_t>(n + (n & 1));
    return slots * sizeof(ZE_LAYERINFO) + static_cast<size_t>(n) * sizeof(_ZE_LayerRecord);
}

} // namespace

Cache* cacheOf(ZE_CONNECTION r) {
    if (r->layer_cache == nullptr) {
        auto* c = static_cast<Cache*>(ZES_calloc(1, sizeof(Cache)));
        if (c == nullptr)
            return nullptr;
        c->pattern_count = -1;
        r->layer_cache = c;
    }
    return static_cast<Cache*>(r->layer_cache);
}

ZE_LAYERINFO* allocList(LONG n) {
    if (n <= 0)
        return nullptr;
    auto* block = static_cast<ZE_LAYERINFO*>(ZES_calloc(1, listBytes(n)));
    if (block == nullptr)
        return nullptr;
    auto* records = reinterpret_cast<_ZE_LayerRecord*>(block + n + (n & 1));
    for (LONG i = 0; i < n; ++i)
        block[i] = &records[i];
    return block;
}

void freeList(LONG n, ZE_LAYERINFO* list) {
    if (n <= 0 || list == nullptr)
        return;
    for (LONG i = 0; i < n; ++i) {
        if (list[i] == nullptr)
            continue;
        if (list[i]->coordref != nullptr)
            SgCoordRefFree(list[i]->coordref);
        if (list[i]->secondary_coordref != nullptr)
            SgCoordRefFree(list[i]->secondary_coordref);
    }
    ZES_free(list);
}

int copyList(ZE_LAYERINFO* from, LONG n, ZE_LAYERINFO** out) {
    *out = nullptr;
    if (n <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_LAYERINFO* list = allocList(n);
    if (list == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < n; ++i) {
        _ZE_LayerRecord* t = list[i];
        int rc = ZES_initialize_layerinfo(t);
        ZE_COORDREF secondary = nullptr;
        if (rc == 0 && from[i]->secondary_coordref != nullptr)
            rc = ZES_map_shape_error_to_client(SgCoordRefCreate(&secondary));
        if (rc != 0) {
            freeList(i + 1, list);
            return rc;
        }
        ZE_COORDREF own = t->coordref;
        std::memcpy(t, from[i], sizeof *t);
        t->coordref = own;
        t->secondary_coordref = secondary;
        SgCoordRefDuplicate(from[i]->coordref, own);
        if (secondary != nullptr)
            SgCoordRefDuplicate(from[i]->secondary_coordref, secondary);
    }
    *out = list;
    return 0;
}

int checkNames(const WCHAR* table, const WCHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    if (table[0] == 0 || column[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    return 0;
}

} // namespace zlayer

using namespace zlayer;

// ---- Checks before a definition is sent --------------------------------------------

namespace {

// Servers up to this release keep no cluster tolerances.
constexpr LONG kLyNoTolerancesRelease = 92006;

// A reference whose cluster tolerances an older server cannot keep has them
// marked as not set (the values stay in the reference).
void lyHideTolerances(ZE_COORDREF ref) {
    double tol[3] = {0, 0, 0};
    SgCoordRefGetXYClusterTol(ref, &tol[0]);
    SgCoordRefGetZClusterTol(ref, &tol[1]);
    SgCoordRefGetMClusterTol(ref, &tol[2]);
    if (tol[0] == 0 && tol[1] == 0 && tol[2] == 0)
        return;
    int32_t flags = 0;
    if (SgCoordRefGetFlags(ref, &flags) == 0)
        SgCoordRefSetFlags(ref, flags | SG_COORDREF_NO_CLUSTER_TOL);
}

} // namespace

int ZES_verify_layer(ZE_CONNECTION r, const _ZE_LayerRecord* layer) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    if (layer->table[0] == 0)
        return ZE_TABLE_NOEXIST;
    if (layer->spatial_column[0] == 0)
        return ZE_ATTR_NOEXIST;
    if (ZES_coordref_is_active(layer->coordref) != 1)
        return ZE_INVALID_COORDREF;
    // The release the connection recorded (what ZE_connection_get_releaseW
    // answers, read without taking the connection's lock a second time).
    const LONG release = r->server_release.release;
    if (release <= kLyNoTolerancesRelease)
        lyHideTolerances(layer->coordref);
    bool check32 = (layer->eflags & ZE_LAYER_HIGH_PRECISION) == 0;
    if ((layer->layer_flags & ZE_LAYER_PRECISION_DEFAULT) != 0 && release > 90000) {
        // The precision is the server's default: the 32-bit check holds
        // when that is basic.
        _ZE_ServerInfoRecord config;
        int rc = ZES_serverconfig_read(r, &config);
        if (rc != 0)
            return rc;
        check32 = config.default_precision == 32;
    }
    LONG kind = 0;
    LFLOAT p1 = 0, p2 = 0, p3 = 0;
    int rc = 0;
    if (release > 80999) {
        rc = ZES_layerinfo_get_spatial_index(layer, &kind, &p1, &p2, &p3, 0);
        LONG dbms = 0;
        if (rc == 0)
            rc = ZES_get_dbms_id(r, &dbms);
        if (rc != 0)
            return rc;
        if (dbms == 1 || dbms == 5) {
            rc = ZES_verify_spatial_index_parameters(kind, p1, p2, p3, layer->coordref);
            if (kind != ZE_SPATIALINDEX_GRID)
                check32 = false;
        } else if (dbms == 4 || dbms == 8) {
            if (kind == ZE_SPATIALINDEX_GRID)
                rc = ZES_verify_grid_sizes(layer->coordref, layer->grid[0], layer->grid[1],
                                           layer->grid[2]);
            else
                check32 = false;
        } else if (dbms == 2 || dbms == 7) {
            check32 = false;
        } else if (kind != ZE_SPATIALINDEX_GRID) {
            rc = ZE_INDEX_TYPE;
        } else {
            rc = ZES_verify_grid_sizes(layer->coordref, layer->grid[0], layer->grid[1],
                                       layer->grid[2]);
        }
    } else {
        rc = ZES_verify_grid_sizes(layer->coordref, layer->grid[0], layer->grid[1], layer->grid[2]);
    }
    if (rc != 0)
        return rc;
    if (check32 && layer->grid[0] > 0) {
        rc = ZES_verify_grid_sizes_using_precision(layer->coordref, layer->grid[0], layer->grid[1],
                                                   layer->grid[2], 32);
        if (rc != 0)
            return rc;
    }
    if (release <= 90000 && (layer->eflags & ZE_LAYER_HIGH_PRECISION) != 0)
        return ZE_IOMGR_NOT_AVAILABLE;
    if ((layer->eflags & ZE_LAYER_SERVER_BITS) != 0 || (layer->eflags & ZE_LAYER_SHAPE_BASIC) == 0)
        return ZE_INVALID_ENTITY_TYPE_MASK;
    return 0;
}

namespace {

// Sends a layer record with its references made ready for the wire.
int lySend(ZE_CONNECTION r, LONG opcode, const _ZE_LayerRecord* layer, bool sizes, LONG initialf,
           LONG avg_points) {
    int rc = ZES_prepare_coordsys_for_transmission(layer->coordref);
    if (rc == 0 && layer->secondary_coordref != nullptr)
        rc = ZES_prepare_coordsys_for_transmission(layer->secondary_coordref);
    if (rc != 0)
        return rc;
    return ztable::send(r, opcode, [&](ZES_CHANNEL* ch) {
        return CH_write_layer(ch, layer) == 0 &&
               (!sizes || (CH_write_long(ch, initialf) == 0 && CH_write_long(ch, avg_points) == 0));
    });
}

} // namespace

int ZE_layer_create_API(ZE_CONNECTION r, ZE_LAYERINFO layer, LONG initialf, LONG avg_points) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ZES_layer_info_ok(layer);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // The copy is checked and sent; the caller's record stays as it is.
    _ZE_LayerRecord copy = *layer;
    rc = ZES_verify_layer(r, &copy);
    int warning = 0;
    if (rc == ZE_NO_CLUSTER_TOLERANCE) {
        warning = rc;
        rc = 0;
    }
    if (rc == 0 && copy.secondary_coordref != nullptr)
        rc = ZE_COORDREF_PRECISION;
    if (rc == 0)
        rc = lySend(r, ZEL_CMD_LayerCreate, &copy, true, initialf, avg_points);
    if (rc == 0 && warning != 0)
        rc = warning;
    return ZES_connection_return(r, rc, 1);
}

int ZE_layer_alter_API(ZE_CONNECTION r, ZE_LAYERINFO layer) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ZES_layer_info_ok(layer);
    if (rc == 0)
        rc = ZES_verify_layer(r, layer);
    int warning = 0;
    if (rc == ZE_NO_CLUSTER_TOLERANCE) {
        warning = rc;
        rc = 0;
    }
    if (rc == 0 && layer->secondary_coordref != nullptr && r->server_release.release <= 92006)
        rc = ZE_IOMGR_NOT_AVAILABLE;
    if (rc == 0)
        rc = lySend(r, ZEL_CMD_LayerAlter, layer, false, 0, 0);
    if (rc == 0 && warning != 0)
        rc = warning;
    return ZES_connection_return(r, rc, 1);
}

namespace {

int lyRemove(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG remove) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = checkNames(table, column);
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_LayerDelete, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0 &&
                   CH_write_long(ch, remove) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

// The describe calls' exchange: the opcode's arguments written by write,
// the status, and the record read into the caller's one (its own tag and
// reference objects kept). A record without a secondary reference lends a
// temporary one for the read.
template <class Write> int lyDescribe(ZE_CONNECTION r, ZE_LAYERINFO layer, LONG opcode, Write w) {
    if (layer->coordref == nullptr) {
        int rc = SgCoordRefCreate(&layer->coordref);
        if (rc != 0)
            return ZES_map_shape_error_to_zel(rc);
    } else if (ZES_coordref_is_active(layer->coordref) != 1) {
        return ZE_INVALID_COORDREF;
    }
    if (layer->secondary_coordref != nullptr &&
        ZES_coordref_is_active(layer->secondary_coordref) != 1)
        return ZE_INVALID_COORDREF;
    ZE_COORDREF own_secondary = layer->secondary_coordref;
    int rc = ztable::send(r, opcode, w);
    if (rc == 0) {
        char tag[4];
        std::memcpy(tag, layer->tag, 4);
        ZE_COORDREF own = layer->coordref;
        rc = CH_read_layer(r->channel, layer) != 0 ? ZE_NET_FAILURE : 0;
        std::memcpy(layer->tag, tag, 4);
        if (layer->coordref != own) {
            // The reader keeps the record's references; never another.
            layer->coordref = own;
        }
    }
    if (rc == 0)
        rc = ZES_rebuild_transmitted_coordsys(layer->coordref);
    if (rc == 0 && layer->secondary_coordref != nullptr) {
        if ((layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0)
            rc = ZES_rebuild_transmitted_coordsys(layer->secondary_coordref);
        else if (own_secondary == nullptr) {
            // A reference the reader made for nothing.
            SgCoordRefFree(layer->secondary_coordref);
            layer->secondary_coordref = nullptr;
        }
    }
    return rc;
}

} // namespace

int ZE_layer_deleteW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return lyRemove(r, table, column, 1);
}

int ZE_layer_truncateW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return lyRemove(r, table, column, 0);
}

int ZE_layer_get_info_by_id_API(ZE_CONNECTION r, LONG layer_id, ZE_LAYERINFO layer) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (layer_id <= 0)
        return ZES_connection_return(r, ZE_LAYER_NOT_FOUND, 1);
    rc = ZES_layer_info_ok(layer);
    if (rc == 0)
        rc = lyDescribe(r, layer, ZEL_CMD_GetFeatureType,
                        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, layer_id) == 0; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_layer_get_infoW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                           ZE_LAYERINFO layer) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = ZES_layer_info_ok(layer);
    if (rc == 0 && (table == nullptr || column == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0 && table[0] == 0)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc == 0)
        rc = lyDescribe(r, layer, ZEL_CMD_GetFeatureTypeByName, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

// ---- All layers -------------------------------------------------------------------------

namespace {

// The rest of a list reply the client cannot keep: each record is read
// into one scratch record and dropped, so that the channel stays in step.
int lyDiscardList(ZES_CHANNEL* ch) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    _ZE_LayerRecord scratch;
    std::memset(&scratch, 0, sizeof scratch);
    int rc = 0;
    for (LONG i = 0; rc == 0 && i < n; ++i)
        rc = CH_read_layer(ch, &scratch) != 0 ? ZE_NET_FAILURE : 0;
    if (scratch.coordref != nullptr)
        SgCoordRefFree(scratch.coordref);
    if (scratch.secondary_coordref != nullptr)
        SgCoordRefFree(scratch.secondary_coordref);
    return rc;
}

// Reads count records into a new list: 0, or the failure (the list, when
// made, handed out all the same so that the caller frees it).
int lyReadList(ZE_CONNECTION r, LONG count, ZE_LAYERINFO** out) {
    ZE_LAYERINFO* list = allocList(count);
    if (list == nullptr) {
        int rc = lyDiscardList(r->channel);
        return rc != 0 ? rc : ZE_OUT_OF_CLMEM;
    }
    *out = list;
    for (LONG i = 0; i < count; ++i) {
        int rc = ZES_initialize_layerinfo(list[i]);
        if (rc == 0)
            rc = ZES_map_shape_error_to_client(SgCoordRefCreate(&list[i]->secondary_coordref));
        if (rc != 0)
            return rc;
    }
    LONG got = 0;
    if (CH_read_layer_list(r->channel, list[0], count, &got) != 0 || got != count)
        return ZE_NET_FAILURE;
    for (LONG i = 0; i < count; ++i) {
        _ZE_LayerRecord* l = list[i];
        std::memcpy(l->tag, "LaY", 4);
        int rc = ZES_rebuild_transmitted_coordsys(l->coordref);
        if (rc != 0)
            return rc;
        if ((l->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0 && l->secondary_coordref != nullptr) {
            rc = ZES_rebuild_transmitted_coordsys(l->secondary_coordref);
            if (rc != 0)
                return rc;
        } else if (l->secondary_coordref != nullptr) {
            SgCoordRefFree(l->secondary_coordref);
            l->secondary_coordref = nullptr;
        }
    }
    return 0;
}

// The database's clock in seconds, the clock the layer stamp is written
// with; 0 when the server cannot tell it.
LONG databaseNow(ZE_CONNECTION r) {
    if (r->server_release.release <= 91999)
        return 0;
    int rc = ztable::send(r, ZEL_CMD_GetDatabaseTime, [](ZES_CHANNEL*) { return true; });
    ZE_INT64 seconds = 0;
    if (rc != 0 || CH_read_int64(r->channel, &seconds) != 0)
        return 0;
    return static_cast<LONG>(seconds);
}

// A list fetched under a stamp may answer later calls with the same stamp
// only once the stamp's second is over: the stamp has a resolution of one
// second, so a change made in its own second leaves it as it was. Each
// connection keeps the database's clock as an offset in whole seconds, and
// the stamp was written with another connection's clock, so the list must
// have been fetched at least two seconds after the stamp.
bool settled(LONG stamp, LONG fetched) {
    return stamp != 0 && fetched > stamp + 1;
}

} // namespace

int ZE_layer_get_info_list_API(ZE_CONNECTION r, ZE_LAYERINFO** list, LONG* count) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    Cache* cache = cacheOf(r);
    if (cache == nullptr)
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    // The stamp of the layer definitions stands in for the status.
    LONG stamp = 0;
    rc = ZES_srvr_command(r->channel, ZEL_CMD_LayersTableLastModified);
    if (rc == 0 && CH_read_long(r->channel, &stamp) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    if (cache->stamp != 0 && stamp == cache->stamp) {
        *count = 0;
        if (cache->count > 0) {
            rc = copyList(cache->list, cache->count, list);
            if (rc == 0)
                *count = cache->count;
        }
        return ZES_connection_return(r, rc, 1);
    }
    // The clock is read before the list: the list is then at least as new.
    const LONG fetched = databaseNow(r);
    rc = ztable::send(r, ZEL_CMD_GetAllFeatureTypes, [](ZES_CHANNEL*) { return true; });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    *list = nullptr;
    *count = 0;
    ZE_LAYERINFO* got = nullptr;
    if (n > 0) {
        // The count is the server's: the list is made only when the
        // channel's limit could carry that many records. A list that
        // failed is freed here: the caller gets none.
        if (static_cast<size_t>(n) > CH_get_wire_limit(r->channel) / 64)
            return ZES_connection_return(r, ZE_NET_FAILURE, 1);
        rc = lyReadList(r, n, &got);
        if (rc != 0) {
            freeList(n, got);
            return ZES_connection_return(r, rc, 1);
        }
        *list = got;
        *count = n;
    }
    freeList(cache->count, cache->list);
    cache->list = nullptr;
    cache->count = 0;
    cache->stamp = 0;
    if (!settled(stamp, fetched))
        return ZES_connection_return(r, 0, 1);
    if (n > 0) {
        rc = copyList(*list, n, &cache->list);
        if (rc == 0)
            cache->count = n;
    }
    if (rc == 0)
        cache->stamp = stamp;
    return ZES_connection_return(r, rc, 1);
}

void ZE_layer_free_info_list_API(LONG count, ZE_LAYERINFO* list) {
    freeList(count, list);
}
