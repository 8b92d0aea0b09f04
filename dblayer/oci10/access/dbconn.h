#pragma once

#include "zeldb_codes.h"

// _DB_ConnectionRecord: the Oracle database layer's context of one engine
// connection. DB_instance_open allocates it zero-filled and returns it;
// every exported function of the layer takes it first; DB_instance_close
// frees it. One thread uses a record at a time.
//
// The record is shared by the whole layer: each group below says which code
// owns (fills and frees) its fields. Code that owns a new field adds it to
// its own commented group (or opens a group of its own at the end); keep
// additions small. Fields are zero until their owner sets them.
//
// Include order: this header includes the statement layer (dboci.h) and the
// error record (dberror.h); those two declare `struct _DB_ConnectionRecord;`
// and must not include this header.

#include <cstdint>

#include "dberror.h"
#include "dboci.h"
#include "sql_string.h"
#include "zeltypes.h"

struct OCIType;
struct ZE_ERRLOG;
struct _DB_DescribeCacheRecord;
struct _ZE_ServerInfoRecord;
struct DbtuneConfigCaches;
namespace dblog {
struct LogSystem;
}

// ---- Link to the per-connection server (copied whole at open) ------------
// The callbacks belong to the server; the layer only calls them. Their
// signatures are the server's: a caller casts the slot to the real type.

// ---- Cursor caches (dbcache) ---------------------------------------------

// A fixed statement kept prepared on the connection (one per fixed
// statement; see DB_FixedCursor for the list). The user allocates the bind
// buffer on first use; db_cache_check_max_cursors and
// db_cache_disable_held_cursor close it again.
struct CachedStatementSlot {
    int32_t in_use; // prepared
    int32_t hits;
    DB_SDA_DEF sda;
    void* bind_buffer; // the user's, freed with the slot
    void* owned;       // an extra record freed with the slot (object, binds)
    void (*owned_free)(_DB_ConnectionRecord* conn, void* owned);
    WCHAR* traced_text; // copy of the SQL while statement tracing is on
};

// The fixed statements, in the order their statistics lines are printed.
enum DB_FixedCursor {
    DB_CUR_LOGFILE_DELETE,
    DB_CUR_LOGFILE_DATA_INSERT,
    DB_CUR_LOGFILE_INSERT,
    DB_CUR_LOGFILE_QUERY,
    DB_CUR_COUNT_LOGFILE_QUERY,
    DB_CUR_COUNT_ALL_CATALOG_QUERY,
    DB_CUR_SELECT_TLM_QUERY,
    DB_CUR_UPDATE_TLM_QUERY,
    DB_CUR_SELECT_LOGPOOL_TABLE_NAMES,
    DB_CUR_SELECT_LOGPOOL_ID_IN_USE,
    DB_CUR_DELETE_LOGPOOL_BY_ID,
    DB_CUR_INSERT_LOGPOOL_ID,
    DB_CUR_COUNT_SESSION_LOGFILE,
    DB_CUR_UPDATE_LOGFILE_NAME,
    DB_CUR_SELECT_LOG_LID_GEN_SEQUENCE,
    DB_CUR_SESSION_LOGFILE_DATA_INSERT,
    DB_CUR_SELECT_SEQUENCE_INCREMENT,
    DB_CUR_GET_ROW_STATE_BASE,
    DB_CUR_GET_REGISTRATION_SCAN,
    DB_CUR_TABLE_REGISTRY_BY_ID,
    DB_CUR_TABLE_REGISTRY_BY_NAME,
    DB_CUR_COLUMN_REGISTRY_BY_NAME,
    DB_CUR_VERSIONS_BY_NAME,
    DB_CUR_VERSIONS_BY_ID,
    DB_CUR_VLB_TLM_BY_NAME,
    DB_CUR_VLB_TLM_LIST,
    DB_CUR_ADD_TABLE_LOCK,
    DB_CUR_DELETE_TABLE_LOCK,
    DB_CUR_NEW_EDIT_STATE,
    DB_CUR_TRIM_STATE,
    DB_CUR_CHANGE_VERSION_STATE,
    DB_CUR_ADD_STATE_LOCK,
    DB_CUR_DELETE_STATE_LOCK,
    DB_CUR_ROWID_RANGE_FROM_PIPE,
    DB_CUR_ROWID_RANGE_RETURN_TO_PIPE,
    DB_CUR_ADD_OBJECT_LOCK,
    DB_CUR_DEL_OBJECT_LOCK,
    DB_CUR_LOGFILE_DATA_DELETE,
    DB_CUR_OPEN_STATE,
    DB_CUR_CLOSE_STATE,
    DB_CUR_TOUCH_LINEAGE,
    DB_CUR_AUTONOMOUS_CHECK_TLM,
    // the per-table row-count list is printed here
    DB_CUR_DELETE_STATE_LIST,
    DB_CUR_MAX_REGISTRATION_ID,
    DB_CUR_GET_MOD_MVTABLES_SCAN,
    DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN,
    DB_CUR_TEMP_UUID_INSERTS,
    DB_CUR_SELECT_TAG_ID,
    DB_CUR_GET_SERVER_STATUS,
    DB_CUR_SELECT_MAX_LAYER_ID,
    DB_CUR_GET_PINFO_BY_SERVER_ID,
    DB_CUR_READ_SERVER_CONFIG,
    DB_CUR_DEL_MVMOD_BASE,
    DB_CUR_DELETE_ALL_LOCKS_BY_ID,
    DB_CUR_DELETE_PINFO,
    DB_CUR_CHECK_INSTANCE_TLM,
    DB_CUR_GET_INSTANCE_TLM,
    DB_CUR_ST_GEOM_AUTH_SRID,
    DB_CUR_FLAG_MVTABLE_MODIFIED,
    DB_CUR_STATE_IS_MARKED,
    DB_CUR_GET_LINEAGE_TLM,
    DB_CUR_COUNT
};

