#pragma once

#include "zeldb_codes.h"

#include "zeldb_records.h"

// _DB_ConnectionRecord: the DB2 database layer's context of one engine
// connection. The instance open allocates it zero-filled and returns it;
// every exported function of the layer takes it first; the instance close
// frees it. One thread uses a record at a time.
//
// A DB2 layer connection holds two CLI connections to the same database
// under the same user: the main connection, on which queries and edits run
// inside the client's transaction, and a second one for the layer's own
// bookkeeping, committed or rolled back at once apart from the client's
// transaction. The current pair is the main pair except while a function of
// the second-connection family runs (dbconnect.h).
//
// The record is shared by the whole layer: each group below says which code
// owns (fills and frees) its fields. Code that owns a new field adds it to
// its own commented group (or opens a group of its own at the end); keep
// additions small. Fields are zero until their owner sets them.
//
// Include order: this header includes the call layer (dbcli.h) and the SQL
// text builders; those declare `struct _DB_ConnectionRecord;` and must not
// include this header.

#include <cstdint>

#include "dbcache.h"
#include "dbcatalog_cache.h"
#include "dbcli.h"
#include "dbdesc_cache.h"
#include "dbheld_stmts.h"
#include "dbname.h"
#include "dbparams.h"
#include "sql_string.h"
#include "zeltypes.h"

struct ZE_ERRLOG;
struct ServerConfigRecord;
struct _ZE_ServerInfoRecord;
struct DB_SessionTrace;
struct DB_DbtuneParam;
struct DB_LogfileStorageConfig;
struct DB_KeysetRecord;
struct DB_LayerWalk;
struct DB_AccessQuery;
struct DB_LogSystem;
struct _ZE_LogFile;
struct DB_RasterCursors;

enum {
    DB_DBNAME_UNITS = 129, // database names
    DB_LITERAL_UNITS = 3   // the driver's literal prefix and suffix
};

// ---- Link to the per-connection server (copied at open) -------------------
// The callbacks belong to the server; the layer only calls them. Their
// signatures are the server's: a caller casts the slot to the real type.

// ---- SQL statistics (none while off) ----------------------------------------
enum { DB_SQL_STATS_OFF = 0, DB_SQL_STATS_COUNT = 1, DB_SQL_STATS_TRACE = 2 };
struct DB_SqlStats {
    int32_t mode;      // DB_SQL_STATS_...
    int32_t last_kind; // DB_SQL_KIND_... of the last prepared statement
    WCHAR* last_text;  // mode 2: the last prepared text (malloc'ed)
    int64_t selects;   // executions of SELECT statements
    int64_t updated;   // rows of UPDATE, INSERT and DELETE executions
    int64_t inserted;
    int64_t deleted;
    int64_t prepares;
    int64_t executes;
    int64_t fetch_calls;
    int64_t rows_fetched;
    int64_t describes;
    int64_t describe_lookups;
    int64_t describe_hits;
    int64_t handles_allocated;
    int64_t handles_freed;
    int64_t commits;
    // The statement trace writer (the SQL trace of the connection); null:
    // nothing is written.
    int (*trace_writer)(_DB_ConnectionRecord* conn);
};

// ---- Lineage value sets: a text builder and the BIGINT values that its
//      markers bind ----
struct DB_LineageValueSet {
    SQLStringBuilder text;
    int64_t values[3];
};

// ---- The held lineage query (dblineage): the ancestors of a state in
//      blocks of 100 ids ----
enum { DB_LINEAGE_BLOCK = 100 };
struct DB_LineageQuery {
    DB_CLI_DEF def;
    int32_t prepared;
    int32_t by_state; // the prepared form binds the state id only
    int64_t binds[2]; // lineage name, state id
    db2cli::SQLLEN bind_ind[2];
    int64_t ids[DB_LINEAGE_BLOCK];
    db2cli::SQLLEN ids_ind[DB_LINEAGE_BLOCK];
};

// ---- The copy of STATE_LINEAGES (dblineage): count pairs of lineage name
//      and id, ordered by both; malloc'ed ----
struct DB_LineageCache {
    int32_t count;
    int64_t* names;
    int64_t* ids;
    int32_t valid;
};

// ---- The record ------------------------------------------------------------

struct _DB_ConnectionRecord {
    // ---- CLI handles of both connections (dbconnect) ----
    db2cli::SQLHENV henv; // current pair: every new statement, commit and rollback
    db2cli::SQLHDBC hdbc;
    db2cli::SQLHENV main_henv;
    db2cli::SQLHDBC main_hdbc;
    db2cli::SQLHENV second_henv;
    db2cli::SQLHDBC second_hdbc;

    // ---- Error log and extended error (dberror, dbcli_io) ----
    ZE_ERRLOG* error_log; // not owned
    // engine code, DB2 native code, message text, second text (the SQLSTATE)
    ZE_ERRORW xerr;

