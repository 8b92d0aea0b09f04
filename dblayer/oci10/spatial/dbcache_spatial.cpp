// The connection's spatial cursor cache: prepared search statements of
// layers, kept with the memory their binds and defines point into and
// reused by later searches of the same shape (dbsrch_io.h).
//
// 200 entries, one per layer, each a list of cursors; within the
// connection's cursor budget and the per-layer maximum. Nodes are not
// evicted one by one: once a budget is reached a search runs on the
// stream's own statement. A cursor another stream runs is not shared.

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

constexpr int kPlanJSF = 3, kPlanJSFA = 4, kPlanPoints = 6, kPlanPointsJSFA = 7;
constexpr int32_t kByGridKey = 0x40000000; // the statement's grid-order form

// The words a cursor is shared by: the registration flags (none kept for
// searches here), the state-selection kind, the auto-log flag; the grid
// order of the statement rides on the first.
void keysOf(const _DB_StreamRecord* s, int32_t keys[3]) {
    bool grid = false;
    for (int32_t i = 0; i < s->filter_count && s->filters; ++i)
        grid = grid || s->filters[i].method == DB_SM_ENVP_BY_GRID;
    keys[0] = grid ? kByGridKey : 0;
    keys[1] = s->state_select ? 1 : 0;
    keys[2] = s->autolog;
}

bool sameText(const WCHAR* a, const WCHAR* b) {
    if (!a || !b)
        return a == b;
    return ZES_wstrcmp(a, b) == 0;
}

// The query's where and by clauses, one text ("" for neither): the
// statements with business columns carry both.
std::u16string clausesOf(const _DB_StreamRecord* s) {
    const _ZE_QueryInfo* q = s->queryinfo;
    std::u16string key = s->where ? s->where : u"";
    if (q && q->by_clause && q->by_clause[0])
        key += u"\n" + std::u16string(q->by_clause);
    return key;
}

// Columns and where text of the stream's query as a cursor keeps them.
int copyQuery(const _DB_StreamRecord* s, DB_SearchCursor* c) {
    const _ZE_QueryInfo* q = s->queryinfo;
    const int32_t n = q ? q->num_columns : 0;
    c->columns = n > 0 ? static_cast<WCHAR**>(std::calloc(size_t(n), sizeof(WCHAR*))) : nullptr;
    if (n > 0 && !c->columns)
        return ZE_OUT_OF_SVMEM;
    c->column_count = n;
    for (int32_t i = 0; i < n; ++i)
        if (!(c->columns[i] = ZES_wstrdup(q->columns[i])))
            return ZE_OUT_OF_SVMEM;
    const std::u16string clauses = clausesOf(s);
    if (!clauses.empty() && !(c->where = ZES_wstrdup(clauses.c_str())))
        return ZE_OUT_OF_SVMEM;
    return 0;
}

bool sameQuery(const _DB_StreamRecord* s, const DB_SearchCursor* c) {
    const _ZE_QueryInfo* q = s->queryinfo;
    const int32_t n = q ? q->num_columns : 0;
    if (n != c->column_count)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (ZES_wstrcasecmp(q->columns[i], c->columns[i]) != 0)
            return false;
    const std::u16string clauses = clausesOf(s);
    return sameText(clauses.empty() ? nullptr : clauses.c_str(), c->where);
}

// A kept cursor whose rows carry business columns holds as many as the
// query described when it was prepared: where the query now describes
// another number (a star after a column was added or dropped), the cursor
// no longer fits and is dropped, so that the search prepares it again.
bool stale(const _DB_StreamRecord* s, const DB_SearchCursor* n) {
    const bool business = n->query_type == kPlanJSFA || n->query_type == kPlanPointsJSFA;
    return business && !n->in_use && n->business != s->array_positions;
}

// The stream's own cursor (nothing cached).
int useOwn(_DB_StreamRecord* s, DB_SearchCursor** cursor, int* cached) {
    DB_SearchState* st = db_stream_search(s);
    if (!st)
        return ZE_OUT_OF_SVMEM;
    ++s->conn->cache.spatial_misses;
    *cursor = &st->own;
    *cached = 0;
    return 0;
}

} // namespace

void db_cache_spatial_initialize(_DB_ConnectionRecord* conn, _DB_StreamRecord*) {
    DB_CursorCaches& c = conn->cache;
    if (c.spatial)
        return;
    c.spatial = static_cast<DB_SpatialCacheEntry*>(
        std::calloc(DB_CACHE_TABLE_ENTRIES, sizeof(DB_SpatialCacheEntry)));
    if (c.spatial)
        c.init_flags |= DB_CACHE_SPATIAL_INIT;
}

