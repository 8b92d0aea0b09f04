#pragma once

#include "zeldb_codes.h"
#include "zeldb_streams.h"

// _DB_StreamRecord: the database layer's context of one client stream.
//
// DB_stream_init allocates it zero-filled (malloc family) and gives it its
// defaults; the query, fetch, edit and row-lock set-ups fill it; each
// operation ends with DB_stream_close (stream, reset, 0), which leaves it
// ready for the next; DB_stream_free closes it for good and the creator then
// frees the record with free(). One thread uses a stream at a time.
//
// The record is shared by the whole layer: each group below says which code
// owns (fills and frees) its fields. Code that owns a new field adds it to
// its own commented group (`// ---- <what> (<file>) ----`), small, or opens
// a group of its own at the end. A field that DB_stream_init does not set is
// zero; a group whose owner must release something at close does it from a
// function of its own that DB_stream_close calls.

#include <cstddef>
#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_QueryInfo;
struct _ZE_LayerRecord;
struct _ZE_ShapeRecord;
struct ZE_KEYSET_PARAMS;
struct ZE_COLUMN_DEFW;
struct ZE_FILTER;
struct DB_AttrBufferNode;
struct DB_FeatureBufferNode;
struct DB_SpixBufferNode;
struct DB_SpatialTypeNode;
struct DB_RowLockState;
struct DB_ValueArea;
struct DB_EditStream;
struct DB_FeatureEdit;
struct SQLStringBuilder;
struct DB_EnvelopeCursors;

// ---- The stream settings -----------------------------------------------------------

enum {
    DB_MAX_ARRAY_SIZE = 250, // rows of one array fetch or insert, at most
    DB_STREAM_POSITION_MAP = 256,
    DB_STREAM_QUERY_PLAN_DEFAULT = 5,
    DB_STREAM_RASTER_STMTS = 7,
    DB_FEATURE_ROWID_UNITS = 18, // a feature row's row id text (36 bytes)
    DB_FEATURE_ANNO_UNITS = 255, // its annotation text (510 bytes)
};

// Operation modes (DB_stream_set_operation_mode).
enum {
    DB_STREAM_OP_NONE = 0,
    DB_STREAM_OP_INSERT = 1,
    DB_STREAM_OP_UPDATE = 2, // update and set-row
    DB_STREAM_OP_QUERY = 3
};

// Cursor-cache flags of a stream.
enum { DB_STREAM_OWN_STATEMENT = 4 }; // runs its own statement, no cached cursor

// What a group's owner registers to release its fields at every close
// (reset and release as DB_stream_close got them).
typedef void (*DB_StreamCloseHook)(_DB_StreamRecord* stream, int reset, int release);
enum { DB_STREAM_CLOSE_HOOKS = 8 };
// Emptied blocks of the fetch arrays a stream keeps for its next statement:
// the larger ones, and apart from them the smallest (at most
// DB_SPARE_SMALL_BYTES usable: the pointer tables and the row slots).
enum { DB_STREAM_SPARE_BLOCKS = 24, DB_STREAM_SPARE_SMALL = 16 };

