// The catalogue caches of a DB2 connection (dbcatalog_cache.h): their
// making and their release.

#include "dbcatalog_cache.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbget_layer.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zellayer.h"

namespace {

void dccFreeLayer(_ZE_LayerRecord* layer) {
    if (layer->coordref != nullptr)
        SgCoordRefFree(layer->coordref);
    if (layer->secondary_coordref != nullptr)
        SgCoordRefFree(layer->secondary_coordref);
    layer->coordref = nullptr;
    layer->secondary_coordref = nullptr;
}

void dccFreeRascolNodes(DB_RascolCacheNode* n) {
    while (n != nullptr) {
        DB_RascolCacheNode* next = n->next;
        std::free(n->record);
        std::free(n->reference_text);
        std::free(n);
        n = next;
    }
}

} // namespace

int db_layers_cache_create(_DB_ConnectionRecord* conn, int32_t size) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    db_free_layers_cache(conn);
    int32_t capacity = size > DB_LAYER_CACHE_MINIMUM ? size : DB_LAYER_CACHE_MINIMUM;
    capacity += (DB_LAYER_CACHE_BLOCK - capacity % DB_LAYER_CACHE_BLOCK) % DB_LAYER_CACHE_BLOCK;
    auto* c = static_cast<DB_LayerCache*>(std::calloc(1, sizeof(DB_LayerCache)));
    if (c == nullptr)
        return ZE_OUT_OF_SVMEM;
    c->slots = static_cast<_ZE_LayerRecord**>(std::calloc(size_t(capacity), sizeof(void*)));
    c->stamps = static_cast<int32_t*>(std::calloc(size_t(capacity), sizeof(int32_t)));
    if (c->slots == nullptr || c->stamps == nullptr) {
        std::free(c->slots);
        std::free(c->stamps);
        std::free(c);
        return ZE_OUT_OF_SVMEM;
    }
    c->capacity = capacity;
    conn->layer_cache = c;
    return 0;
}

int db_get_layer_cache_handle(_DB_ConnectionRecord* conn, DB_LayerCache** out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    *out = conn->layer_cache;
    return 0;
}

_ZE_LayerRecord* db_layer_cache_append(_DB_ConnectionRecord* conn, int32_t stamp) {
    DB_LayerCache* c = conn != nullptr ? conn->layer_cache : nullptr;
    if (c == nullptr)
        return nullptr;
    if (c->used == c->capacity) {
        const int32_t grown = c->capacity + DB_LAYER_CACHE_BLOCK;
        auto* slots =
            static_cast<_ZE_LayerRecord**>(std::realloc(c->slots, sizeof(void*) * size_t(grown)));
        if (slots == nullptr)
            return nullptr;
        c->slots = slots;
        auto* stamps =
            static_cast<int32_t*>(std::realloc(c->stamps, sizeof(int32_t) * size_t(grown)));
        if (stamps == nullptr)
            return nullptr;
        c->stamps = stamps;
        for (int32_t i = c->capacity; i < grown; ++i) {
            slots[i] = nullptr;
            stamps[i] = 0;
        }
        c->capacity = grown;
    }
    if (c->used == c->blocks * DB_LAYER_CACHE_BLOCK) {
        auto* block = static_cast<_ZE_LayerRecord*>(
            std::calloc(DB_LAYER_CACHE_BLOCK, sizeof(_ZE_LayerRecord)));
        if (block == nullptr)
            return nullptr;
        for (int i = 0; i < DB_LAYER_CACHE_BLOCK; ++i)
            c->slots[c->used + i] = &block[i];
        ++c->blocks;
    }
    c->stamps[c->used] = stamp;
    return c->slots[c->used++];
}

void db_free_layers_cache(_DB_ConnectionRecord* conn) {
    DB_LayerCache* c = conn != nullptr ? conn->layer_cache : nullptr;
    if (c == nullptr)
        return;
    for (int32_t b = 0; b < c->blocks; ++b) {
        _ZE_LayerRecord* block = c->slots[b * DB_LAYER_CACHE_BLOCK];
        for (int i = 0; i < DB_LAYER_CACHE_BLOCK; ++i)
            dccFreeLayer(&block[i]);
        std::free(block);
    }
    std::free(c->slots);
    std::free(c->stamps);
    std::free(c);
    conn->layer_cache = nullptr;
}

DB_XmlCacheEntry* db_xml_cache_push(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return nullptr;
    auto* e = static_cast<DB_XmlCacheEntry*>(std::calloc(1, sizeof(DB_XmlCacheEntry)));
    if (e == nullptr)
        return nullptr;
    e->next = conn->xml_cache;
    conn->xml_cache = e;
    return e;
}

void db_xml_cache_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    DB_XmlCacheEntry* e = conn->xml_cache;
    while (e != nullptr) {
        DB_XmlCacheEntry* next = e->next;
        std::free(e->tags);
        std::free(e);
        e = next;
    }
    conn->xml_cache = nullptr;
}

DB_RascolCacheNode* db_rastercolumn_cache_push(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return nullptr;
    DB_RascolCacheNode* n = conn->rascol_free;
    if (n != nullptr) {
        conn->rascol_free = n->next;
        std::free(n->record);
        std::free(n->reference_text);
        std::memset(n, 0, sizeof *n);
    } else {
        n = static_cast<DB_RascolCacheNode*>(std::calloc(1, sizeof(DB_RascolCacheNode)));
        if (n == nullptr)
            return nullptr;
    }
    n->next = conn->rascol_cache;
    conn->rascol_cache = n;
    return n;
}

void db_rastercolumn_cache_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    dccFreeRascolNodes(conn->rascol_cache);
    dccFreeRascolNodes(conn->rascol_free);
    conn->rascol_cache = nullptr;
    conn->rascol_free = nullptr;
}

void db_free_layer_fetch_area(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    for (void*& buffer : conn->layer_fetch_area) {
        std::free(buffer);
        buffer = nullptr;
    }
    db_layer_walk_free(conn);
}
