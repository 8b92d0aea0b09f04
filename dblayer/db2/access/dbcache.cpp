/*
 * Keeps prepared DB2 statements of a connection for reuse and counts them against a budget taken
 * from the driver's limit. A stream first looks for an idle cursor with db_cache_query_scan and
 * takes it over with db_cache_use_cached_query; otherwise db_cache_add_query_to_cache files its
 * own statement under its layer. Cursors hang in lists from a fixed array of slots, one layer to a
 * slot. Fixed internal statements live in a separate array indexed by DB_ConnCursorId, and the
 * insert cursors of versioned edits in a list by registration id. Query and connection cursors
 * share the counter cursors_used, while edit cursors stay outside it.
 */
#include "dbcache.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbstate_select.h"
#include "zel_schema.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// The report line of each connection cursor, in DB_ConnCursorId order.
const char* const kConnCursorLines[DB_CONN_CURSORS] = {
    "Cached Logfile Delete Hits: %d\n",
    "Cached ZEL_LOGFILE_DATA Insert Hits: %d\n",
    "Cached Logfile Insert Hits: %d\n",
    "Cached Logfile Query Hits: %d\n",
    "Cached ZEL_LOGFILE_DATA Count Hits: %d\n",
    "Cached SYSCAT.TABAUTH Count Hits: %d\n",
    "Cached SYSCAT.TABAUTH Query Hits: %d\n",
    "Cached SYSCAT.TABAUTH Grantee Query Hits: %d\n",
    "Cached Count Session Logfile Query Hits: %d\n",
    "Cached Update Logfile Name Query Hits: %d\n",
    "Cached Select Log_Lid_Gen Sequence Query Hits: %d\n",
    "Cached Session LOGFILE_DATA Insert Hits: %d\n",
    "Cached Select DBMS time Hits: %d\n",
    "Cached Select Sequence Increment Hits: %d\n",
    "Cached Get Registration Scan Hits: %d\n",
    "Cached ZEL.TABLE_REGISTRY (id) Query Hits: %d\n",
    "Cached ZEL.TABLE_REGISTRY (owner:table) Query Hits: %d\n",
    "Cached ZEL.COLUMN_REGISTRY (owner:table) Query Hits: %d\n",
    "Cached ZEL.VERSIONS (owner:table) Query Hits: %d\n",
    "Cached ZEL.VERSIONS (Id) Query Hits: %d\n",
    "Cached ZEL.VLB_tables_last_modified (Name) Query Hits: %d\n",
    "Cached ZEL.VLB_tables_last_modified (List) Query Hits: %d\n",
    "Cached Add_table_lock Query Hits: %d\n",
    "Cached Delete_table_lock Query Hits: %d\n",
    "Cached New_edit_state Query Hits: %d\n",
    "Cached Trim_state Query Hits: %d\n",
    "Cached Change_version_state Query Hits: %d\n",
    "Cached Add_state_lock Query Hits: %d\n",
    "Cached Delete_state_lock Query Hits: %d\n",
    "Cached Add_object_lock Query Hits: %d\n",
    "Cached Del_object_lock Query Hits: %d\n",
    "Cached open_state Query Hits: %d\n",
    "Cached close_state Query Hits: %d\n",
    "Cached zel.version_util.touch_lineage Query Hits: %d\n",
    "Cached Autonomous Trans Check_TLM Hits: %d\n",
    "Cached Delete_state_list Query Hits: %d\n",
    "Cached del_mvmod_base Query Hits: %d\n",
};

// Compares without regard to case; two nulls are equal, but null and an empty string are not.
bool dbcSameText(const WCHAR* a, const WCHAR* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return ZES_wstrlen(a) == ZES_wstrlen(b) && ZES_wstrcasecmp(a, b) == 0;
}

// Returns a malloc copy that the caller frees. Null comes back both for null input and when memory
// runs out, so callers test the input first.
WCHAR* dbcDup(const WCHAR* s) {
    if (s == nullptr)
        return nullptr;
    const size_t n = ZES_wstrlen(s) + 1;
    auto* d = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
    if (d != nullptr)
        std::memcpy(d, s, n * sizeof(WCHAR));
    return d;
}