// A blob column of the stream's select (one per long binary or LOB column):
// its buffer, its row-id text, its LOB descriptors and its piecewise state.
// A long binary column read by row id has a blob statement of its own: the
// single-row select of the column from its table by the row id (with the
// adds table's rows by row id and state for a versioned table), executed
// for a row whose value did not fit its first piece and read in pieces.
struct DB_StreamBlob {
    int32_t position; // select-list position, -1 none
    int32_t type;     // the define's external type
    void* buffer;
    int32_t buffer_bytes;
    WCHAR* rowid_text; // the bound row's row id (20 units with the terminator)
    void** lobs;       // LOB descriptors (one per row), the stream's own unless cached
    int32_t piece_state;
    DB_SDA_DEF* sda;        // its statement, or null
    int32_t nullable;       // the column may be null
    int32_t rowid_position; // select-list position of its table's row id, -1 none
    int32_t state_position; // select-list position of the state id, -1 none
    int32_t versioned;      // the table is versioned in this query
    // Select-list position of a versioned table's registered row-id column
    // the blob statements added behind the caller's columns, -1 none.
    int32_t registered_rowid_position;
    WCHAR* text;            // the blob statement's text (malloc'ed)
    int32_t prepared;       // the statement is prepared and defined
    int32_t bound_row;      // the array row whose row id is bound, -1 none
    int32_t cursor_row;     // the array row whose value the statement reads, -1 none
    int64_t state_id;       // the bound state id
    uint8_t state_bind[24]; // the bound state id as the main statement fetched it
    int32_t piece_length;   // bytes of the last piece
    int16_t indicator;      // of the last piece
    uint16_t rcode;         // of the last piece
    int32_t done;           // the value ended on a piece boundary: one empty segment left
    // The bytes of the value the caller took before it abandoned a segment
    // that did not fit (the next read from the start skips them), -1 none.
    int64_t skip_delivered;
};

// One entry of the attribute fetch's sorted id list.
struct DB_FidRow {
    int32_t fid;
    int32_t row; // index in the batch
};
struct DB_LOB_BIND_ARRAYS;

struct _DB_StreamRecord {
    // ---- Connection and extended error (dberror, dboci_io) ----
    _DB_ConnectionRecord* conn;
    ZE_ERRORW xerr;

    // ---- The number-table collection of an IN-list and the client's
    //      invalid-shape mode (dbutil) ----
    void* multiset;       // ZELNumTab object bound as ":numtab"; db_oci_free_multiset
    int16_t multiset_ind; // its null indicator
    int32_t invalidshape_mode;
    DB_SDA_DEF misc_sda; // the stream's miscellaneous cursor
    int32_t misc_open;   // 1 while misc_sda holds a statement
    void* misc_buffer;   // its fetch buffer (malloc'ed)

    // ---- The client's query description as the stream keeps it (dbutil,
    //      db_set_queryinfo) ----
    _ZE_QueryInfo* queryinfo; // the stream's copy (ZES_queryinfo_clear, ZES_free)
    LONG num_tables;          // the copy's construct
    WCHAR** tables;           //   its table names
    WCHAR* where;             //   its where clause (or null)
    ZE_KEYSET_PARAMS* keyset; // the client's keyset parameters, or null
    LONG keyset_id;           // their keyset id, -1 without
    LONG keyset_state;        // -1

    // ---- What the choice of the query plan reads, and the plan
    //      (db_set_query_plan; the inputs are set by the query set-up) ----
    _ZE_LayerRecord* layer;       // the stream's layer, or null (db_stream_set_layer)
    WCHAR* user_name;             // the stream's user (the caller's text, set with the stream)
    int32_t spatial_constraints;  // number of spatial constraints
    int32_t attribute_constraint; // 1 when the query has an attribute constraint
    int32_t joins_feature_table;  // 1 when the main statement joins the feature table
    int32_t selects_spatial_column;
    int32_t shape_position; // select-list position of a shape column, -1 none
    int32_t union_select;
    int32_t feature_buffer_rows; // the feature buffer's two counters
    int32_t feature_buffer_next;
    int32_t query_plan; // 1-7; 5 at set-up and after close

    // ---- Identity, operation and life of the stream (dbstream) ----
    int32_t position;      // position word of the fetch loop
    int32_t buffered_rows; // rows an edit stream has buffered
    DB_STREAM_LABEL label;
    int32_t insert_row_count; // rows of the array insert
    int32_t operation_mode;   // DB_STREAM_OP_*
    int32_t dbms_release;     // the connection's, copied at set-up
    DB_STREAM_SPEC spec;      // max_array_size clamped to DB_MAX_ARRAY_SIZE
    int32_t select_word;      // a select-building word
    int32_t tail_words[2];    // -1 at set-up and close
    int32_t describe_state;   // describe-cache and union-select state
    // The describe-cache entry the query set-up took for the main statement
    // (the statement handle it was taken for beside it): the describe of the
    // stream takes its columns from it, once, instead of asking the DBMS.
    struct _DB_DescribeListRecord* describe_list;
    void* describe_list_stmt;
    int32_t buffered_insert; // 1 while an insert buffers rows

