// The describe cache of a DB2 connection (dbdesc_cache.h): its slots, its
// statistics and its release.

#include "dbdesc_cache.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "zel_errors.h"
#include "zelerrlog.h"

void db_describe_entry_clear(_DB_DescribeListRecord* e) {
    if (e == nullptr)
        return;
    _DB_DescribeListRecord* next = e->next;
    std::free(e->reg_ids);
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
    if (cache.slots != nullptr)
        return 0;
    auto* slots = static_cast<DB_DescribeCacheSlot*>(
        std::calloc(DB_DESC_CACHE_SLOTS, sizeof(DB_DescribeCacheSlot)));
    if (slots == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int i = 0; i < DB_DESC_CACHE_SLOTS; ++i) {
        slots[i].head =
            static_cast<_DB_DescribeListRecord*>(std::calloc(1, sizeof(_DB_DescribeListRecord)));
        if (slots[i].head == nullptr) {
            for (int j = 0; j < i; ++j)
                std::free(slots[j].head);
            std::free(slots);
            return ZE_OUT_OF_SVMEM;
        }
    }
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
    for (int32_t s = 0; s < cache.capacity; ++s) {
        _DB_DescribeListRecord* e = cache.slots[s].head;
        while (e != nullptr) {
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
    cache.capacity = 0;
    cache.used = 0;
}