// The construct a stream's query stands for: its query information's when
// it has one, else its own copy.
struct DbcConstruct {
    bool present;
    int32_t num_tables;
    WCHAR* const* tables;
    const WCHAR* where;
};

// The result borrows the stream's pointers: it owns nothing and is valid only while the stream and
// its query information stay unchanged.
DbcConstruct dbcStreamConstruct(const _DB_StreamRecord* s) {
    if (s->queryinfo != nullptr && s->queryinfo->construct != nullptr) {
        const ZE_SQL_CONSTRUCTW* c = s->queryinfo->construct;
        return {true, c->num_tables, c->tables, c->where};
    }
    return {s->tables != nullptr, s->num_tables, s->tables, s->where};
}

bool dbcHasWhere(const WCHAR* where) {
    return where != nullptr && *where != 0;
}

const DB_StateSelect* dbcSelection(const _DB_StreamRecord* s) {
    return static_cast<const DB_StateSelect*>(s->state_select);
}

// A select_type of 0 counts as unversioned, the same as having no state selection at all.
bool dbcVersionedStream(const _DB_StreamRecord* s) {
    const DB_StateSelect* sel = dbcSelection(s);
    return sel != nullptr && sel->select_type != 0;
}

// Works on a half-filled construct too, since entries not yet copied are null and free accepts
// null. The fields are reset, so calling it twice does no harm.
void dbcFreeConstruct(DB_CachedQuery* q) {
    if (q->tables != nullptr)
        for (int32_t i = 0; i < q->num_tables; ++i)
            std::free(q->tables[i]);
    std::free(q->tables);
    q->tables = nullptr;
    q->num_tables = 0;
    std::free(q->where);
    q->where = nullptr;
}