    // ---- Layer binding and the primary statements (dbstream) ----
    int32_t select_has_feature; // the select list holds the feature column
    int32_t stmt_open;          // the main statement is open
    DB_SDA_DEF sda;             // the main select
    DB_SDA_DEF sda_companion[2];
    DB_SDA_DEF lob_bind_sda;   // LOB binds of the main select
    DB_SDA_DEF blob_sda;       // the blob statement
    DB_SDA_DEF diff_sda[3];    // the default difference cursor and its companions
    DB_SDA_DEF spatial_sda[2]; // the default spatial cursor and its companion
    DB_SDA_DEF* search_sda;    // the descriptor the search runs (own or cached)
    DB_SDA_DEF query_state_sda[2];
    DB_SDA_DEF raster_sda[DB_STREAM_RASTER_STMTS];
    SQLStringBuilder* sql; // the stream's pooled SQL string, or null

    // ---- Feature fetch state (dbstream sets the defaults; the feature
    //      fetch fills it) ----
    void* feature;               // compressed-feature record of the current row (owned)
    int16_t feature_position;    // select-list position of the feature column, -1 none
    int16_t points_only;         // -1 at set-up
    int32_t feature_flag;        // the stream fetches features
    int32_t first_row;           // 1 at set-up and close
    int32_t feature_array_bytes; // -1 at set-up
    int32_t feature_record_bytes;
    int32_t feature_rows;
    void* feature_work[2]; // two feature work buffers (malloc'ed)

    // ---- Fetch buffers held from the connection's pools (dbarray) ----
    DB_AttrBufferNode* attr_node;
    DB_FeatureBufferNode* feature_node;
    DB_SpixBufferNode* spix_node;
    DB_SpatialTypeNode* spatial_node;
    char* attr_start; // the attribute buffer: start, current position, size
    char* attr_pos;
    int32_t attr_size;
    // copied from the held feature node
    void* feature_array;
    void* feature_records;
    int16_t* feature_row16[6];
    int32_t* feature_row32[3];
    char (*feature_row32b)[32];
    // copied from the held spatial-index node
    char* spix_buffer;
    int32_t spix_rows;
    int32_t spix_next;
    // copied from the held spatial-type node
    void** sdo_geometries;
    void** sdo_geometry_inds;
    int32_t cache_flags;   // DB_STREAM_OWN_STATEMENT
    int32_t cached_cursor; // 1 while the stream runs a cached cursor

    // ---- Attribute columns of the select and their array (dbarray lays
    //      them out; the query set-up and the describe fill the lists) ----
    int32_t fetch_attributes; // attributes are fetched
    WCHAR* select_text;       // texts built for the stream; the second pointers
    WCHAR* select_text2;      //   may point to the same buffer (freed once)
    WCHAR* from_text;
    WCHAR* from_text2;
    WCHAR* where_text;
    WCHAR* where_text2;
    WCHAR* extra_text;
    int16_t described_columns;
    WCHAR* column_names_work;    // the layer's spatial column name, raster column names
    DB_COLUMN_PARAMS* described; // the described column list (malloc'ed)
    int32_t autolog;             // the auto-log flag
    int32_t autolog_position;    // its select-list position, -1 none
    int32_t array_columns;       // columns of the attribute array (described + added)
    void** column_data;          // per column: data pointer into the attribute buffer
    int16_t** column_inds;       //   indicator array (rows)
    uint16_t** column_lens;      //   returned-length array (rows)
    int32_t* column_sizes;       //   value bytes
    uint16_t* column_types;      //   OCI external type
    void** long_buffers;         //   long-column buffer (long binary, long, XML), or null
    int32_t* long_sizes;         //   its bytes
    uint8_t* date_work;          // 7-byte DATE work values (one per DATE column)
    uint8_t* varnum_work;        // 24-byte VARNUM work values
    int32_t rows_per_fetch;      // the attribute array count
    WCHAR** column_aliases;      // described names and aliases
    ZE_COLUMN_DEFW* column_defs;
    int32_t column_def_count;
    int32_t* column_tables; // per described column: its queried table, when asked (-1 unknown)
    DB_StreamBlob* blobs;   // one per long binary or LOB column
    int32_t blob_count;
    int32_t blobs_present;
    int32_t blobs_in_place; // 1: full-length defines; 0: piecewise
    int32_t blob_rows_pending;
    void* lob_binds; // LOB bind records of the main select
    int32_t lob_bind_count;
    int32_t spatial_type_flag; // spatial-type column flags and positions
    int32_t spatial_type_positions[2];
    WCHAR* sdo_text; // 60000-byte SDO text buffer when needed
    int32_t search_kind;

