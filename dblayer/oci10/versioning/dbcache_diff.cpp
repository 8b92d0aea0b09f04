// The connection's difference cursor cache (dbvquery.h): prepared versioned
// reads of difference and edit kinds, kept by registration id and reused by
// later reads of the same statement.
//
// 200 entries, one per registration, each a list of cursors; within the
// connection's cursor budget (there is no maximum per table). Nodes are not
// evicted one by one: once the budget or the table is full a read runs on
// the stream's own default difference cursor. A cursor another stream runs
// is not shared. The statement a node was prepared with is kept and must be
// the new read's exactly: the lineage texts a selection carries may hold
// its states as literals, which the selection's words alone do not tell.

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dboci.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// The words a node keeps of the stream's selection and layer.
struct Keys {
    int32_t select_type, source_is_base, diff_is_base, log_same_table, layer_id;
};

Keys keysOf(const _DB_StreamRecord* s) {
    const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
    Keys k{};
    if (sel != nullptr) {
        k.select_type = sel->select_type;
        k.source_is_base = sel->source_state_id == 0 ? 1 : 0;
        k.diff_is_base = sel->diff_state_id == 0 ? 1 : 0;
        k.log_same_table = sel->log_file != nullptr && sel->table_count > 0 &&
                                   sel->log_file->registration_id == sel->tables[0].registration_id
                               ? 1
                               : 0;
    }
    k.layer_id = s->layer != nullptr ? static_cast<int32_t>(s->layer->layer_id) : 0;
    return k;
}

bool sameKeys(const DB_DiffCursor* n, const Keys& k) {
    return n->select_type == k.select_type && n->source_is_base == k.source_is_base &&
           n->diff_is_base == k.diff_is_base && n->log_same_table == k.log_same_table &&
           n->layer_id == k.layer_id;
}

WCHAR* copyText(const WCHAR* text) {
    const size_t n = ZES_wstrlen(text);
    auto* out = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, text, (n + 1) * sizeof(WCHAR));
    return out;
}

void take(_DB_StreamRecord* s, DB_DiffCursor* node, DB_SDA_DEF* sda) {
    s->diff_cursor = sda;
    s->diff_node = node;
    if (node != nullptr)
        node->in_use = 1;
}

// The stream's close lets its cursor go.
void closeDiffCursor(_DB_StreamRecord* s, int, int) {
    db_cache_diff_release(s);
}

// The statement on the stream's own default difference cursor.
int useDefault(_DB_StreamRecord* s, const WCHAR* sql, DB_SDA_DEF** sda) {
    DB_SDA_DEF* own = &s->diff_sda[0];
    db_sda_free(own);
    db_sda_init(s->conn, own);
    s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    ++s->conn->cache.spatial_misses;
    ++s->conn->cache.diff_misses;
    const int rc = db_stream_prepare_stmt(s, own, sql);
    if (rc != 0)
        return rc;
    take(s, nullptr, own);
    *sda = own;
    return db_stream_add_close_hook(s, &closeDiffCursor);
}

} // namespace

int db_cache_diff_initialize(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    if (c.diff != nullptr)
        return 0;
    c.diff = static_cast<DB_DiffCacheEntry*>(
        std::calloc(DB_CACHE_TABLE_ENTRIES, sizeof(DB_DiffCacheEntry)));
    if (c.diff == nullptr)
        return ZE_OUT_OF_SVMEM;
    c.init_flags |= DB_CACHE_DIFFERENCE_INIT;
    return 0;
}

int db_cache_diff_scan_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* s,
                             int32_t registration_id, const WCHAR* sql, DB_DiffCursor** node) {
    *node = nullptr;
    DB_CursorCaches& c = conn->cache;
    if (c.cursors_used >= c.max_cursors)
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    if (c.diff == nullptr || registration_id == 0 || sql == nullptr || s->xml_flag)
        return -1;
    const Keys k = keysOf(s);
    for (int i = c.diff_entries_used - 1; i >= 0; --i) {
        DB_DiffCacheEntry& e = c.diff[i];
        if (e.registration_id != registration_id)
            continue;
        for (DB_DiffCursor* n = e.head; n != nullptr; n = n->next) {
            if (n->in_use || n->sql == nullptr || !sameKeys(n, k) || ZES_wstrcmp(n->sql, sql) != 0)
                continue;
            ++e.hits;
            ++n->hits;
            ++c.diff_hits;
            s->cache_flags = 0;
            *node = n;
            return 0;
        }
        return -1;
    }
    return -1;
}

