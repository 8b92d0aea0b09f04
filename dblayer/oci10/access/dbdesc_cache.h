// The describe cache of a connection: for every select a client sends (its
// select items and its tables) the described column list, with the engine
// column definitions, define sizes, DBMS types and the positions of the
// special columns. A repeated select is described from the cache; a select
// of one registered table from the table's column registry; only when that
// is impossible (an item that is not a registered column, a join) is the
// DBMS asked. Dropping a table's registration drops everything cached about
// it. One thread uses a connection's cache.
#pragma once

#include <cstdint>

#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_ERRLOG;

// Entry flags.
enum {
    // What the blob statements of a query added for the entry's long
    // binary columns: their row ids, the row-id column of a versioned
    // table (0x10, DB_SELECT_STATE_ID_FLAG, the state id of a versioned
    // table's rows, as for a property list).
    DB_DESC_BLOB_ROWIDS = 0x4,
    DB_DESC_BLOB_ROWID_COLUMN = 0x8,
    DB_DESC_ROWID_FROM_REGISTRY = 0x20,
    DB_DESC_JOIN_RESOLVED = 0x100,
    DB_DESC_ALL_COLUMNS = 0x400,
    DB_DESC_REQUIRED_PROPERTIES = 0x800,
    DB_DESC_ALIASED_FEATURE_COLUMNS = 0x1000,
    DB_DESC_FUNCTION_ITEM = 0x2000,
    DB_DESC_ROWID_MOVED = 0x4000,
    DB_DESC_DUPLICATE_NAMES = 0x8000,
    DB_DESC_SPATIAL_TYPE_COLUMNS = 0x10000,
    DB_DESC_KEYSET_JOIN = 0x80000,
    DB_DESC_ROWID_DROPPED = 0x100000,
};

enum {
    DB_DESC_CACHE_STEP = 200,            // slots at the start and per growth
    DB_DESC_ASK_REQUIRED_PROPERTIES = 8, // flags bit of db_describe_cache_scan
    DB_DESC_ROWID_NAME_UNITS = 226,      // "owner.table.column"
};

// Registry flags of a registered column.
enum { DB_REGCOL_ROW_ID = 0x1, DB_REGCOL_ENGINE_ROW_ID = 0x2, DB_REGCOL_NULLS_ALLOWED = 0x4 };

// One distinct select.
struct _DB_DescribeListRecord {
    int32_t in_use;
    int32_t table_count;
    int32_t* reg_ids; // from-clause order; -1 a keyset table
    int32_t item_count;
    WCHAR** items;
    int32_t define_count;
    ZE_COLUMN_DEFW* column_defs;
    int32_t column_def_count;
    int32_t* define_sizes;
    int32_t* dbms_types;
    int32_t row_id_index;
    WCHAR row_id_name[DB_DESC_ROWID_NAME_UNITS];
    int32_t spatial_index;
    int32_t raster_index;
    int32_t positions[4]; // further special columns, -1 when absent
    int32_t unregistered_table_index;
    WCHAR* unregistered_table_name;
    int32_t xml_count;
    int32_t* xml_indexes;
    int32_t flags;
    int32_t extra_count;
    void* properties;
    // The registry stamp under which the registered columns last agreed
    // with the entry for a select of its own item texts (0 none).
    int32_t agreed_stamp;
    _DB_DescribeListRecord* next;
};

struct DB_DescribeCacheSlot {
    int32_t reg_id; // registration id of the first table; 0: free
    int32_t hits;
    int32_t statements;
    _DB_DescribeListRecord* head; // allocated with the slot, kept while the cache lives
};

// What the cache asks of the catalogue: the registered columns of a table
// (a malloc'ed array the cache frees; 0, or an engine code). Without it every
// select is described by the DBMS.
typedef int (*DB_DescribeRegistryRead)(void* context, _DB_ConnectionRecord* conn, int32_t reg_id,
                                       ZE_COLUMNINFO** columns, int32_t* count);

struct _DB_DescribeCacheRecord {
    int32_t capacity;
    int32_t used;
    int32_t selects_cached;
    int32_t joins_cached;
    DB_DescribeCacheSlot* slots;
    _DB_ConnectionRecord* connection;
    int32_t dbms_described[2]; // single-table selects, joins
    const WCHAR* current_user;
    DB_DescribeRegistryRead registry_read;
    void* registry_context;
    // The connection's own reader's array of registered columns, kept for
    // its next read (spare_capacity columns).
    ZE_COLUMNINFO* spare_columns;
    int32_t spare_capacity;
    // The file of the side-by-side check of cached describes (ZELDESCCHECK,
    // read once when the cache is made; null: no check).
    char* check_file;
};

