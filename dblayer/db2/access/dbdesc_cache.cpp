// The describe cache of a DB2 connection (dbdesc_cache.h): its slots, its
// statistics and its release.

#include "dbdesc_cache.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelwstr.h"

// Keeps the column descriptions of a connection's selects for reuse by the same text over the same
// tables. Each slot in a fixed array belongs to the table whose registration id comes first in the
// select, and heads a chain of entries. Until db_describe_cache_init has run, lookups miss and
// additions store nothing. Adding copies its input, finding lends a pointer to the stored entry,
// and dropping empties an entry but leaves its node for a later addition. Release logs the
// statistics first. No lock is taken, so calls on one connection must not overlap.
void db_describe_entry_clear(_DB_DescribeListRecord* e) {
    if (e == nullptr)
        return;
    // The link is saved across the memset because a cleared entry stays in its chain; without it
    // the entries behind would be lost.
    _DB_DescribeListRecord* next = e->next;
    std::free(e->reg_ids);
    // item_count decides how many texts are freed, so it must already be right when a half-filled
    // entry is cleared.
    if (e->items != nullptr)
        for (int32_t i = 0; i < e->item_count; ++i)
            std::free(e->items[i]);
    std::free(e->items);
    std::free(e->column_defs);
    std::free(e->buffer_sizes);
    std::free(e->buffer_types);
    std::memset(e, 0, sizeof *e);
    e->next = next;
}

int db_describe_cache_init(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_DescribeCache& cache = conn->describe_cache;
    cache.connection = conn;
    cache.registry_connection = conn;
    // A repeated call keeps the cached entries and only sets the two connection pointers again.
    if (cache.slots != nullptr)
        return 0;
    auto* slots = static_cast<DB_DescribeCacheSlot*>(
        std::calloc(DB_DESC_CACHE_SLOTS, sizeof(DB_DescribeCacheSlot)));
    if (slots == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int i = 0; i < DB_DESC_CACHE_SLOTS; ++i) {
        // Every slot gets an empty head entry now, so a table's first select fills that one and
        // needs no new node.
        slots[i].head =
            static_cast<_DB_DescribeListRecord*>(std::calloc(1, sizeof(_DB_DescribeListRecord)));
        if (slots[i].head == nullptr) {
            for (int j = 0; j < i; ++j)
                std::free(slots[j].head);
            std::free(slots);
            return ZE_OUT_OF_SVMEM;
        }
    }
    // The array is attached only when complete: after a failed allocation slots is still null and
    // the cache simply stays off.
    cache.slots = slots;
    cache.capacity = DB_DESC_CACHE_SLOTS;
    cache.used = 0;
    cache.tables = 0;
    cache.selects = 0;
    return 0;
}

void db_describe_cache_free(_DB_ConnectionRecord* conn, ZE_ERRLOG* log) {
    if (conn == nullptr || conn->describe_cache.slots == nullptr)
        return;
    DB_DescribeCache& cache = conn->describe_cache;
    ZES_print_zelerr(log, 1, "\nDescribe Cache...\n");
    ZES_print_zelerr(log, 1, "\n\tCache Size............................. %d\n", cache.capacity);
    ZES_print_zelerr(log, 1, "\n\tNumber of Table Objects Cached          (%d)\n", cache.tables);
    ZES_print_zelerr(log, 1, "\n\tNumber of Selects Cached                (%d)\n", cache.selects);
    for (int32_t s = 0; s < cache.used && s < cache.capacity; ++s) {
        const DB_DescribeCacheSlot& slot = cache.slots[s];
        if (slot.reg_id != 0)
            ZES_print_zelerr(log, 1, "\n\tTable Reg [%d]   \t   %d         %d\n", slot.reg_id,
                             slot.hits, slot.entries);
    }
    // Runs to capacity and not to used, because slots never handed out own a head entry too.
    for (int32_t s = 0; s < cache.capacity; ++s) {
        _DB_DescribeListRecord* e = cache.slots[s].head;
        while (e != nullptr) {
            // Read before the node is freed; afterwards e->next may no longer be touched.
            _DB_DescribeListRecord* next = e->next;
            db_describe_entry_clear(e);
            std::free(e);
            e = next;
        }
    }
    std::free(cache.slots);
    ZES_print_zelerr(log, 1, "\n");
    // The counts stay for the session trace's last row.
    cache.slots = nullptr;
    // With slots null and the sizes 0, a second release returns at once and a later init can build
    // the cache anew.
    cache.capacity = 0;
    cache.used = 0;
}