// One per-table row-count statement ("Cached Get %U row count(*)").
struct DB_RowCountCursor {
    WCHAR table[2 * DB_NAME_UNITS + 2];
    int32_t hits;
    DB_SDA_DEF sda;
    DB_RowCountCursor* next;
};

// Generic cursor cache: nodes keyed by a table id and a query type.
struct DB_GenericCursor {
    int32_t query_type; // chosen by the user (0-5 in use)
    int32_t active;
    int32_t hits;
    DB_SDA_DEF sda;
    void* object;                      // an object the user bound; freed at close for types 1-5
    void (*object_free)(void* object); // how (null: nothing to free)
    DB_GenericCursor* next;
};
struct DB_GenericEntry {
    int32_t table_id; // 0: free
    int32_t hits;
    int32_t created;
    int32_t nodes;
    DB_GenericCursor* head; // a first node made with the table
};

// Points-only cursor cache entry.
struct DB_PtsOnlyEntry {
    int32_t ready;
    int32_t layer_id; // 0: free
    int32_t hits;
    DB_SDA_DEF feature_sda;   // the truncated-feature query
    DB_SDA_DEF companion_sda; // and its companion
};

// One statement of the versioned edit cache.
struct DB_EditCursor {
    int32_t in_use;
    int32_t hits;
    DB_SDA_DEF sda;
    void* bind_buffer; // the two deletes by log file own one
};
struct DB_EditBinary {
    DB_EditCursor feature_insert;
    DB_EditCursor spix_insert;
    DB_EditCursor feature_delete_by_log;
    DB_EditCursor spix_delete_by_log;
};
struct DB_EditCacheNode {
    int32_t registration_id;
    DB_EditCursor adds_insert;
    DB_EditCursor deletes_insert;
    DB_EditBinary* binary; // db_cache_edit_alloc_binary
    DB_EditCacheNode* next;
};

// Statement trace counters (null while statement tracing is off).
struct DB_StatementTrace {
    int32_t cache_hits;
    int32_t cache_misses;
    int32_t cursors_created;
    int32_t describe_hits;
    int32_t state;
    WCHAR* last_sql;
};