    // ---- Select-list position maps and version-filter words (dbstream) ----
    int32_t engine_position[DB_STREAM_POSITION_MAP]; // -1 unused
    int32_t select_position[DB_STREAM_POSITION_MAP]; // -1 unused
    int32_t version_filter[4];                       // -1 at set-up

    // ---- Spatial search (the defaults: dbstream) ----
    int64_t search_bounds[4]; // the first two 9223372036854775807 after close
    void* spix_work;          // the stream's own spatial-index work buffer (malloc'ed)

    // ---- Raster (the defaults: dbstream) ----
    int32_t rastercolumn_id; // DB_stream_set_rastercolumn_id; 0 after close
    int32_t raster_position; // select-list position, -1 none
    int32_t raster_storage;  // 2 GeoRaster
    int32_t xml_flag;        //
    int32_t raster_flag;     //

    // ---- Spatial constraints (dbstream frees them at close with reset) ----
    int32_t filter_count;
    ZE_FILTER* filters;       // ZES_free_feature_specs
    int32_t** filter_results; // a per-row result array per filter (max_array_size)

    // ---- Row-lock logging and the row-locking mask (dbrowlock_io) ----
    int32_t rowlock_mask;     // 0 at stream start
    DB_RowLockState* rowlock; // null until the first row-lock call
    // A state db_row_lock_free gave up, emptied, for the stream's next one
    // (freed with the stream's memory).
    DB_RowLockState* rowlock_spare;
    int32_t rowlock_pending;   // ids waiting for DB_row_lock_flush
    int32_t rowlock_bounds[2]; // -1 at set-up and close

    // ---- Row value slots of edit streams (dbvalue) ----
    DB_ValueArea* values; // null until an edit stream binds its row

    // ---- Extent accumulator of edits (dbstream; DB_layer_update_extent) ----
    double extent_minx, extent_miny, extent_maxx, extent_maxy;
    double extent_minz, extent_maxz, extent_minm, extent_maxm;

    // ---- Versioned edits and reads (their owners) ----
    void* edit_context;   // the versioned edit context, freed at close
    void* xml_text_index; // the stream's XML text-index handle
    void* state_select;   // _DB_StateSelect of versioned reads