int dbcCopyConstruct(DB_CachedQuery* q, const DbcConstruct& c) {
    dbcFreeConstruct(q);
    if (!c.present)
        return 0;
    if (c.num_tables > 0) {
        q->tables = static_cast<WCHAR**>(std::calloc(size_t(c.num_tables), sizeof(WCHAR*)));
        if (q->tables == nullptr)
            return ZE_OUT_OF_SVMEM;
        // Set before the names are copied, so that after a failure halfway dbcFreeConstruct still
        // walks the whole array and releases the names already made.
        q->num_tables = c.num_tables;
        for (int32_t i = 0; i < c.num_tables; ++i)
            if (c.tables[i] != nullptr && (q->tables[i] = dbcDup(c.tables[i])) == nullptr)
                return ZE_OUT_OF_SVMEM;
    }
    if (c.where != nullptr && (q->where = dbcDup(c.where)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    return 0;
}

// Empties the target first, so the two sets must not be the same object. A source without lists
// leaves the target empty and counts as success.
int dbcCopyParamSet(const DB_StateSelectParamSet* from, DB_StateSelectParamSet* to) {
    db_free_state_select_params(to);
    if (from == nullptr || from->count == 0 || from->lists == nullptr)
        return 0;
    const size_t bytes = sizeof(DB_StateSelectParams) * size_t(from->count);
    to->lists = static_cast<DB_StateSelectParams*>(std::malloc(bytes));
    if (to->lists == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(to->lists, from->lists, bytes);
    to->count = from->count;
    return 0;
}

// Matches the stream's state_params_free callback; it releases the contents and then the set
// itself, which S_cache_restore_state_select_binds allocates.
void dbcFreeStreamParams(void* set) {
    db_free_state_select_params(static_cast<DB_StateSelectParamSet*>(set));
    std::free(set);
}

void dbcFreeConnCursor(DB_ConnCursor* c, DB_ConnCursorId id) {
    db_cli_free(&c->def);
    // For these two cursors the value block begins with a pointer to a further heap block, which
    // has to be freed before the block that holds it.
    if (c->value != nullptr && (id == DB_CC_DELETE_STATE_LIST || id == DB_CC_DEL_MVMOD_BASE))
        std::free(*static_cast<void**>(c->value));
    std::free(c->value);
    c->value = nullptr;
    c->in_use = 0;
    c->hits = 0;
}

} // namespace

// ---- The cache's life ---------------------------------------------------------------------

int32_t db_cache_budget(int32_t driver_limit) {
    // A driver reports 0 when it has no fixed limit or does not know it; the default then stands
    // in.
    if (driver_limit <= 0)
        driver_limit = DB_CACHE_DRIVER_DEFAULT;
    // A fifth is left for statements outside the cache, and the fraction is cut off: 100 gives 80,
    // 7 gives 5. A limit of 1 gives 0, which turns query caching off because cursors_used is never
    // below it.
    return static_cast<int32_t>(static_cast<double>(driver_limit) * 0.8);
}

int db_cache_init(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    conn->max_cursors = 0;
    conn->cursors_used = 0;
    conn->cache_slot_count = 0;
    conn->cache_flags = 0;
    conn->spatial_cache_hits = 0;
    conn->spatial_cache_misses = 0;
    conn->cache_slots = nullptr;
    SQLINTEGER limit = 0;
    const SQLRETURN rc =
        SQLGetInfoW(conn->main_hdbc, SQL_MAX_CONCURRENT_ACTIVITIES, &limit, sizeof limit, nullptr);
    // The connection stays usable after this failure: max_cursors remains 0 and the slots are not
    // set up, so streams run uncached. The connection cursors are still initialised, because other
    // calls read their in_use marks.
    if (!SQL_SUCCEEDED(rc)) {
        ZES_print_zelerr(conn->error_log, 0,
                         "db_cache_init - Error obtaining max open cursors parameter (%d).\n",
                         static_cast<int>(rc));
        dberr(conn, odbc_error(conn, nullptr, rc));
        S_init_connection_cursors(conn);
        return DB_CLI_ERR_DBMS;
    }
    conn->max_cursors = db_cache_budget(limit);
    const int init = db_cache_query_initialize(conn);
    S_init_connection_cursors(conn);
    return init;
}

int db_cache_query_initialize(_DB_ConnectionRecord* conn) {
    // The flag makes a repeated call harmless; without it the existing slots would be lost.
    if (conn->cache_flags & DB_CACHE_SET_UP)
        return 0;
    auto* slots = static_cast<DB_CacheSlot*>(std::calloc(DB_CACHE_SLOTS, sizeof(DB_CacheSlot)));
    if (slots == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Each slot gets its first cursor in advance, blank. Claiming a slot for a layer later
    // therefore needs no allocation for the cursor itself.
    for (int i = 0; i < DB_CACHE_SLOTS; ++i) {
        slots[i].first = static_cast<DB_CachedQuery*>(std::calloc(1, sizeof(DB_CachedQuery)));
        if (slots[i].first == nullptr) {
            // The flag is set only at the end, so a failure here must release everything made so
            // far.
            for (int j = 0; j < i; ++j)
                std::free(slots[j].first);
            std::free(slots);
            return ZE_OUT_OF_SVMEM;
        }
    }
    conn->cache_slots = slots;
    conn->cache_slot_count = DB_CACHE_SLOTS;
    conn->cache_flags |= DB_CACHE_SET_UP;
    return 0;
}

// Releases what the cursor holds and blanks it, but neither frees the cursor itself nor touches
// its next link; db_cache_free does both. A column count of 0 marks a cursor that never received a
// stream's handles.
void db_cache_query_free(DB_CachedQuery* q, ZE_ERRLOG* log) {
    if (q == nullptr)
        return;
    if (q->num_columns != 0) {
        // The copies no longer name a stream: release them in full.
        q->attr.cached = 0;
        q->attr.cache_in_use = nullptr;
        // The feature handle is released first because the call still needs the attribute handle.
        db_free_feat_handle(&q->feat, &q->attr, 0, 0, 0);
        db_free_attr_handle(&q->attr, 1, 0);
        q->columns = nullptr; // released with the descriptor
        q->num_columns = 0;
    }
    ZES_print_zelerr(log, 1, "Cursor Hits: %d\n", q->hits);
    q->hits = 0;
    q->in_use = 0;
    q->versioned = 0;
    q->spatial = 0;
    db_free_state_select_params(&q->state_params);
    std::free(q->param_types);
    q->param_types = nullptr;
    q->param_count = 0;
    dbcFreeConstruct(q);
}

void db_cache_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    ZE_ERRLOG* log = conn->error_log;
    ZES_print_zelerr(log, 1, "Maximum Number of Cursors         %d\n", conn->max_cursors);
    ZES_print_zelerr(log, 1, "Number of Cursors Used            %d\n", conn->cursors_used);
    ZES_print_zelerr(log, 1, "Spatial Cursor Cache Hits....... %d\n", conn->spatial_cache_hits);
    ZES_print_zelerr(log, 1, "Spatial Cursor Cache Misses..... %d\n", conn->spatial_cache_misses);
    if ((conn->cache_flags & DB_CACHE_SET_UP) && conn->cache_slots != nullptr) {
        for (int i = 0; i < conn->cache_slot_count; ++i) {
            DB_CacheSlot& slot = conn->cache_slots[i];
            // Layer id 0 marks a slot that no layer has claimed. Its one cursor is still blank, so
            // freeing the block is enough.
            if (slot.layer_id != 0) {
                ZES_print_zelerr(log, 1, "Spatial Cursor Index [%d] for Layer_id %d\n", i,
                                 slot.layer_id);
                ZES_print_zelerr(log, 1, "  Number of Active Cursors (%d)\n\n", slot.cursor_count);
                for (DB_CachedQuery* q = slot.first; q != nullptr;) {
                    // Read before the cursor is freed.
                    DB_CachedQuery* next = q->next;
                    db_cache_query_free(q, log);
                    std::free(q);
                    q = next;
                }
            } else {
                std::free(slot.first);
            }
            slot.first = nullptr;
        }
        std::free(conn->cache_slots);
    }
    conn->cache_slots = nullptr;
    conn->cache_slot_count = 0;
    // With the flag cleared, scans and additions turn away instead of using the freed slots, and
    // the cache can be set up again.
    conn->cache_flags &= ~DB_CACHE_SET_UP;
    ZES_print_zelerr(log, 1, "Connection Cursors...\n");
    S_free_connection_cursors(conn);
}

void db_cache_edit_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->edit_cursors == nullptr)
        return;
    ZE_ERRLOG* log = conn->error_log;
    ZES_print_zelerr(log, 1, "Cached Versioned Delta and Spatial Tables Cursor Hits.\n\n");
    for (DB_EditCursors* e = conn->edit_cursors; e != nullptr;) {
        // The longest possible line fits: with eleven characters for each number the three parts
        // take 24, 29 and 37, together 90. Registration 12 with 3 rows added begins "Table Reg
        // [12]    A12: 3 ".
        char line[160];
        int n = std::snprintf(line, sizeof line, "Table Reg [%d] ", e->registration_id);
        // A statement is released only if its used mark is set, so whoever uses one of the two
        // must set the mark.
        if (e->adds_used) {
            n += std::snprintf(line + n, sizeof line - size_t(n), "   A%d: %d ", e->registration_id,
                               e->adds_inserts);
            db_cli_free(&e->adds);
        }
        if (e->deletes_used) {
            std::snprintf(line + n, sizeof line - size_t(n), "   D%d: %d Inserts\n",
                          e->registration_id, e->deletes_inserts);
            db_cli_free(&e->deletes);
        }
        ZES_print_zelerr(log, 1, "%s\n", line);
        DB_EditCursors* next = e->next;
        std::free(e);
        e = next;
    }
    conn->edit_cursors = nullptr;
}