int db_cache_spatial_scan_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* s, int32_t layer_id,
                                DB_SearchCursor** node) {
    *node = nullptr;
    DB_CursorCaches& c = conn->cache;
    if (c.cursors_used >= c.max_cursors)
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    if (!c.spatial || s->xml_flag)
        return -1;
    int32_t keys[3];
    keysOf(s, keys);
    for (int i = c.spatial_entries_used - 1; i >= 0; --i) {
        DB_SpatialCacheEntry& e = c.spatial[i];
        // Each node is matched on its own keys: the entry's first node may
        // be a versioned search's.
        if (e.layer_id != layer_id || !e.head)
            continue;
        for (DB_SearchCursor* n = e.head; n; n = n->next) {
            if (!n->prepared || n->sql || n->query_type != s->query_plan ||
                std::memcmp(n->keys, keys, sizeof keys) != 0)
                continue;
            if (s->query_plan != kPlanJSF && s->query_plan != kPlanPoints && !sameQuery(s, n))
                continue;
            if (stale(s, n)) {
                db_cache_spatial_drop_cursor(conn, n);
                return -1;
            }
            if (n->in_use) {
                s->cache_flags |= DB_STREAM_OWN_STATEMENT;
                return -1;
            }
            ++e.hits;
            ++n->hits;
            ++c.spatial_hits;
            s->cache_flags = 0;
            *node = n;
            return 0;
        }
    }
    return -1;
}

int db_cache_spatial_scan_by_text(_DB_ConnectionRecord* conn, _DB_StreamRecord* s, int32_t layer_id,
                                  const WCHAR* sql, DB_SearchCursor** node) {
    *node = nullptr;
    DB_CursorCaches& c = conn->cache;
    if (c.cursors_used >= c.max_cursors)
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    if (!c.spatial || s->xml_flag || !sql)
        return -1;
    int32_t keys[3];
    keysOf(s, keys);
    for (int i = c.spatial_entries_used - 1; i >= 0; --i) {
        DB_SpatialCacheEntry& e = c.spatial[i];
        if (e.layer_id != layer_id)
            continue;
        for (DB_SearchCursor* n = e.head; n; n = n->next) {
            if (!n->prepared || !n->sql || n->query_type != s->query_plan ||
                std::memcmp(n->keys, keys, sizeof keys) != 0 || ZES_wstrcmp(n->sql, sql) != 0)
                continue;
            if (n->in_use) {
                s->cache_flags |= DB_STREAM_OWN_STATEMENT;
                return -1;
            }
            ++e.hits;
            ++n->hits;
            ++c.spatial_hits;
            *node = n;
            return 0;
        }
    }
    return -1;
}

int db_cache_spatial_add_cursor(_DB_StreamRecord* s, DB_SearchCursor** cursor, int* cached) {
    _DB_ConnectionRecord* conn = s->conn;
    DB_CursorCaches& c = conn->cache;
    const int32_t layer_id = s->layer->layer_id;
    if (conn->spatial_cache_disabled || conn->max_spatial_cursors_per_layer == 0)
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    if (!c.spatial || c.cursors_used >= c.max_cursors - 1 ||
        (s->cache_flags & DB_STREAM_OWN_STATEMENT))
        return useOwn(s, cursor, cached);
    DB_SpatialCacheEntry* entry = nullptr;
    for (int i = 0; i < c.spatial_entries_used && !entry; ++i)
        if (c.spatial[i].layer_id == layer_id)
            entry = &c.spatial[i];
    if (entry && entry->nodes >= conn->max_spatial_cursors_per_layer) {
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
        return useOwn(s, cursor, cached);
    }
    if (!entry) {
        for (int i = 0; i < DB_CACHE_TABLE_ENTRIES && !entry; ++i)
            if (c.spatial[i].layer_id == 0)
                entry = &c.spatial[i];
        if (!entry) {
            s->cache_flags |= DB_STREAM_OWN_STATEMENT;
            return useOwn(s, cursor, cached);
        }
        entry->layer_id = layer_id;
        const int index = static_cast<int>(entry - c.spatial);
        if (index >= c.spatial_entries_used)
            c.spatial_entries_used = index + 1;
    }
    auto* n = static_cast<DB_SearchCursor*>(std::calloc(1, sizeof(DB_SearchCursor)));
    if (!n)
        return ZE_OUT_OF_SVMEM;
    db_sda_init(conn, &n->sda);
    keysOf(s, n->keys);
    n->verbose = ZES_verbose_requested();
    if (copyQuery(s, n) != 0) {
        db_search_cursor_free(n);
        std::free(n);
        return ZE_OUT_OF_SVMEM;
    }
    // Appended behind the entry's last node.
    DB_SearchCursor** at = &entry->head;
    while (*at)
        at = &(*at)->next;
    *at = n;
    ++entry->nodes;
    ++c.cursors_used;
    ++c.spatial_created;
    ++c.spatial_misses;
    if (conn->stmt_trace)
        ++conn->stmt_trace->cursors_created;
    *cursor = n;
    *cached = 1;
    return 0;
}

