// The layers cache's reads and lookups (dbcatalog_cache_layers.h).

#include "dbcatalog_cache_layers.h"

#include <cstdint>
#include <cstring>

#include "dbconn.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelcheck.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

bool cclLive(const _ZE_LayerRecord* l) {
    return l != nullptr && std::memcmp(l->tag, "LaY", 4) == 0;
}

bool cclSameText(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcmp(a != nullptr ? a : u"", b != nullptr ? b : u"") == 0;
}

bool cclSameLayer(const _ZE_LayerRecord* a, const _ZE_LayerRecord* b) {
    return (cclSameText(a->database, b->database) && cclSameText(a->owner, b->owner) &&
            cclSameText(a->table, b->table) && cclSameText(a->spatial_column, b->spatial_column)) ||
           (a->layer_id == b->layer_id && a->creation_date == b->creation_date);
}

// Copies from into the cache entry to, the entry's references kept (made
// when missing; its secondary dropped when from has none).
int cclCopyEntry(const _ZE_LayerRecord* from, _ZE_LayerRecord* to) {
    ZE_COORDREF primary = to->coordref, secondary = to->secondary_coordref;
    if (from->coordref != nullptr && primary == nullptr && SgCoordRefCreate(&primary) != 0)
        return -12;
    if (from->secondary_coordref != nullptr && secondary == nullptr &&
        SgCoordRefCreate(&secondary) != 0) {
        if (to->coordref == nullptr && primary != nullptr)
            SgCoordRefFree(primary);
        return -12;
    }
    if (from->secondary_coordref == nullptr && secondary != nullptr) {
        SgCoordRefFree(secondary);
        secondary = nullptr;
    }
    std::memcpy(to, from, sizeof *to);
    to->coordref = primary;
    to->secondary_coordref = secondary;
    if (primary != nullptr && from->coordref != nullptr)
        SgCoordRefDuplicate(from->coordref, primary);
    if (secondary != nullptr)
        SgCoordRefDuplicate(from->secondary_coordref, secondary);
    return 0;
}

template <typename Match> int cclFindEntry(_DB_ConnectionRecord* conn, Match match) {
    DB_LayerCache* c = conn->layer_cache;
    for (int32_t i = 0; c != nullptr && i < c->used; ++i)
        if (cclLive(c->slots[i]) && match(*c->slots[i]))
            return i;
    return -1;
}

// The entry at i when the server reports no change since it was read,
// else the layer read again into the cache with the read's text.
int cclLookup(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, int i,
              const std::u16string& sql, const DB_LayerBindSet& binds, LONG layer_id,
              _ZE_LayerRecord** out) {
    // The cache is made at the first read of the connection.
    if (conn->layer_cache == nullptr && db_layers_cache_create(conn, DB_LAYER_CACHE_MINIMUM) != 0)
        return -12;
    DB_LayerCache* c = conn->layer_cache;
    if (i >= 0) {
        const int32_t now = db_layer_get_TLM(conn, c->slots[i]->layer_id);
        if (now == c->stamps[i]) {
            // The definition is current; the user's privileges are read as
            // they stand now (a grant keeps the stamp of its second).
            const int rc = db_access_info_get(conn, stream, c->slots[i]);
            if (rc != 0)
                return rc;
            *out = c->slots[i];
            db_stream_set_layer(stream, *out);
            return 0;
        }
    }
    // The time is taken before the read: a change while it runs leaves the
    // entry stale.
    const int32_t stamp = db_layer_get_TLM(conn, i >= 0 ? c->slots[i]->layer_id : layer_id);
    _ZE_LayerRecord* entry = nullptr;
    int rc = db_layer_get_info(conn, stream, sql.c_str(), &entry, &binds, i >= 0 ? 0 : 1, 1, stamp);
    if (rc == 0 && entry == nullptr)
        rc = DB_LAYER_NOEXIST;
    if (rc == DB_LAYER_NOEXIST && i >= 0)
        db_remove_cached_layer(conn, c->slots[i]->layer_id);
    // The user's rights on the layer's table travel with the record (the
    // server checks them before a lock or an edit); a layer the user may
    // not select is refused and not kept.
    if (rc == 0 && (rc = db_access_info_get(conn, stream, entry)) != 0)
        db_remove_cached_layer(conn, entry->layer_id);
    if (rc != 0)
        return rc;
    // A layer read again takes the user's privileges too (a layer the user
    // may not select is refused).
    if ((rc = db_access_info_get(conn, stream, entry)) != 0)
        return rc;
    *out = entry;
    db_stream_set_layer(stream, entry);
    return 0;
}