// Finds the entry of a registration or appends a new one, with both statements initialised but not
// prepared. Null means that memory ran out.
DB_EditCursors* db_cache_edit_get_by_id(_DB_ConnectionRecord* conn, int32_t registration_id) {
    // tail points at the link rather than the entry, so when the search fails it already addresses
    // the place where the new entry is hung, even in an empty list.
    DB_EditCursors** tail = &conn->edit_cursors;
    for (; *tail != nullptr; tail = &(*tail)->next)
        if ((*tail)->registration_id == registration_id)
            return *tail;
    auto* e = static_cast<DB_EditCursors*>(std::calloc(1, sizeof(DB_EditCursors)));
    if (e == nullptr)
        return nullptr;
    e->registration_id = registration_id;
    db_cli_init(conn, &e->adds);
    db_cli_init(conn, &e->deletes);
    *tail = e;
    return e;
}

// ---- The query cache ------------------------------------------------------------------------

int S_check_for_compatible_query(_DB_StreamRecord* s, const DB_CachedQuery* q) {
    const DB_AttrHandle& a = s->attr;
    if (a.num_columns != q->num_columns || a.columns == nullptr || q->columns == nullptr)
        return -1;
    const DbcConstruct mine = dbcStreamConstruct(s);
    if (!mine.present || mine.tables == nullptr || q->tables == nullptr)
        return -1;
    // Queries over more than one table never match.
    if (mine.num_tables != q->num_tables || mine.num_tables > 1)
        return -1;
    for (int32_t i = 0; i < mine.num_tables; ++i)
        if (mine.tables[i] == nullptr || !dbcSameText(mine.tables[i], q->tables[i]))
            return -1;
    const auto* cols = static_cast<const ZE_COLUMN_DEFW*>(a.columns);
    for (int32_t i = 0; i < a.num_columns; ++i)
        if (!dbcSameText(cols[i].column_name, q->columns[i].column_name))
            return -1;
    // A where text that is null differs here from one that is empty.
    const bool where_mine = mine.where != nullptr, where_cached = q->where != nullptr;
    if (where_mine != where_cached || (where_mine && !dbcSameText(mine.where, q->where)))
        return -1;
    // A cursor prepared for versioned reading serves only versioned streams, and the other way
    // round.
    if (q->versioned ? !dbcVersionedStream(s) : dbcVersionedStream(s))
        return -1;
    if ((s->search_set ? 1 : 0) != q->spatial)
        return -1;
    if (s->param_count != q->param_count)
        return -1;
    for (int16_t i = 0; i < s->param_count; ++i)
        if (s->params == nullptr || q->param_types == nullptr ||
            s->params[i].type != q->param_types[i])
            return -1;
    if (s->xml.record != nullptr)
        return -1;
    return 0;
}