int db_cache_spatial_set_cursor_params(_DB_StreamRecord* s, DB_SearchCursor* node) {
    DB_SearchState* st = db_stream_search(s);
    if (!st)
        return ZE_OUT_OF_SVMEM;
    st->cursor = node;
    st->cached = 1;
    node->in_use = 1;
    st->query_type = node->query_type;
    st->storage = node->storage;
    st->grid_level = 0;
    int rc = S_set_grid_envps(s);
    if (rc != 0)
        return rc;
    // The ranges go to a verbose log only: asked once for all the levels,
    // of the log's own setting or, without a log, of the one the cursor
    // read when it was cached.
    const ZE_ERRLOG* log = s->conn->error_log;
    if (log != nullptr ? log->verbose == 0 : node->verbose == 0)
        return 0;
    for (int k = 0; k < node->levels; ++k)
        ZES_print_zelerr(s->conn->error_log, 1, "\t:%d %lld\t:%d %lld\t:%d %lld\t:%d %lld\n",
                         4 * k + 1, static_cast<long long>(st->ranges[k][0]), 4 * k + 2,
                         static_cast<long long>(st->ranges[k][2]), 4 * k + 3,
                         static_cast<long long>(st->ranges[k][1]), 4 * k + 4,
                         static_cast<long long>(st->ranges[k][3]));
    return 0;
}

void db_cache_spatial_free_all(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    if (!c.spatial)
        return;
    for (int i = 0; i < DB_CACHE_TABLE_ENTRIES; ++i) {
        DB_SpatialCacheEntry& e = c.spatial[i];
        if (e.layer_id != 0)
            ZES_print_zelerr(conn->error_log, 1,
                             "Spatial Cursor Index [%d] for Layer id %d\nNumber of Active "
                             "Cursors (%d)\n\n",
                             i, e.layer_id, e.nodes);
        for (DB_SearchCursor* n = e.head; n;) {
            DB_SearchCursor* next = n->next;
            db_search_cursor_free(n);
            std::free(n);
            --c.cursors_used;
            n = next;
        }
    }
    std::free(c.spatial);
    c.spatial = nullptr;
    c.spatial_entries_used = 0;
    c.init_flags &= ~DB_CACHE_SPATIAL_INIT;
}

void db_cache_spatial_free_layer(_DB_ConnectionRecord* conn, int32_t layer_id) {
    DB_CursorCaches& c = conn->cache;
    for (int i = 0; c.spatial && i < c.spatial_entries_used; ++i) {
        DB_SpatialCacheEntry& e = c.spatial[i];
        if (e.layer_id != layer_id)
            continue;
        for (DB_SearchCursor** at = &e.head; *at;) {
            DB_SearchCursor* n = *at;
            if (n->in_use) {
                at = &n->next;
                continue;
            }
            *at = n->next;
            db_search_cursor_free(n);
            std::free(n);
            --e.nodes;
            --c.cursors_used;
        }
        if (!e.head)
            e.layer_id = 0;
    }
}

void db_cache_spatial_drop_cursor(_DB_ConnectionRecord* conn, DB_SearchCursor* cursor) {
    DB_CursorCaches& c = conn->cache;
    for (int i = 0; cursor && c.spatial && i < c.spatial_entries_used; ++i) {
        DB_SpatialCacheEntry& e = c.spatial[i];
        for (DB_SearchCursor** at = &e.head; *at; at = &(*at)->next) {
            if (*at != cursor)
                continue;
            *at = cursor->next;
            db_search_cursor_free(cursor);
            std::free(cursor);
            --e.nodes;
            --c.cursors_used;
            if (!e.head)
                e.layer_id = 0;
            return;
        }
    }
}