void db_cache_diff_use(_DB_StreamRecord* s, DB_DiffCursor* node) {
    take(s, node, &node->sda);
    db_stream_add_close_hook(s, &closeDiffCursor);
}

int db_cache_diff_add_cursor(_DB_StreamRecord* s, int32_t registration_id, const WCHAR* sql,
                             DB_SDA_DEF** sda) {
    _DB_ConnectionRecord* conn = s->conn;
    DB_CursorCaches& c = conn->cache;
    *sda = nullptr;
    if (c.diff == nullptr || registration_id == 0 || c.cursors_used >= c.max_cursors - 1 ||
        (s->cache_flags & DB_STREAM_OWN_STATEMENT))
        return useDefault(s, sql, sda);
    DB_DiffCacheEntry* entry = nullptr;
    for (int i = 0; i < c.diff_entries_used && entry == nullptr; ++i)
        if (c.diff[i].registration_id == registration_id)
            entry = &c.diff[i];
    if (entry == nullptr) {
        for (int i = 0; i < DB_CACHE_TABLE_ENTRIES && entry == nullptr; ++i)
            if (c.diff[i].registration_id == 0)
                entry = &c.diff[i];
        if (entry == nullptr)
            return useDefault(s, sql, sda);
        entry->registration_id = registration_id;
        const int index = static_cast<int>(entry - c.diff);
        if (index >= c.diff_entries_used)
            c.diff_entries_used = index + 1;
    }
    auto* n = static_cast<DB_DiffCursor*>(std::calloc(1, sizeof(DB_DiffCursor)));
    if (n == nullptr)
        return ZE_OUT_OF_SVMEM;
    db_sda_init(conn, &n->sda);
    const Keys k = keysOf(s);
    n->select_type = k.select_type;
    n->source_is_base = k.source_is_base;
    n->diff_is_base = k.diff_is_base;
    n->log_same_table = k.log_same_table;
    n->layer_id = k.layer_id;
    // Appended behind the entry's last node; a node whose prepare fails
    // stays without a text (never found) until the connection's end.
    DB_DiffCursor** at = &entry->head;
    while (*at != nullptr)
        at = &(*at)->next;
    *at = n;
    ++entry->nodes;
    ++c.cursors_used;
    ++c.diff_created;
    ++c.diff_misses;
    if (conn->stmt_trace != nullptr)
        ++conn->stmt_trace->cursors_created;
    int rc = db_stream_prepare_stmt(s, &n->sda, sql);
    if (rc != 0)
        return rc;
    n->sql = copyText(sql);
    if (n->sql == nullptr)
        return ZE_OUT_OF_SVMEM;
    take(s, n, &n->sda);
    *sda = &n->sda;
    return db_stream_add_close_hook(s, &closeDiffCursor);
}

void db_cache_diff_release(_DB_StreamRecord* s) {
    if (s == nullptr)
        return;
    if (s->diff_node != nullptr)
        s->diff_node->in_use = 0;
    s->diff_node = nullptr;
    s->diff_cursor = nullptr;
    s->state_binds_done = 0;
}

void db_cache_diff_free(DB_DiffCursor* node, ZE_ERRLOG*) {
    if (node == nullptr)
        return;
    if (std::memcmp(node->sda.tag, "SdA", 4) == 0)
        db_sda_free(&node->sda);
    std::free(node->sql);
    node->sql = nullptr;
    node->in_use = 0;
}

void db_cache_diff_free_all(_DB_ConnectionRecord* conn) {
    DB_CursorCaches& c = conn->cache;
    if (c.diff == nullptr)
        return;
    for (int i = 0; i < DB_CACHE_TABLE_ENTRIES; ++i) {
        DB_DiffCacheEntry& e = c.diff[i];
        if (e.registration_id != 0)
            ZES_print_zelerr(conn->error_log, 1,
                             "Difference Cursor Index [%d] for Table id %d\nNumber of Active "
                             "Cursors (%d)\n\n",
                             i, e.registration_id, e.nodes);
        for (DB_DiffCursor* n = e.head; n != nullptr;) {
            DB_DiffCursor* next = n->next;
            db_cache_diff_free(n, conn->error_log);
            std::free(n);
            --c.cursors_used;
            n = next;
        }
    }
    std::free(c.diff);
    c.diff = nullptr;
    c.diff_entries_used = 0;
    c.init_flags &= ~DB_CACHE_DIFFERENCE_INIT;
}