// A cursor serves one stream at a time. The stream's attribute handle points at this mark through
// cache_in_use.
int S_check_for_active_cursor(_DB_StreamRecord*, const DB_CachedQuery* q) {
    return q->in_use ? -1 : 0;
}

// Returns 0 and the cursor on a hit, -1 otherwise. It only chooses and counts; the cursor is not
// claimed until db_cache_use_cached_query.
int db_cache_query_scan(_DB_StreamRecord* s, DB_CachedQuery** found) {
    if (found != nullptr)
        *found = nullptr;
    if (s == nullptr || s->conn == nullptr || s->layer == nullptr || found == nullptr)
        return -1;
    _DB_ConnectionRecord* conn = s->conn;
    // A full budget forbids adding this stream's query, but the search goes on, since reusing an
    // existing cursor costs no further one.
    if (conn->cursors_used >= conn->max_cursors)
        s->no_cache = 1;
    if (!(conn->cache_flags & DB_CACHE_SET_UP) || conn->cache_slots == nullptr)
        return -1;
    int last = -1;
    // Finds the highest claimed slot, so that the search below starts there and skips the
    // unclaimed tail.
    for (int i = 0; i < conn->cache_slot_count; ++i)
        if (conn->cache_slots[i].layer_id != 0)
            last = i;
    for (int i = last; i >= 0; --i) {
        DB_CacheSlot& slot = conn->cache_slots[i];
        if (slot.layer_id != s->layer->layer_id)
            continue;
        for (DB_CachedQuery* q = slot.first; q != nullptr; q = q->next) {
            if (S_check_for_compatible_query(s, q) != 0)
                continue;
            // The matching statement is busy with another stream. The new stream runs its own and
            // is barred from the cache, which keeps a second copy of the same query out of it.
            if (S_check_for_active_cursor(s, q) != 0) {
                s->no_cache = 1;
                return -1;
            }
            ++slot.hits;
            ++conn->spatial_cache_hits;
            ++q->hits;
            *found = q;
            return 0;
        }
        // A layer has just one slot, because additions look for an existing one before claiming
        // another; no further slot needs a look.
        return -1;
    }
    return -1;
}