    // ---- Link to the server (instance open) ----
    DB_ServerLink server_link;

    // ---- Identity of the instance and the session (instance open,
    //      dbconnect) ----
    WCHAR database_name[DB_DBNAME_UNITS];    // the instance's database alias
    WCHAR current_database[DB_DBNAME_UNITS]; // SQL_DATABASE_NAME after the connect
    WCHAR current_user[DB_NAME_UNITS + 1];
    WCHAR system_owner[DB_NAME_UNITS + 1]; // owner of the system tables
    int32_t server_id;                     // the server's connection id
    int32_t lock_process_id;               // process id of table locks
    const char* case_locale;               // locale of the case mapping (not owned)
    int32_t db2_major, db2_minor, db2_level;

    // ---- Driver checks, code page, brokered start (dbconnect) ----
    WCHAR literal_prefix[DB_LITERAL_UNITS];
    WCHAR literal_suffix[DB_LITERAL_UNITS];
    int32_t driver_initialized;
    int32_t db_codepage;
    int32_t utf8;
    int32_t brokered; // started through the listener program

    // ---- Direct execution (dbexec_io) ----
    int32_t last_row_count; // rows of the last direct execution

    // ---- SQL statistics (dbcli_io); null while off ----
    DB_SqlStats* sql_stats;

    // ---- State selection: the five lineage value sets (their texts are
    //      reset with every stream's creation and close, dbstream) ----
    DB_LineageValueSet state_lineage_a;
    DB_LineageValueSet state_lineage_b;
    DB_LineageValueSet state_sublineage_a;
    DB_LineageValueSet state_sublineage_b;
    DB_LineageValueSet state_past_sublineage;

    // ---- Server configuration (instance init) ----
    ServerConfigRecord* server_config; // the caller's record, not a copy
    // The per-connection server's configuration (DB_instance_init) and the
    // settings of it that the layer reads, kept in the record server_config
    // then points to.
    _ZE_ServerInfoRecord* server_info;
    ServerConfigRecord* own_server_config; // malloc'ed by DB_instance_init
    int32_t state_caching;
    int32_t shared_mode2; // the shared state runs in its mode 2
    // The instance's VERSION row, read at the first question.
    DB_InstanceRelease instance_release;
    int32_t instance_release_read;

    // ---- State-select parameter lists, names, type mapping (dbparams,
    //      dbname, dbcoltype, dbcoldesc) ----
    DB_StateSelectParamSet state_select_params; // per query key; freed on release
    int32_t standalone_log_count;               // standalone log-data tables made
    int32_t zel_id;                             // the server's id (db_set_zel_id)
    int32_t int64_types;                        // the client takes 64-bit integers
    int32_t dbms_clock_known;                   // dbms_clock_offset is measured
    int64_t dbms_clock_offset;                  // DBMS clock minus local clock, seconds
    WCHAR keyset_table_name[DB_NAME_OUT_UNITS]; // the connection's keyset table (keysets)

    // ---- Prepared-cursor cache (dbcache) ----
    int32_t max_cursors;          // the budget of kept statements
    int32_t cursors_used;         // kept statements of every kind and of the traces
    int32_t cache_slot_count;     // DB_CACHE_SLOTS once set up
    int32_t cache_flags;          // DB_CACHE_SET_UP
    int32_t spatial_cache_hits;   // query cache look-ups that found a cursor
    int32_t spatial_cache_misses; // cursors added to the query cache
    DB_CacheSlot* cache_slots;
    DB_ConnCursor conn_cursors[DB_CONN_CURSORS];
    DB_EditCursors* edit_cursors;
    int32_t log_cursor_disabled; // log-file statements are freed after each use
    // The query road's pending id parameter (bound with every execution).
    int32_t pending_id_flag;
    int32_t pending_id_value;
    db2cli::SQLLEN pending_id_ind;

    // ---- Administrator of the instance (dbinstance) ----
    WCHAR admin_password[DB_NAME_UNITS + 1]; // upper-cased; set by the administrator's open
    int32_t opened_as_dba;

    // ---- The DBMS as the open learns it (dbinstance_open) ----
    WCHAR dbms_name[80];
    WCHAR dbms_version[80];
    WCHAR instance_schema[DB_NAME_UNITS + 1]; // "ZEL"
    // The instance list's scan: 1 once the master instance was handed out.
    int32_t instance_scan_done;

    // ---- Session trace (dbtrace); null while off ----
    DB_SessionTrace* session_trace;

    // ---- System tables (dbsystab): the upgrade flags that the LAYERS and
    //      spatial-reference tests set for the repairs after them ----
    uint32_t systab_upgrade_flags; // DB_UPGRADE_... (dbsystab.h)
    // The string pools of the wide and 8-bit conversions: slot texts
    // (malloc'ed) and their sizes; freed by the instance close.
    WCHAR** wstr_pool;
    int32_t* wstr_pool_sizes;
    int32_t wstr_pool_count;
    char** astr_pool;
    int32_t* astr_pool_sizes;
    int32_t astr_pool_count;