namespace {

// Order matters: tables 5, 7 and tables 7, 5 are different keys, even for the same set of tables.
bool ddcSameTables(const _DB_DescribeListRecord* e, const int32_t* reg_ids, int32_t count) {
    if (e->table_count != count || e->reg_ids == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (e->reg_ids[i] != reg_ids[i])
            return false;
    return true;
}

// The copy belongs to the caller, who frees it; null means no memory.
WCHAR* ddcCopyText(const WCHAR* text) {
    const size_t n = ZES_wstrlen(text);
    auto* out = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, text, (n + 1) * sizeof(WCHAR));
    return out;
}

} // namespace

// The returned entry still belongs to the cache: it must not be freed, and its contents last until
// it is dropped or the cache is released.
_DB_DescribeListRecord* db_describe_cache_find(_DB_ConnectionRecord* conn, const int32_t* reg_ids,
                                               int32_t table_count, const WCHAR* text) {
    if (conn == nullptr || reg_ids == nullptr || table_count <= 0 || text == nullptr)
        return nullptr;
    DB_DescribeCache& cache = conn->describe_cache;
    for (int32_t i = 0; cache.slots != nullptr && i < cache.used && i < cache.capacity; ++i) {
        DB_DescribeCacheSlot& slot = cache.slots[i];
        // Only the first table picks the slot: a join over 5 and 7 is found under 5, never under
        // 7.
        if (slot.reg_id != reg_ids[0])
            continue;
        for (_DB_DescribeListRecord* e = slot.head; e != nullptr; e = e->next)
            if (e->in_use && ddcSameTables(e, reg_ids, table_count) && e->item_count == 1 &&
                e->items != nullptr && ZES_wstrcmp(e->items[0], text) == 0) {
                ++slot.hits;
                ++e->uses;
                return e;
            }
    }
    return nullptr;
}