enum {
    DB_CACHE_TABLE_ENTRIES = 200,
    DB_CACHE_PTSONLY_ENTRIES = 50,
    DB_CACHE_SPATIAL_INIT = 2,
    DB_CACHE_DIFFERENCE_INIT = 4,
    DB_CACHE_GENERIC_INIT = 8,
    DB_CACHE_GENERIC_FULL = 4, // bit of generic_flags
};

struct DB_CursorCaches {
    // budget
    int32_t max_cursors;  // 80 % of open_cursors
    int32_t cursors_used; // cached statements prepared now, all caches
    int32_t init_flags;   // DB_CACHE_..._INIT
    // fetch-buffer pools (heads; their contents belong to the fetch buffers)
    void* attr_pool;
    void* feature_pool;
    void* spix_pool;
    void* spatial_pool;
    int32_t pool_flags; // 30 until the pools are initialised
    // fixed statements
    CachedStatementSlot fixed[DB_CUR_COUNT];
    DB_RowCountCursor* row_counts;
    // generic cache
    DB_GenericEntry* generic; // DB_CACHE_TABLE_ENTRIES, made on first use
    int32_t generic_entries_used;
    int32_t generic_hits, generic_misses, generic_created;
    int32_t generic_flags;
    // points-only cache
    DB_PtsOnlyEntry* ptsonly; // DB_CACHE_PTSONLY_ENTRIES
    int32_t ptsonly_entries_used;
    int32_t ptsonly_hits, ptsonly_misses, ptsonly_cursors;
    // versioned edit cache
    DB_EditCacheNode* edit;
    // spatial and difference cursor caches (added by their owner)
    // ---- Spatial cursor cache (dbcache_spatial): search cursors by layer ----
    struct DB_SpatialCacheEntry* spatial; // DB_CACHE_TABLE_ENTRIES, made on first use
    int32_t spatial_entries_used;
    int32_t spatial_hits, spatial_misses, spatial_created;
    int32_t spatial_attr_hits; // attribute statements a cached search cursor kept and gave
    // ---- Difference cursor cache (dbcache_diff): versioned reads by
    //      registration ----
    struct DB_DiffCacheEntry* diff; // DB_CACHE_TABLE_ENTRIES, made on first use
    int32_t diff_entries_used;
    int32_t diff_hits, diff_misses, diff_created;
};

// ---- Lineage join predicates (dbstate_select) -------------------------------
// One of the connection's lineage join predicates: the text that the
// difference and edit filters insert after "= SL.lineage_id AND ", with its
// bind values. The text is a growable builder, null until first written.
struct DB_LineageJoin {
    SQLStringBuilder* text;
    int64_t lineage_name;
    int64_t state_id;
    int64_t common_ancestor;
};

// ---- The record ------------------------------------------------------------

struct _DB_ConnectionRecord {
    // ---- Identity of the session and the instance (dbinstance_io) ----
    WCHAR session_user[DB_NAME_UNITS + 1]; // SELECT USER FROM DUAL, quoted when needed
    WCHAR admin_login[DB_NAME_UNITS + 1];
    WCHAR dba_password[DB_NAME_UNITS + 1]; // upper-cased; DBA open only
    int32_t opened_as_dba;
    WCHAR instance_owner[DB_NAME_UNITS + 1]; // upper-cased
    DB_InstanceRelease instance_release;     // DB_instance_get_release
    int32_t dbms_release;                    // release class of the server
    int16_t unicode_charset_id;              // 1000 (UTF-16)
    WCHAR stgeom_owner[DB_NAME_UNITS + 1];
    int32_t stgeom_type_release;

    // ---- Link to the server (dbinstance_io) ----
    DB_ServerLink server_link;
    ZE_ERRLOG* error_log; // not owned
    int32_t own_process;  // 1: a process of its own; 0: a thread of the client

    // ---- Extended error: the last failing DBMS call (dberror) ----
    ZE_ERRORW xerr;