    // ---- Attribute array fetch (dbarray_fetch) ----
    int32_t batch_rows;             // rows the last array fetch delivered
    int32_t rows_fetched;           // the statement's cumulative row count after it
    int32_t rows_left;              // rows of the batch not yet handed out
    int32_t last_fetch_status;      // 1403 once the statement reported its end
    DB_FidRow* fid_sort_list;       // (feature id, row) per row of a batch, sorted by id
    int32_t array_positions;        // positions whose per-row arrays exist (0: none)
    int32_t array_rows;             //   and the rows they hold
    int32_t* value_bytes;           // per position: bytes of one value in its array
    uint16_t** column_rcodes;       // per position: return-code array (rows)
    void** attr_own;                // 4 per position: its own arrays a kept cursor's replace
    uint32_t* long_lengths;         // per position: length of the long value in its buffer
    DB_LOB_BIND_ARRAYS* lob_arrays; // per position: locators of a CLOB/BLOB column
    int32_t has_long_columns;       // the select holds long binary columns
    int32_t longs_by_rowid;         // they are read by row id, not in the array
    WCHAR* blob_select_extra;       // the row-id items the blob statements need (", T.rowid")
    int32_t blob_hidden;            // the select-list items they add after the caller's
    int32_t long_count;
    int32_t date_count;
    int32_t varnum_count;
    uint32_t piece_length; // the piece length of piecewise calls
    WCHAR* attr_sql_text;  // the attribute statement's text, until its first execution
    char* own_attr_buffer; // the stream's own buffer when one row outgrows the pool's
    // Blocks of the attribute array and the row slots that a close or a new
    // statement emptied, kept for the next layout (db_spare_take); freed by
    // a releasing close.
    void* spare_blocks[DB_STREAM_SPARE_BLOCKS];
    size_t spare_bytes[DB_STREAM_SPARE_BLOCKS];
    int32_t spare_count;
    void* spare_small[DB_STREAM_SPARE_SMALL];
    size_t spare_small_bytes[DB_STREAM_SPARE_SMALL];
    int32_t spare_small_count;

    // ---- Rows of SQL streams and their large values (dbsql_io) ----
    int32_t executed;                // the statement ran once; later executes re-execute
    int32_t finished;                // the rows ran out: fetches give -4 until it runs again
    int32_t current_row;             // array row of the row delivered last
    int32_t row_slots;               // entries of the per-slot arrays below
    int16_t* row_indicators;         // the current row's indicators
    uint16_t* row_lengths;           // and returned lengths
    int32_t* blob_offsets;           // long binary: bytes of the current value delivered
    int32_t* lob_offsets;            // LOB: where the next read starts (0: no value in progress)
    int32_t* lob_saved_offsets;      // where the last delivered segment began
    int32_t* lob_read_status;        // status of the last read (99: more follows)
    uint8_t* lob_restart;            // restart at the saved offset
    int32_t predefined_query;        // the statement lives in the connection's generic cache
    int32_t predefined_query_reg_id; //   under this registration id
    int32_t predefined_query_kind;   //   and kind (6, 7 or 8)
    int32_t predefined_rows_reg_id;  //   the registration of the rows its first column names
    DB_SDA_DEF* pdq_sda;             //   its cached statement, once prepared
    int32_t predefined_query_made;   // its text was just made: the next statement is it
    int32_t row_id_column;           // position of the row-lock row-id column, -1 none

    // ---- Insert, update and delete streams (dbinsert, dbupdate, dbdelete) ----
    DB_EditStream* edit; // the edit context, null until an edit set-up; freed at close

    // ---- Query set-up of a layer or table query (dbspat_io) ----
    int32_t layer_query;                // set by DB_stream_init_query_layer
    int32_t view_query;                 // a queried table is a view (release 9 or lower)
    int32_t shape_column_selected;      // the select list holds the shape column
    int32_t attribute_statement_needed; // the attribute statement runs
    int32_t feature_table_in_from;      // the from clause lists the feature table
    int32_t feature_table_joined;       // the statement joins the feature table (its
                                        //   condition names the feature rows' columns)
    WCHAR layer_owner[32];              // the stream layer's names (empty without one)
    WCHAR layer_table[160];
    WCHAR layer_spatial_column[32];
    WCHAR feature_table[260];         // qualified feature table (F<id>, or the business table)
    int32_t rowlock_names_set;        // the queried table allows row locks: the names below
    WCHAR rowlock_table[260];         // its row-lock table L<n>, qualified
    WCHAR rowlock_queried_table[260]; // the queried table, qualified
    WCHAR rowlock_rowid_column[32];   // its registered row-id column

    // ---- Spatial search: filters prepared, search cursor, candidates (dbsrch_io;
    //      released by its close hook) ----
    struct DB_SearchState* search;