std::u16string cclReadText(_DB_ConnectionRecord* conn, const char* where) {
    WCHAR layers[DB_NAME_OUT_UNITS], srs[DB_NAME_OUT_UNITS], aux[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_srid_table_name(conn, srs);
    db_make_spatial_reference_aux_table_name(conn, aux);
    return db2sys::sqlf((std::string(DB_LAYER_SELECT_LIST) + DB_LAYER_FROM_CLAUSE + where).c_str(),
                        layers, srs, aux, srs, aux);
}

} // namespace

int db_layer_cache_copy(_DB_ConnectionRecord* conn, _DB_StreamRecord*, _ZE_LayerRecord* layer,
                        _ZE_LayerRecord** out, int32_t mode, int32_t stamp) {
    if (conn == nullptr || layer == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    DB_LayerCache* c = conn->layer_cache;
    if (c == nullptr)
        return -1;
    const int i =
        cclFindEntry(conn, [&](const _ZE_LayerRecord& e) { return cclSameLayer(&e, layer); });
    _ZE_LayerRecord* entry = nullptr;
    if (i >= 0) {
        entry = c->slots[i];
        c->stamps[i] = stamp;
    } else if (mode == 1) {
        entry = db_layer_cache_append(conn, stamp);
        if (entry == nullptr)
            return -12;
    } else {
        return 0;
    }
    const int rc = cclCopyEntry(layer, entry);
    if (rc != 0) {
        std::memset(entry->tag, 0, sizeof entry->tag);
        return rc;
    }
    *out = entry;
    return 0;
}

int DB_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                      _ZE_LayerRecord** out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    const int i =
        cclFindEntry(conn, [&](const _ZE_LayerRecord& e) { return e.layer_id == layer_id; });
    DB_LayerBindSet binds{};
    binds.value = layer_id;
    binds.kinds[0] = DB_LAYER_BIND_INTEGER;
    binds.kind_count = 1;
    return cclLookup(conn, stream, i, cclReadText(conn, " AND ly.layer_id = ?"), binds, layer_id,
                     out);
}