    // ---- OCI session and statement layer (dboci_io, dberror) ----
    DB_OCI_SESSION oci;          // the session block (db_connect)
    int32_t rollback_segment_on; // db_transaction_set_rollback_segment
    WCHAR rollback_segment[DB_NAME_UNITS];
    int32_t ddl_row_count; // rows of the last db_execute_ddlsql
    void* trim_locks;      // tables locked against trimming (malloc'ed)
    int32_t trim_lock_count;
    DB_WSTR_POOL wstr_pool; // TOWSTR slots
    DB_ASTR_POOL astr_pool; // TOASTR slots

    // ---- Session options (dbinstance_io) ----
    DB_SessionTrace* trace;                 // session trace record, null when off
    int32_t server_trace_level;             // ZELSERVERTRACE read at open: -1 unset, else 0-2
    int32_t log_cursor_disabled;            // ZELDISLOGCUR
    int32_t spatial_cache_disabled;         // DISABLE_SPATIAL_CACHE
    uint16_t max_spatial_cursors_per_layer; // MAX_SPATIAL_CURSORS_PER_LAYER (10)
    int32_t deltas_with_ri;
    int32_t dbms_clock_offset; // 2147483647: unknown
    int32_t autoreg_disabled;  // DISABLEAUTOREG (dbinit)
    int32_t install_flags;     // package check
    int32_t column_upgrade_flags;
    int32_t privileges_checked;

    // ---- Initialisation from the server configuration (dbinit) ----
    _ZE_ServerInfoRecord* server_config; // the caller's record, not a copy
    int32_t autocommit_frequency;
    int32_t state_caching;
    int32_t instance_lock_bypass;
    int32_t precision10;
    int32_t detect_8x_null_shape;
    int32_t dc_disabled;
    int32_t max_standalone_logs;
    int32_t allow_session_log_file;
    int32_t logfile_pool_size;
    int32_t hold_log_pool_tables;
    int32_t tlm_refreshed_at;
    int32_t trim_locking_type; // 1 None, 2 All, 3 Compress
    int32_t max_grids_per_feature;
    int32_t max_connections;
    int32_t unicode_string_types; // DB_instance_set_property

    // ---- Cursor caches and statement statistics (dbcache) ----
    DB_CursorCaches cache;
    DB_StatementTrace* stmt_trace; // null while statement tracing is off
    DB_SDA_DEF spare_sda;          // one spare statement slot
    int32_t spare_sda_in_use;

    // ---- Describe cache and edit list (dbdesc_cache) ----
    // Made by the connection's open (db_describe_cache_init), freed with its
    // statistics at close (db_describe_cache_free).
    _DB_DescribeCacheRecord* describe_cache;

    // ---- Pooled SQL strings and the names of the session's tables
    //      (sql_string, dbname) ----
    SQLStringPoolNode sql_strings; // first node of the pool; db_free_SQLstring_pool
    // Schema of the log-file pool tables: the open sets it to the instance
    // owner; empty means the instance owner.
    WCHAR logfile_owner[DB_NAME_UNITS + 1];
    int32_t session_id;           // the DBMS session's id, names ZEL_session_<id>, keyset_<id>
    int32_t standalone_log_count; // stand-alone log files the session made

    // ---- Number-table type descriptor "ZELNumTab" (dbobject), engine id
    //      and allocation flags (dbmisc_io, dbutil) ----
    OCIType* numtab_tdo; // looked up once, on first use
    int32_t zel_id;      // the instance's engine id (db_set_zel_id)
    int32_t layer_buffer_allocated;
    int32_t layer_coordref_allocated;
    int32_t layer_sec_coordref_allocated;
    int32_t access_query_initialized;
    int32_t keyset_table; // 1 once the session's keyset table exists (keyset code)

    // ---- Server configuration and storage keywords (dbsvr_config,
    //      dblayer_config) ----
    DbtuneConfigCaches* dbtune_config; // keyword caches; db_dbtune_config_free

    // ---- System tables, sequences and set-up (dbs_*, dbsetup) ----