// A return of 0 does not promise that the select was stored: it also covers a cache that is off, a
// full cache, a full table and a select already present.
int db_describe_cache_add(_DB_ConnectionRecord* conn, const int32_t* reg_ids, int32_t table_count,
                          const WCHAR* text, int32_t column_count, const ZE_COLUMN_DEFW* defs,
                          const int32_t* buffer_sizes, const int16_t* buffer_types,
                          int32_t client_columns) {
    if (conn == nullptr || reg_ids == nullptr || table_count <= 0 || text == nullptr ||
        column_count <= 0 || defs == nullptr || buffer_sizes == nullptr || buffer_types == nullptr)
        return ZE_INVALID_POINTER;
    DB_DescribeCache& cache = conn->describe_cache;
    if (cache.slots == nullptr)
        return 0;
    DB_DescribeCacheSlot* slot = nullptr;
    for (int32_t i = 0; i < cache.used && i < cache.capacity && slot == nullptr; ++i)
        if (cache.slots[i].reg_id == reg_ids[0])
            slot = &cache.slots[i];
    if (slot == nullptr) {
        // A table's first select takes a free slot; a full cache keeps no more.
        for (int32_t i = 0; i < cache.used && slot == nullptr; ++i)
            if (cache.slots[i].reg_id == 0)
                slot = &cache.slots[i];
        // used only grows here, so the slots beyond it have never held a table.
        if (slot == nullptr && cache.used < cache.capacity)
            slot = &cache.slots[cache.used++];
        if (slot == nullptr)
            return 0;
        slot->reg_id = reg_ids[0];
        slot->entries = 0;
        slot->hits = 0;
        ++cache.tables;
    }
    _DB_DescribeListRecord* last = nullptr;
    _DB_DescribeListRecord* free_entry = nullptr;
    for (_DB_DescribeListRecord* e = slot->head; e != nullptr; e = e->next) {
        // The same select is already cached: the stored description stays and the new one is
        // ignored.
        if (e->in_use && ddcSameTables(e, reg_ids, table_count) && e->item_count == 1 &&
            e->items != nullptr && ZES_wstrcmp(e->items[0], text) == 0)
            return 0;
        if (!e->in_use && free_entry == nullptr)
            free_entry = e;
        last = e;
    }
    _DB_DescribeListRecord* e = free_entry;
    // An emptied entry may be refilled at any time; only a new node is limited. As a node is added
    // only when no empty one exists, a chain never outgrows the limit.
    if (e == nullptr && slot->entries >= DB_DESC_CACHE_SELECTS_PER_TABLE)
        return 0;
    if (e == nullptr) {
        e = static_cast<_DB_DescribeListRecord*>(std::calloc(1, sizeof(_DB_DescribeListRecord)));
        if (e == nullptr)
            return ZE_OUT_OF_SVMEM;
        // The node is linked before it is filled. If a later allocation fails, it stays in the
        // chain as an empty entry for the next addition.
        if (last != nullptr)
            last->next = e;
        else
            slot->head = e;
    }
    const size_t n = size_t(column_count);
    e->reg_ids = static_cast<int32_t*>(std::malloc(size_t(table_count) * sizeof(int32_t)));
    e->items = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
    e->column_defs = static_cast<ZE_COLUMN_DEFW*>(std::malloc(n * sizeof(ZE_COLUMN_DEFW)));
    e->buffer_sizes = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    e->buffer_types = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    if (e->items != nullptr)
        e->items[0] = ddcCopyText(text);
    if (e->reg_ids == nullptr || e->items == nullptr || e->items[0] == nullptr ||
        e->column_defs == nullptr || e->buffer_sizes == nullptr || e->buffer_types == nullptr) {
        // The allocations are tested together, so the entry may be partly filled. The count tells
        // the clearing function whether a text slot exists; the text itself may be null.
        e->item_count = e->items != nullptr ? 1 : 0;
        db_describe_entry_clear(e);
        return ZE_OUT_OF_SVMEM;
    }
    std::memcpy(e->reg_ids, reg_ids, size_t(table_count) * sizeof(int32_t));
    std::memcpy(e->column_defs, defs, n * sizeof(ZE_COLUMN_DEFW));
    std::memcpy(e->buffer_sizes, buffer_sizes, n * sizeof(int32_t));
    // Copied one by one because the types widen from 16 to 32 bits; a memcpy would pack two into
    // each element.
    for (size_t i = 0; i < n; ++i)
        e->buffer_types[i] = buffer_types[i];
    e->table_count = table_count;
    e->item_count = 1;
    e->column_count = column_count;
    e->client_columns = client_columns;
    e->uses = 0;
    // Until this is set, lookups pass over the entry.
    e->in_use = 1;
    ++slot->entries;
    ++cache.selects;
    return 0;
}

// The entry is read before it is searched for, so the pointer must still refer to a live node. It
// is then matched by address, not by text.
void db_describe_cache_drop(_DB_ConnectionRecord* conn, _DB_DescribeListRecord* entry) {
    if (conn == nullptr || entry == nullptr || !entry->in_use)
        return;
    DB_DescribeCache& cache = conn->describe_cache;
    for (int32_t i = 0; cache.slots != nullptr && i < cache.used; ++i)
        for (_DB_DescribeListRecord* e = cache.slots[i].head; e != nullptr; e = e->next)
            if (e == entry) {
                // Only the contents go: the node stays linked, and the slot stays with its table
                // even when its last select is dropped.
                db_describe_entry_clear(e);
                --cache.slots[i].entries;
                --cache.selects;
                return;
            }
}