// The limit is tested before the cached mark, so with a full budget the answer is 0 even for a
// stream that already runs a cached cursor.
int db_cache_query_is_cacheable(_DB_StreamRecord* s) {
    if (s == nullptr || s->conn == nullptr)
        return 0;
    if (s->conn->cursors_used >= s->conn->max_cursors || s->no_cache)
        return 0;
    if (s->attr.cached)
        return 1;
    // Only searches with a spatial filter and at least one column qualify, on a single table and
    // without a where text; an empty text counts as none.
    if (s->layer == nullptr || !s->search_set || s->attr.num_columns < 1)
        return 0;
    if (dbcHasWhere(s->where) || s->num_tables > 1)
        return 0;
    // An XML column handle is taken to carry XML columns.
    if (s->xml.record != nullptr)
        return 0;
    return 1;
}

// Appends a blank cursor to a slot that a layer already holds, and counts it for both the slot and
// the connection.
DB_CachedQuery* db_cache_query_create(_DB_ConnectionRecord* conn, DB_CacheSlot* slot) {
    auto* q = static_cast<DB_CachedQuery*>(std::calloc(1, sizeof(DB_CachedQuery)));
    if (q == nullptr)
        return nullptr;
    DB_CachedQuery** tail = &slot->first;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = q;
    ++slot->cursor_count;
    ++conn->cursors_used;
    return q;
}

int S_cache_save_state_select_binds(_DB_StreamRecord* s, DB_CachedQuery* q) {
    return dbcCopyParamSet(static_cast<const DB_StateSelectParamSet*>(s->state_select_params),
                           &q->state_params);
}

// Gives the stream its own copy of the cursor's state parameters, so that the stream can free them
// without harming the cached set.
int S_cache_restore_state_select_binds(_DB_StreamRecord* s, DB_CachedQuery* q) {
    if (s->state_select_params != nullptr && s->state_params_free != nullptr)
        s->state_params_free(s->state_select_params);
    // Both are cleared together before anything can fail; a stale pointer would otherwise be freed
    // a second time.
    s->state_select_params = nullptr;
    s->state_params_free = nullptr;
    if (q->state_params.count == 0)
        return 0;
    auto* copy =
        static_cast<DB_StateSelectParamSet*>(std::calloc(1, sizeof(DB_StateSelectParamSet)));
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int rc = dbcCopyParamSet(&q->state_params, copy);
    if (rc != 0) {
        std::free(copy);
        return rc;
    }
    s->state_select_params = copy;
    s->state_params_free = dbcFreeStreamParams;
    return 0;
}

