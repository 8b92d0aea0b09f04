#pragma once

// The describe cache of a DB2 connection: for the selects that the clients
// send, by the registration of their first table, the described column list
// (the engine column definitions, buffer sizes and buffer types), so that a
// repeated select is described from memory. The cache lives in the
// connection record (field describe_cache): made by the instance open
// (db_describe_cache_init), freed with its statistics by the instance close
// (db_describe_cache_free). One thread uses a connection's cache.
//
// This header must not include dbconn.h (which includes it).

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_COLUMN_DEFW;
struct ZE_ERRLOG;

enum {
    DB_DESC_CACHE_SLOTS = 200,
    DB_DESC_CACHE_SELECTS_PER_TABLE = 100 // selects kept for one first table
};

// One distinct select of a slot; every pointer is malloc'ed and owned.
struct _DB_DescribeListRecord {
    int32_t in_use;
    int32_t table_count;
    int32_t* reg_ids; // from-clause order
    int32_t item_count;
    WCHAR** items;
    int32_t column_count;
    ZE_COLUMN_DEFW* column_defs;
    int32_t* buffer_sizes;
    int32_t* buffer_types;
    int32_t uses; // descriptions answered from this entry
    int32_t flags;
    int32_t client_columns; // the columns the client reads (the rest the layer added)
    _DB_DescribeListRecord* next;
};

struct DB_DescribeCacheSlot {
    int32_t reg_id;               // registration of the first table; 0: free
    int32_t entries;              // selects cached in the slot
    int32_t hits;                 // descriptions answered from the slot
    _DB_DescribeListRecord* head; // allocated with the slot, kept while the cache lives
};

struct DB_DescribeCache {
    // The two links back to the connection record: the connection whose
    // current user completes unqualified names, and the one whose server
    // callbacks give the registrations (both the owning record).
    _DB_ConnectionRecord* connection;
    _DB_ConnectionRecord* registry_connection;
    int32_t capacity; // slots allocated
    int32_t used;     // slots 0 .. used-1 have been taken at some time
    int32_t tables;   // table objects cached (slots taken)
    int32_t selects;  // selects cached
    DB_DescribeCacheSlot* slots;
};

// Makes the connection's cache of 200 empty slots (both links set to the
// record): 0 or -12 (nothing kept then). A cache that exists is kept.
int db_describe_cache_init(_DB_ConnectionRecord* conn);
// Writes the statistics to the log (verbose) and frees every slot and
// entry; the cache has no slots afterwards (its counts of tables and
// selects stay). A connection without one is left alone.
void db_describe_cache_free(_DB_ConnectionRecord* conn, ZE_ERRLOG* log);
// Frees what an entry owns and empties it (its link stays).
void db_describe_entry_clear(_DB_DescribeListRecord* entry);
// The entry of a select over tables of these registration ids (from-clause
// order) whose select and FROM texts are text, or null.
_DB_DescribeListRecord* db_describe_cache_find(_DB_ConnectionRecord* conn, const int32_t* reg_ids,
                                               int32_t table_count, const WCHAR* text);
// Keeps the description of such a select (copies of the arrays): 0, or -12
// with nothing kept. A select that is cached already, or one more than a
// table's DB_DESC_CACHE_SELECTS_PER_TABLE, is left out.
int db_describe_cache_add(_DB_ConnectionRecord* conn, const int32_t* reg_ids, int32_t table_count,
                          const WCHAR* text, int32_t column_count, const ZE_COLUMN_DEFW* defs,
                          const int32_t* buffer_sizes, const int16_t* buffer_types,
                          int32_t client_columns);
// Drops an entry that no longer describes its select.
void db_describe_cache_drop(_DB_ConnectionRecord* conn, _DB_DescribeListRecord* entry);