    // ---- The last layer query's definition kept across its close for the
    //      next set-up of the same query (dbspat_io; released by the close
    //      with release, by a set-up of another query and on its errors) ----
    struct DB_KeptQuery* kept_query;

    // ---- Release calls of other groups (dbstream; db_stream_add_close_hook) ----
    DB_StreamCloseHook close_hooks[DB_STREAM_CLOSE_HOOKS];

    // ---- Feature array of layer queries: the features of an attribute batch
    //      read from F<n> by id list, the copy of one into the current shape,
    //      the points-only reads of truncated features (dbfeature_fetch,
    //      dbfeature_copy, dbfeature_ptsonly) ----
    _ZE_ShapeRecord* shape;    // the current shape: the caller's value of the row (not owned)
    int32_t points_slot_bytes; // bytes per feature in the points buffer
    int32_t feat_fixed_ready;  // the per-row arrays below are placed
    int32_t* feat_ids;         // per row of the feature array (carved from the pool's feature
    int32_t* feat_numofpts;    //   buffer: nothing of these is the stream's to free)
    int16_t* feat_entities;
    WCHAR* feat_rowids;     // DB_FEATURE_ROWID_UNITS per row
    WCHAR* feat_anno_texts; // DB_FEATURE_ANNO_UNITS per row, or null without annotation text
    int16_t* feat_ind;      // shared by id, point count, entity and row id
    int16_t* feat_anno_ind;
    uint16_t* feat_anno_len;
    char* points_base;    // the points buffer: A slots of points_slot_bytes
    char* points_current; //   and the slot being read
    int16_t* points_ind;
    uint16_t* points_len;
    uint16_t* points_rcode; // 0, 1405 null, 1406 truncated
    void** feat_lobs;       // A LOB descriptors of a well-known-binary layer (owned)
    int32_t* fid_list;      // the bound id list (A slots; 0 past the batch's ids)
    int32_t feat_batch_rows;
    int32_t feat_rows_fetched; // cumulative
    int32_t feat_rows_left;
    int32_t feat_last_status; // 0 or 1403
    int32_t feat_bind_count;  // A once the statement is prepared
    int32_t feat_defines_needed;
    int32_t feat_reexecute;    // run the feature query again before the next feature
    int32_t feat_anno_columns; // the statement carries annotation text
    int32_t feat_full_scan;    // the statement reads the whole feature table
    int32_t feat_search;       // a spatial search fills the id list (its start and count)
    int32_t feat_search_start;
    int32_t feat_search_count;
    int32_t* feat_search_map; // a spatial search's sorted row positions (not owned), or null
    DB_SDA_DEF feat_sda;      // the feature statement
    WCHAR* feat_sql_text;     // its text until the first execution
    int32_t feat_match_row;   // the feature row the last attribute row was matched to, -1
    char* feat_lob_work;      // a grown buffer for long well-known-binary values (owned)
    int32_t feat_lob_work_bytes;
    DB_SDA_DEF ptsonly_sda;       // the stream's own points-only statement
    int32_t ptsonly_sda_prepared; // it holds the points-only statement
    void* ptsonly_buffer;         // owned; only grows
    int32_t ptsonly_buffer_bytes; // -1 while there is none
    int32_t* truncated_fids;      // a spatial search's kept truncated features (owned)
    void** truncated_buffers;
    int32_t* truncated_sizes;
    int32_t truncated_count; // entries in use
    int32_t truncated_kept;  // entries kept by the last fetch
    WCHAR ptsonly_rowid[DB_FEATURE_ROWID_UNITS + 1];
    int16_t ptsonly_ind;
    uint16_t ptsonly_len;
    uint16_t ptsonly_rcode;

    // ---- Feature edits of layers kept in F<n> and S<n> (dbfeat, dbfeat_array,
    //      dbspix_edit; freed at close by their own hook) ----
    DB_FeatureEdit* feature_edit; // the feature writer of an edit stream, or null

    // ---- Envelope cursors: the row and update statements' aggregates
    //      (dbenvp_io; freed at every close) ----
    DB_EnvelopeCursors* envelope_cursors;