// Returning 0 does not mean that the query was cached: a stream that is barred, an absent cache or
// a lack of slots also gives 0. attr.cached tells the difference.
int db_cache_add_query_to_cache(_DB_StreamRecord* s) {
    if (s == nullptr || s->conn == nullptr || s->layer == nullptr)
        return 0;
    if (s->no_cache || s->attr.cached)
        return 0;
    _DB_ConnectionRecord* conn = s->conn;
    if (!(conn->cache_flags & DB_CACHE_SET_UP) || conn->cache_slots == nullptr) {
        s->no_cache = 1;
        return 0;
    }
    const int32_t layer_id = s->layer->layer_id;
    DB_CachedQuery* q = nullptr;
    // First choice is the slot the layer already has, where the query joins the list as a further
    // cursor.
    for (int i = 0; i < conn->cache_slot_count && q == nullptr; ++i) {
        DB_CacheSlot& slot = conn->cache_slots[i];
        if (slot.layer_id != layer_id)
            continue;
        q = db_cache_query_create(conn, &slot);
        if (q == nullptr)
            return ZE_OUT_OF_SVMEM;
        ++conn->spatial_cache_misses;
    }
    // Otherwise the first unclaimed slot is taken, with the blank cursor it was given at setup.
    // Only here is the slot's layer_id set.
    for (int i = 0; i < conn->cache_slot_count && q == nullptr; ++i) {
        DB_CacheSlot& slot = conn->cache_slots[i];
        if (slot.layer_id != 0)
            continue;
        slot.layer_id = layer_id;
        q = slot.first;
        ++slot.cursor_count;
        ++conn->cursors_used;
        ++conn->spatial_cache_misses;
    }
    // All slots belong to other layers. Nothing is evicted; the stream simply stays uncached.
    if (q == nullptr) {
        s->no_cache = 1;
        return 0;
    }
    // Without room for the columns the cursor stays empty and the stream
    // keeps what it has.
    const size_t bytes = sizeof(ZE_COLUMN_DEFW) * size_t(s->attr.num_columns);
    q->columns = static_cast<ZE_COLUMN_DEFW*>(std::malloc(bytes));
    // The blank cursor stays in the list, but without columns it never passes the compatibility
    // check.
    if (q->columns == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The stream runs the cursor from now on; the copies name the cursor.
    s->attr.cached = 1;
    s->attr.cache_in_use = &q->in_use;
    s->cached_cursor = q;
    q->in_use = 1;
    q->feat = s->feat;
    q->attr = s->attr;
    q->num_columns = s->attr.num_columns;
    if (s->attr.columns != nullptr)
        std::memcpy(q->columns, s->attr.columns, bytes);
    else
        std::memset(q->columns, 0, bytes);
    // The stream's own array is replaced by the cursor's: both point at it.
    std::free(s->attr.columns);
    // The copied handle still held the address of the array just freed, so both handles must be
    // pointed at the cursor's array.
    s->attr.columns = q->columns;
    q->attr.columns = q->columns;
    if (s->param_count > 0 && s->params != nullptr) {
        q->param_types =
            static_cast<int16_t*>(std::malloc(sizeof(int16_t) * size_t(s->param_count)));
        // The cursor has no tables yet at this point, and the compatibility check refuses a cursor
        // without tables, so it is not offered to other streams.
        if (q->param_types == nullptr)
            return ZE_OUT_OF_SVMEM;
        for (int16_t i = 0; i < s->param_count; ++i)
            q->param_types[i] = s->params[i].type;
        q->param_count = s->param_count;
    }
    if (dbcCopyConstruct(q, dbcStreamConstruct(s)) != 0)
        return ZE_OUT_OF_SVMEM;
    const DB_StateSelect* sel = dbcSelection(s);
    q->versioned = sel != nullptr && sel->select_type != 0 && sel->table_count > 0 ? 1 : 0;
    q->spatial = s->search_set ? 1 : 0;
    // The pending id is remembered with the statement, so that db_cache_use_cached_query can put
    // it back on the connection.
    if (conn->pending_id_flag) {
        q->pending_id_flag = 1;
        q->pending_id_value = conn->pending_id_value;
    }
    return S_cache_save_state_select_binds(s, q);
}

// Hands the statement found by the scan to the stream. The scan has checked that the cursor fits
// and is idle; nothing here checks it again.
int db_cache_use_cached_query(_DB_StreamRecord* s, DB_CachedQuery* q) {
    if (s == nullptr || q == nullptr)
        return ZE_INVALID_POINTER;
    // The stream runs this cursor already, and releasing its handles below would take them from
    // the cursor as well.
    if (s->attr.cached && s->cached_cursor == q)
        return 0;
    // The stream's own handles have to go before the cursor's are copied over them, the feature
    // handle first because its release reads the attribute handle.
    db_free_feat_handle(&s->feat, &s->attr, s->search_set, s->feature_state, 1);
    db_free_attr_handle(&s->attr, 1, 1);
    q->in_use = 1;
    s->attr = q->attr;
    // Set again on the stream after the copy, so that its handle names this cursor and its in_use
    // mark.
    s->attr.cached = 1;
    s->attr.cache_in_use = &q->in_use;
    s->feat = q->feat;
    s->cached_cursor = q;
    if (q->pending_id_flag && s->conn != nullptr) {
        s->conn->pending_id_flag = 1;
        s->conn->pending_id_value = q->pending_id_value;
        s->conn->pending_id_ind = 0;
        s->pending_id_flag = 1;
        s->pending_id_value = q->pending_id_value;
    }
    return S_cache_restore_state_select_binds(s, q);
}

// ---- Connection cursors ---------------------------------------------------------------------

void S_init_connection_cursors(_DB_ConnectionRecord* conn) {
    for (DB_ConnCursor& c : conn->conn_cursors) {
        c.in_use = 0;
        c.hits = 0;
        c.value = nullptr;
    }
}

// The index is both the cursor's id and the place of its report line, so the two must keep the
// same order. Unused cursors are not reported.
void S_free_connection_cursors(_DB_ConnectionRecord* conn) {
    for (int i = 0; i < DB_CONN_CURSORS; ++i) {
        DB_ConnCursor& c = conn->conn_cursors[i];
        if (!c.in_use)
            continue;
        ZES_print_zelerr(conn->error_log, 1, kConnCursorLines[i], c.hits);
        dbcFreeConnCursor(&c, static_cast<DB_ConnCursorId>(i));
        --conn->cursors_used;
    }
}

// Prepares the statement on first use and afterwards only counts. The text and the choice of
// initialiser are ignored once the cursor is in use, so an id must always come with the same
// statement.
int db_conn_cursor_prepare(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const WCHAR* text,
                           int second) {
    DB_ConnCursor& c = conn->conn_cursors[id];
    if (!c.in_use) {
        if (second)
            db_cli_init2(conn, &c.def);
        else
            db_cli_init(conn, &c.def);
        const int rc = db_cli_prepare_stmt(&c.def, text);
        // in_use and the counter are still unchanged, so the next call tries to prepare again.
        if (rc != 0)
            return rc;
        c.in_use = 1;
        ++conn->cursors_used;
    }
    // The first use counts too, so a hit count of 1 means that the cursor has just been prepared;
    // db_cache_check_max_cursors relies on this.
    ++c.hits;
    return 0;
}

// Drops a cursor after an error, so that the next db_conn_cursor_prepare starts afresh. A cursor
// not in use is left alone, which keeps the counter from being lowered twice.
void db_conn_cursor_failed(_DB_ConnectionRecord* conn, DB_ConnCursorId id) {
    DB_ConnCursor& c = conn->conn_cursors[id];
    if (!c.in_use)
        return;
    dbcFreeConnCursor(&c, id);
    --conn->cursors_used;
}

// Releases a cursor whose first use took the connection over its budget: with a limit of 80, the
// 81st is dropped and the count returns to 80. Once used a second time, a cursor is kept even
// above the limit.
void db_cache_check_max_cursors(_DB_ConnectionRecord* conn, DB_ConnCursor* c) {
    if (c == nullptr || !c->in_use || c->hits != 1 || conn->cursors_used <= conn->max_cursors)
        return;
    // The id is the distance from the start of the array, so c must point into this connection's
    // own conn_cursors.
    db_conn_cursor_failed(conn, static_cast<DB_ConnCursorId>(c - conn->conn_cursors));
}

// Releases the cursor after use when the connection has log_cursor_disabled set, whatever its hit
// count; otherwise it stays prepared.
void db_cache_disable_held_cursor(_DB_ConnectionRecord* conn, DB_ConnCursor* c) {
    if (c == nullptr || !c->in_use || !conn->log_cursor_disabled)
        return;
    db_conn_cursor_failed(conn, static_cast<DB_ConnCursorId>(c - conn->conn_cursors));
}