// A view layer's definition copied into the caller's record, which owns
// its coordinate references (made when missing).
int DB_layer_view_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                           _ZE_LayerRecord* inout) {
    if (conn == nullptr || inout == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* found = nullptr;
    const int rc = DB_layer_get_info(conn, stream, layer_id, &found);
    if (rc != 0)
        return rc;
    if (found == nullptr)
        return ZE_LAYER_NOT_FOUND;
    return cclCopyEntry(found, inout);
}

int DB_layer_get_info_by_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const WCHAR* table, const WCHAR* spatial_column,
                                    const WCHAR* default_owner, _ZE_LayerRecord** out) {
    if (conn == nullptr || table == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    DB_LayerBindSet binds{};
    WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          bare[DB_NAME_OUT_UNITS] = {0};
    int rc = db_parse_table_name(conn, table,
                                 default_owner != nullptr ? default_owner : conn->current_user,
                                 database, owner, bare);
    if (rc != 0)
        return rc;
    ZES_wstrncpy(binds.owner, owner, 31);
    ZES_wstrncpy(binds.table, bare, 159);
    const bool any = spatial_column == nullptr || spatial_column[0] == 0;
    for (int k = 0; !any && k < 31 && spatial_column[k] != 0; ++k) {
        const WCHAR u = spatial_column[k];
        binds.other[k] = u >= 'a' && u <= 'z' ? static_cast<WCHAR>(u - 'a' + 'A') : u;
    }
    binds.kinds[0] = DB_LAYER_BIND_OWNER;
    binds.kinds[1] = DB_LAYER_BIND_TABLE;
    binds.kinds[2] = DB_LAYER_BIND_OTHER;
    binds.kind_count = any ? 2 : 3;
    const int i = cclFindEntry(conn, [&](const _ZE_LayerRecord& e) {
        return cclSameText(e.owner, binds.owner) && cclSameText(e.table, binds.table) &&
               (any || cclSameText(e.spatial_column, binds.other));
    });
    return cclLookup(conn, stream, i,
                     cclReadText(conn, any ? " AND ly.owner = ? AND ly.table_name = ?"
                                           : " AND ly.owner = ? AND ly.table_name = ? AND "
                                             "ly.spatial_column = ?"),
                     binds, 0, out);
}

void db_layer_cache_set_stale(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return;
    const int i =
        cclFindEntry(conn, [&](const _ZE_LayerRecord& e) { return e.layer_id == layer_id; });
    // No change time is this low: the next lookup reads the entry again.
    if (i >= 0)
        conn->layer_cache->stamps[i] = INT32_MIN;
}

int db_remove_cached_layer(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return 0;
    const int i =
        cclFindEntry(conn, [&](const _ZE_LayerRecord& e) { return e.layer_id == layer_id; });
    if (i < 0)
        return 0;
    _ZE_LayerRecord* e = conn->layer_cache->slots[i];
    if (e->coordref != nullptr)
        SgCoordRefFree(e->coordref);
    if (e->secondary_coordref != nullptr)
        SgCoordRefFree(e->secondary_coordref);
    std::memset(e, 0, sizeof *e);
    return 0;
}

int db_is_table_cached(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                       const WCHAR* table, const WCHAR* spatial_column) {
    if (conn == nullptr)
        return 0;
    return cclFindEntry(conn,
                        [&](const _ZE_LayerRecord& e) {
                            return db_are_tables_equal(e.owner, e.table, e.database, owner, table,
                                                       database) &&
                                   cclSameText(e.spatial_column, spatial_column);
                        }) >= 0
               ? 1
               : 0;
}

int db_are_tables_equal(const WCHAR* owner1, const WCHAR* table1, const WCHAR* database1,
                        const WCHAR* owner2, const WCHAR* table2, const WCHAR* database2) {
    const bool any =
        database1 == nullptr || database1[0] == 0 || database2 == nullptr || database2[0] == 0;
    return cclSameText(owner1, owner2) && cclSameText(table1, table2) &&
           (any || cclSameText(database1, database2));
}

void db_free_layer_coordref(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (layer != nullptr && layer->coordref != nullptr) {
        SgCoordRefFree(layer->coordref);
        layer->coordref = nullptr;
    }
    if (conn != nullptr)
        db_layer_coordref_set_alloc_flag(conn, 0);
}

void db_free_layer_sec_coordref(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (layer != nullptr && layer->secondary_coordref != nullptr) {
        SgCoordRefFree(layer->secondary_coordref);
        layer->secondary_coordref = nullptr;
    }
    if (conn != nullptr)
        db_layer_sec_coordref_set_alloc_flag(conn, 0);
}

int db_layer_cache_add(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                       int32_t* found, int32_t stamp) {
    if (conn == nullptr || layer == nullptr || found == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->layer_cache == nullptr && db_layers_cache_create(conn, DB_LAYER_CACHE_MINIMUM) != 0)
        return -12;
    // A layer the user may not select is refused (and not cached).
    int rc = db_access_info_get(conn, stream, layer);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* entry = nullptr;
    if ((rc = db_layer_cache_copy(conn, stream, layer, &entry, 1, stamp)) != 0)
        return rc;
    db_stream_set_layer(stream, entry);
    ++*found;
    return 0;
}