    // ---- Bind parameters of a parameterised where clause (dbparams: the
    //      descriptions and values are the caller's, the slots freed at close) ----
    int16_t param_count;
    const struct ZES_PARAM_DESC* param_descs;
    struct ZES_PARAM_VALUE* param_values;
    struct DB_ParamSlot* param_slots;

    // ---- Version filters (dbstate_select, dbsql_elements): what the query
    //      set-up tells the filter builders (not owned), and the binds the
    //      builders ask the stream code for ----
    struct DB_SelectPropertyList* select_plist; // cached describe property list, or null
    int32_t spatial_fetch_mode;                 // 1: shapes are fetched as points only
    int32_t second_fetch_mode;                  // the second mode is on
    int32_t fetch_mode_override;                // the stream overrides the second mode
    const struct _ZE_LogFile* output_log;       // the output log file ("LoG"), or null
    const WCHAR* edit_where;                    // the edit's WHERE clause, or null
    const WCHAR* state_update_where;            // the state update's WHERE clause, or null
    int32_t keyset_table_index;                 // the table the keyset restricts
    int32_t id_list_bound;                      // reads by a bound collection of row ids
    int32_t delete_by_ids;                      // deletes state rows by ids
    int32_t needs_source_lineage_binds;         // ":source_lineage_name", ":source_state_id"
    int32_t needs_sdo_lineage_binds;            // ":lineage_name1".."3", ":state_id1".."3"
    const struct DB_XPathConstraint* xpath;     // the XPath constraints, or null
    int32_t xpath_count;
    int32_t blob_row_address; // every branch also writes its row address and state id

    // ---- Versioned reads (dbvquery, dbcache_diff): the state values the
    //      statement binds by address, and the difference cursor it runs ----
    uint8_t state_binds[6][24];      // VARNUM: source and difference state and lineage, ancestors
    int32_t state_binds_done;        // the state values are bound on the statement
    int32_t state_lf_data_id;        // ":lf_data_id" of a filter's log file
    DB_SDA_DEF* diff_cursor;         // the cached or default difference cursor run, or null
    struct DB_DiffCursor* diff_node; // the cache node of diff_cursor, or null
    int32_t features_only;           // the query reads its layer's feature table alone
    int32_t lf_data_bind;            // its statements bind state_lf_data_id as ":lf_data_id"
    int32_t log_query;               // a log file given to the set-up restricts its rows

    // ---- Raster tiles, pixel data, band lists and raster ids (dbraster_io;
    //      freed at every close by its own hook) ----
    struct DB_RasterStream* raster_state;

    // ---- SDO_GEOMETRY features: the section of the stream (dbsdo_feat; made
    //      on first use, freed by its own hook) ----
    struct DB_SDO_BUFFERS* sdo;

    // ---- ST_GEOMETRY features: the section of the stream (dbstgeom_feat;
    //      made on first use, freed by its own hook) ----
    struct DB_STGEOM_BUFFERS* stgeom;

    // ---- The automatic log of the rows an edit writes (dbautolog; made by
    //      DB_stream_set_auto_log, freed at every close) ----
    struct DB_AutoLog* auto_log;
};
typedef _DB_StreamRecord DB_StreamRecord;

// ---- Set-up, close, free (dbstream.cpp) ------------------------------------------

int DB_stream_get_rastercolumn_id(_DB_StreamRecord* stream, LONG* id);

// The stream settings a server passes for its configuration: the six keyed
// values from the record (their defaults where a value is 0 or less), the
// rest 0, max_array_size clamped to 1..DB_MAX_ARRAY_SIZE.
struct ServerConfigRecord;
DB_STREAM_SPEC db_stream_spec_from_config(const ServerConfigRecord* config);

// Registers a group's release call (once; kept across closes, called by
// every DB_stream_close after the stream's own steps, last registered
// first): 0, -12 when the table is full, -65 without a stream or call.
int db_stream_add_close_hook(_DB_StreamRecord* stream, DB_StreamCloseHook hook);