    // ---- Transactions and lineage queries (dbtrans, dblineage) ----
    int32_t user_trans;       // the client holds a user transaction
    int32_t autocommit;       // AUTOCOMMIT: operations between commits (<= 0: none)
    int32_t autocommit_count; // operations counted since the last commit
    int32_t initialized;      // the connection is complete: rollbacks may run
    int32_t in_work;          // reads inside the layer's own work: none ends its transaction
    DB_LineageQuery lineage_query;
    DB_LineageCache lineage_cache;

    // ---- Storage configuration (dbdbtune; freed by db_dbtune_free and
    //      db_free_logfile_config) ----
    DB_DbtuneParam* dbtune_template;         // the sorted catalogue, copied by every set
    int32_t* dbtune_template_map;            // parameter id to position
    DB_LogfileStorageConfig* logfile_config; // the last log-file storage read
    WCHAR logfile_config_keyword[DB_NAME_UNITS + 1];

    // ---- Id generators (dbs_generator; freed by db_generator_release):
    //      the calls of zel_get_rowids and zel_return_rowids, prepared on
    //      the second connection at first use ----
    DB_CLI_DEF generator_get;
    DB_CLI_DEF generator_return;

    // ---- Instance open and close (dbinstance_open) and what the close
    //      releases: the describe cache (dbdesc_cache), the string pool
    //      (sql_string_pool), the catalogue caches and the layer fetch area
    //      (dbcatalog_cache), the held statements (dbheld_stmts), the keyset
    //      table's record (dbkeyset) ----
    DB_DescribeCache describe_cache; // made by the open, both links to this record
    SQLStringPoolNode sql_strings;   // first node of the pool
    DB_LayerCache* layer_cache;
    DB_XmlCacheEntry* xml_cache;
    DB_RascolCacheNode* rascol_cache;
    DB_RascolCacheNode* rascol_free;
    // Column buffers of the layer-record fetch (malloc'ed).
    void* layer_fetch_area[DB_LAYER_FETCH_BUFFERS];
    DB_ScanHolder* scan_holders[DB_SCAN_HOLDERS];
    int32_t state_marked_prepared; // the state-marked statement is prepared
    DB_CLI_DEF state_marked;
    DB_HeldQuery* mark_modified; // the mark-modified statement's holder
    DB_HeldQuery states_queries[DB_STATES_QUERIES];
    DB_HeldQuery state_lineages_query;
    DB_HeldQuery tables_modified_queries[DB_TABLES_MODIFIED_QUERIES];
    DB_HeldQuery statement_slots[DB_STATEMENT_SLOTS];
    DB_KeysetRecord* keyset; // its table's name is keyset_table_name
    int32_t deletes_table;   // cleared by the open

    // ---- Compress log (dbsystab_compress): a compress run is logged and
    //      open, and the compress_id of its row ----
    int32_t compress_log_open;
    int32_t compress_id;

    // ---- Tables (dbtable_io): long strings become character LOBs
    //      (DB_instance_set_property) ----
    int32_t generic_string_type;

    // ---- Layer records (dbget_layer): the layers fetch buffer exists, the
    //      reader made the record's primary or secondary coordinate
    //      reference (its caller frees it), the privilege query is prepared ----
    int32_t layer_buffer_allocated;
    int32_t layer_coordref_allocated;
    int32_t layer_sec_coordref_allocated;
    int32_t access_query_prepared;
    DB_LayerWalk* layer_walk; // while a walk over every layer runs

    // ---- States (dbversions_io): the point query of STATES the next read
    //      uses (DB_STATE_QUERY_...) ----
    int32_t state_query_kind;

    // ---- The privilege statement with its names and values (dblayer_cache;
    //      freed by db_get_access_info_clear) ----
    DB_AccessQuery* access_query;
    // ---- Log files (dblog_*; freed by db_log_release): the session's list,
    //      counters and storage limits ----
    DB_LogSystem* log_system;
    // ---- The state-list log file (dbstate_select_lineage; its record freed
    //      by db_state_list_release) ----
    _ZE_LogFile* state_list_log;
    int32_t state_list_log_exists; // its log file is stored
    // ---- Raster columns and bands (raster room; freed by db_raster_release):
    //      the raster-column list cursor and the band cursor ----
    DB_RasterCursors* raster_cursors;
};
typedef _DB_ConnectionRecord DB_ConnectionRecord;

// Frees what the call layer keeps in the record (statistics, lineage texts);
// the CLI handles are released by db_disconnect.
void db_connection_release(_DB_ConnectionRecord* conn);