// A select as the cache sees it: its items, its tables (owner.table or
// table) and its where clause (may be null).
struct DB_DescribeQuery {
    int32_t item_count;
    const WCHAR* const* items;
    int32_t table_count;
    const WCHAR* const* tables;
    const WCHAR* where;
};

// 0 or -12. The connection and its current user complete unqualified names.
int db_describe_cache_init(_DB_DescribeCacheRecord* cache, _DB_ConnectionRecord* conn);
// Finds or creates the entry of a select: 0 with the entry, -1 when the
// select cannot be cached, or an engine code (the DBMS describe's failure).
int db_describe_cache_scan(_DB_DescribeCacheRecord* cache, const int32_t* reg_ids,
                           const DB_DescribeQuery* query, int flags,
                           _DB_DescribeListRecord** entry_out);
// Drops every slot that involves the registration.
int db_describe_cache_remove_reg_id(_DB_DescribeCacheRecord* cache, int32_t reg_id);
// Prints the statistics to the log and frees everything.
void db_describe_cache_free(_DB_DescribeCacheRecord* cache, ZE_ERRLOG* error_log);
// The connection's own cache (conn->describe_cache): made by the open (0 or
// -12) and freed with its statistics by the close (a connection without one
// is left alone).
int db_describe_cache_open(_DB_ConnectionRecord* conn);
void db_describe_cache_close(_DB_ConnectionRecord* conn, ZE_ERRLOG* error_log);
// 1 when the where clause refers to the layer's feature table through the
// spatial column's name ("<spatial column>." occurs in it, with case).
int db_check_for_aliased_feature_columns(_DB_ConnectionRecord* conn, const WCHAR* spatial_column,
                                         const WCHAR* where);
// The extra select-list positions a description needs beyond its columns.
// With DBMS types (dbms_types non-null): 3 per long raw or named-type column
// and 1 per BLOB or CLOB column. Otherwise from the registered columns: 3
// for column flag 0x8, else 1 for 0x10 or 0x20, else 3 for 0x20000, else 1
// for 0x8000, else 2 for 0x100000. Plus 1 per table of reg_ids whose
// registration is multiversioned (flag 0x8; a registration that cannot be
// read adds nothing).
int32_t db_get_num_cols_from_dbms_types(_DB_ConnectionRecord* conn, const int32_t* dbms_types,
                                        int32_t type_count, const ZE_COLUMNINFO* columns,
                                        int32_t column_count, const int32_t* reg_ids,
                                        int32_t table_count);
// 1 when a cached description still fits the query: for a table with a
// shape column and a query with a where clause, when the entry's
// aliased-feature-columns flag equals whether the clause refers to them;
// otherwise when the query has a where clause or the flag is clear. Else 0.
int db_check_desc_properties(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* query,
                             const _DB_DescribeListRecord* described);
// 1 when the table's registered columns, read now, describe the select as
// the entry of a single registered table does (its columns, sizes, types,
// flags and positions), or still cannot describe it (an item that is not a
// registered column: the entry is the DBMS's describe); 0 otherwise.
// The registered columns change with the table (columns added, altered or
// dropped through the engine) while the cache keeps its entries.
int db_describe_cache_registry_agrees(_DB_DescribeCacheRecord* cache, const DB_DescribeQuery* query,
                                      const _DB_DescribeListRecord* described);
// The same, kept on the entry while the registry stamp stands: stamp is
// the server's registry stamp read before the check (0: none, the check
// runs). The server caches the registered columns under that stamp and
// every change of them, this connection's own too, moves it on, so an
// agreement found for a select of the entry's own item texts holds until
// it moves.
int db_describe_cache_registry_agrees_under(_DB_DescribeCacheRecord* cache,
                                            const DB_DescribeQuery* query,
                                            _DB_DescribeListRecord* described, int32_t stamp);
// 0 with -1 for a keyset table ("KEYSET_" prefix), else -1.
int db_desc_cache_verify_tables(_DB_DescribeCacheRecord* cache, const WCHAR* table_name,
                                int32_t* reg_id_out);