    // ---- Compress log, instance list, registry list (dbs_compress_log,
    //      dbinstance_list, dbs_upgrade) ----
    int32_t compress_row_open;                     // a start row is open (its finish not written)
    WCHAR compress_rowid[DB_COMPRESS_ROWID_UNITS]; // row id of the open row
    struct DB_InstanceScan* instance_scan;         // DB_instance_scan's block
    struct DB_RegistryNode* registry_list;         // tables registered, by instance

    // ---- Transaction control (dbtrans_io) ----
    int32_t user_transaction;    // 1 while a user transaction is open
    int32_t autocommit_interval; // AUTOCOMMIT; 0 or less: none inside a user transaction
    int32_t autocommit_count;    // operations counted since the last automatic commit

    // ---- Instance stamps seen by this connection (dbs_tlm) ----
    struct DB_InstanceStamp* instance_stamps; // freed with the connection

    // ---- Catalogue: layers cache, XML and raster column caches, keyset
    //      table, registry and time-last-modified lists (later) ----

    // ---- Layer cache, layer reads, registry scans and registered columns
    //      (dblayer_cache, dbget_layer, dbregistry_io) ----
    struct DB_LayerCache* layer_cache;       // db_layers_cache_create; db_free_layers_cache
    struct DB_LayerBulk* layer_bulk;         // enumeration area of DB_layer_first/next
    struct DB_AccessQuery* access_query;     // privilege statement of db_get_access_info_table
    int32_t global_privileges;               // ANY TABLE bits, once read
    int32_t global_privileges_read;          // 1 once read
    struct DB_RegistryScans* registry_scans; // scan states, column-list statement
    struct DB_XmlCache* xml_cache;           // XML columns (dbxml_cache); db_xml_cache_free
    struct DB_RascolCacheNode* rascol_cache; // raster column definitions (dbrascol_cache)
    struct DB_RascolCacheNode* rascol_free;  // their spare nodes; db_rastercolumn_cache_free

    // ---- Log files: the log system and the open descriptors (dblog_io) ----
    struct dblog::LogSystem* log_system; // DB_log_init; freed by DB_log_end
    int32_t log_add_row_count;           // rows of the last bound add by query
    int32_t keyset_next_id;         // next keyset id of the keyset table (dbkeyset_io); 0 without
    int32_t registry_conflict_memo; // 0 unknown, 1 no check needed, 2 check needed

    // ---- The keyset table as made (dbkeyset_io): its name, qualified with
    //      the engine owner when the engine's package made it ----
    WCHAR keyset_table_name[DB_NAME_UNITS * 2 + 2];
    int32_t keyset_by_package;

    // ---- State and version reads: statements, scans and the lineage cache
    //      (dbstate_read, dbversion_read; freed by db_state_reads_free) ----
    struct DB_StateReads* state_reads;
    int32_t state_query_kind; // the single-state read: 0 by id, 1 children, 2 versions

    // ---- State selection (dbstate_select): the lineage join predicates the
    //      lineage texts leave for the difference and edit filters, and the
    //      temporary log file of a long state list (allocated when first
    //      used, freed by db_state_select_release) ----
    DB_LineageJoin source_lineage_join;
    DB_LineageJoin diff_lineage_join;
    DB_LineageJoin source_sublineage_join;
    DB_LineageJoin diff_sublineage_join;
    DB_LineageJoin past_sublineage_join;
    struct _ZE_LogFile* state_list_log;
    int32_t state_list_log_open; // non-zero while that log file exists
    // A log-file element's data id the statement binds as ":lf_data_id".
    int32_t lf_data_bind_pending;
    int32_t kept_queries; // the streams' definitions kept across their close (dbspat_io)
    int32_t lf_data_id;

    // ---- State-tree repair (dbstate_tree_dups): the cached id statement of
    //      the duplicate and redundant-delete loops, released by the loop
    //      that uses it ----
    struct DB_RepairIds* repair_ids;

    // ---- SDO_GEOMETRY features (dbsdo_feat): the Oracle Spatial release
    //      code, asked once (0 until then) ----
    int32_t sdo_release;
};
typedef _DB_ConnectionRecord DB_ConnectionRecord;
