#pragma once

#include "zeldb_records.h"

// _DB_StreamRecord: the DB2 database layer's context of one server stream.
//
// DB_stream_init allocates it zero-filled and gives it its defaults; the
// query, insert, update, delete and raster set-ups fill it; each operation
// ends with a light close (DB_stream_close(stream, 0, B)), which leaves it
// ready for the next; the server closes it fully (DB_stream_close(stream, 1,
// 1)) before it frees the record. One thread uses a stream at a time, and
// the connection outlives its streams.
//
// The record is shared by the whole layer: each group below says which code
// owns (fills and frees) its fields. Code that owns a new field adds it to
// its own commented group, small. A group that owns a record of its own
// keeps it behind a pointer with the function that releases it, which
// DB_stream_close calls at the group's place in the close order.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct DB_CachedQuery;
struct _ZE_LayerRecord;
struct _ZE_QueryInfo;
struct _ZE_ShapeRecord;
struct ZE_RASCONSTRAINT;
struct SgCoordRefRec;
struct ZE_FILTER;

enum {
    DB_MAX_ARRAY_SIZE = 250,    // rows of one array fetch or insert, at most
    DB_STREAM_NAME_BYTES = 16,  // the server's stream name, terminator included
    DB_STREAM_STATEMENTS = 6,   // raster, tile and auxiliary statements
    DB_STREAM_NAME_UNITS = 160, // table, owner, database and column names
};

// A record that a group owns behind a pointer, with its release.
struct DB_StreamOwned {
    void* record;
    void (*release)(_DB_StreamRecord* stream, void* record);
};

// ---- Attribute handle: the stream's main statement and its columns ----------
struct DB_AttrHandle {
    db2cli::SQLHSTMT hstmt; // main statement
    db2cli::SQLHSTMT hstmt2;
    int32_t num_columns;
    void* columns;              // column descriptions (malloc'ed)
    void** values;              // value slots
    db2cli::SQLLEN* indicators; // length/indicator words per column (and row)
    db2cli::SQLLEN* lengths;
    db2cli::SQLLEN* spares;
    WCHAR* where_text;
    int32_t* date_kinds;
    WCHAR** name_list;
    int32_t name_count;
    void* param_buffers;
    void** date_buffers; // one per column (or none)
    void* describe;      // the describe record and its arrays (owner: column description)
    void (*describe_free)(void* describe);
    void** lo_handles; // large-object handles (db_cli_lo_free each)
    int32_t lo_count;
    void** column_buffers[2]; // two buffers per column, kept by a close without B
    int32_t buffer_columns;   // columns of column_buffers
    WCHAR table[DB_STREAM_NAME_UNITS];
    WCHAR owner[DB_STREAM_NAME_UNITS];
    WCHAR database[DB_STREAM_NAME_UNITS];
    WCHAR spatial_column[DB_STREAM_NAME_UNITS];
    // "database.owner.table" of the layer an automatic log gave the query
    // (the layer keeps its shapes in that table); empty otherwise.
    WCHAR feature_table[DB_STREAM_NAME_UNITS];
    int32_t rowid_position;     // -1: not yet found
    int32_t other_positions[2]; // -1
    int32_t next_marker;        // the next parameter marker number (1)
    void* shape_blob;
    int32_t own_feature; // 1: the stream owns the compressed feature
    int32_t flags;
    int32_t count;
    // The statement comes from the connection's query cache: the entry's
    // in-use word, cleared when the stream lets the statement go.
    int32_t cached;
    int32_t* cache_in_use;
};

// ---- Feature handle: the compressed feature of the current row --------------
struct DB_FeatHandle {
    _ZE_ShapeRecord* feature; // compressed feature buffer of the row
    int32_t row;              // row position in a fetched array; -1 none
    int32_t count;
    int32_t used;
    db2cli::SQLHSTMT cursor; // the feature cursor
    int32_t prepared;
};

// ---- Dynamic parameters of the client's statement ------------------------------
struct ZES_PARAM_VALUE;

struct DB_ParamDesc {
    int16_t type;   // engine column type
    int32_t length; // byte length
};

struct _DB_StreamRecord {
    // ---- Identity (dbstream) ----
    const WCHAR* user; // the server's text of the connected user (not owned)
    char name[DB_STREAM_NAME_BYTES];
    _DB_ConnectionRecord* conn;

    // ---- Settings (dbstream) ----
    DB_STREAM_SPEC spec;

    // ---- Extended error (dberror) ----
    ZE_ERRORW xerr;

    // ---- Layer and coordinate reference (dbstream; query set-up) ----
    _ZE_LayerRecord* layer; // from the layer cache (not owned)
    SgCoordRefRec* coordref;

    // ---- Feature and attribute handles (query, insert, update set-ups) ----
    DB_FeatHandle feat;
    DB_AttrHandle attr;
    int32_t feature_state;   // state of the feature buffer
    int32_t search_set;      // the search envelope is set
    int64_t search_env[4];   // integer search envelope: minx, miny, maxx, maxy
    int32_t update_prepared; // the update row is prepared
    int32_t shape_position;  // shape column, -1 none

    // ---- Attribute buffers of array fetches, released before the handles
    //      (query fetch) ----
    DB_StreamOwned attr_buffers;

    // ---- Statement descriptors of raster, tile and auxiliary statements ----
    DB_CLI_DEF stmts[DB_STREAM_STATEMENTS];

    // ---- Feature specifications of array fetches (query fetch) ----
    DB_StreamOwned feature_specs; // released at a full close only

    // ---- Log ids and the automatic log (edit streams) ----
    int32_t* log_ids;
    int32_t log_id_count;
    int32_t autolog_on;
    // The predefined query whose text was just made (kind, the
    // registration of the rows its first column names; 0 none): the
    // stream's next prepared statement.
    int32_t predefined_made_kind;
    int32_t predefined_made_reg_id;
    DB_CLI_DEF* autolog_def;
    unsigned char autolog_record[256]; // the log-file record (owner: log files)

    // ---- Per-operation marks (query and edit set-ups) ----
    int32_t array_insert;
    int32_t executed;
    int32_t versioned_insert;
    int64_t versioned_insert_state;
    int32_t operation;
    int32_t rows_done;

    // ---- Raster (raster streams) ----
    WCHAR raster_column[DB_STREAM_NAME_UNITS];
    WCHAR raster_table[DB_STREAM_NAME_UNITS];
    WCHAR block_table[DB_STREAM_NAME_UNITS];
    int32_t rastercolumn_id;  // 0: none
    int32_t rastercolumn_pos; // -1: none
    ZE_RASCONSTRAINT* rasconstraint;
    void* tile_work;      // malloc'ed
    void* tile_buffer[2]; // ZES_buffer_alloc'ed
    size_t tile_bytes[2];
    unsigned char tile_record[64];

    // ---- Values of array rows (query fetch; released with buffers) ----
    void** column_values; // per-column value list
    void** row_values;    // one array per array-size row
    void* fetched_large;  // chained list of fetched large values
    void (*large_free)(void* list);

    // ---- Versioning (state selection; versioned edits) ----
    void* state_select;        // _DB_StateSelect (owner: state selection)
    void* state_select_params; // the copy of the connection's parameter lists
    void (*state_params_free)(void* params);
    DB_StreamOwned versioned_update; // versioned-update context, released in full
    DB_StreamOwned versioned_delete; // its cursors are dropped at every close

    // ---- Row locks (row-lock entry points) ----
    int32_t row_lock_pending;
    int (*row_lock_flush)(_DB_StreamRecord* stream);
    db2cli::SQLHSTMT row_lock_cursor;
    unsigned char row_lock_table[128];
    int32_t row_lock_flags;
    int32_t row_lock_pair[2]; // -1 -1
    int32_t row_lock_count;
    void* row_lock_buffer;

    // ---- XML column information (XML columns) ----
    DB_StreamOwned xml;

    // ---- Keyset (query set-up) ----
    int32_t keyset_id;    // -1 none
    int32_t keyset_index; // -1 none
    void* keyset;

    // ---- Dynamic parameters (DB_stream_set_parameter_info) ----
    int16_t param_count;
    DB_ParamDesc* params; // the caller's descriptions
    void* param_value;
    db2cli::SQLLEN* param_ind; // count words
    int16_t param_ind_count;
    void** param_dates; // 16-byte date buffer per date parameter
    int16_t param_dates_count;
    DB_ParamDesc* param_copy; // the server's descriptions in this layer's form
    int16_t param_copy_count;

    // ---- Extent of written features ----
    double ext_minx, ext_miny, ext_maxx, ext_maxy;
    double ext_minz, ext_maxz, ext_minm, ext_maxm;

    // ---- Describe and edit cache entries ----
    void* describe_entry;
    void* edit_entry;

    // ---- Search envelope of the spatial where element as its markers bind
    //      it (spatial search; state-select parameters) ----
    double search_envelope[4]; // minx, miny, maxx, maxy
    int32_t search_srid;

    // ---- The copy of the client's query description (db_set_queryinfo; freed
    //      with the record) ----
    _ZE_QueryInfo* queryinfo;
    int32_t num_tables; // the copy's tables and where clause
    WCHAR** tables;
    WCHAR* where;

    // ---- Prepared-cursor cache (dbcache) ----
    int32_t no_cache;              // adds nothing to the cache; kept across closes
    DB_CachedQuery* cached_cursor; // the cursor run, while attr.cached
    int32_t pending_id_flag;       // the pending id when the statement was made
    int32_t pending_id_value;

    // ---- The query statement with its clauses and fetch buffers (query
    //      streams, dbquery.h); released by every close ----
    DB_StreamOwned query;

    // ---- The INSERT with its value slots (insert streams, dbinsert.h);
    //      released by every close ----
    DB_StreamOwned insert;

    // ---- Extent of the shapes written (dbfeat): minimum x, minimum y,
    //      maximum x, maximum y, minimum z, minimum m, maximum z, maximum m;
    //      every pair is empty while extent_started is 0 ----
    int32_t extent_started;
    double extent[8];

    // ---- The names, where text and marks of an update or a table-delete
    //      stream (dbupdate.h, dbdelete_table.h); released by every close ----
    DB_StreamOwned update;

    // ---- The spatial reference found last for a coordinate reference
    //      (dbsref_io: db_get_srid); freed with the record ----
    SgCoordRefRec* sref_memo;
    int32_t sref_memo_srid;
    // ---- The spatial filters as the server set them (spatial search: the
    //      stream takes them over); freed by every close ----
    int16_t filter_count;
    ZE_FILTER* filters;
    int32_t filter_results; // per-filter results are wanted
};
typedef _DB_StreamRecord DB_StreamRecord;

// Makes a stream: 0, or -12 (stream out null) when memory runs out.
int DB_stream_init(_DB_StreamRecord** stream, _DB_ConnectionRecord* conn, const WCHAR* user,
                   const char* name, const DB_STREAM_SPEC* spec);
// Releases what the stream holds: F 0 a light close before the next
// operation, 1 a full close before the free; B frees the buffers too.
int DB_stream_close(_DB_StreamRecord* stream, int full, int free_buffers);
// Frees a fully closed stream record.
void DB_stream_free_record(_DB_StreamRecord* stream);
// Releases what a fully closed stream record holds, the record itself left
// to its owner.
void db_stream_release_record(_DB_StreamRecord* stream);

void db_free_attr_handle(DB_AttrHandle* handle, int free_buffers, int mode);
void db_free_feat_handle(DB_FeatHandle* handle, DB_AttrHandle* attr, int search_set,
                         int feature_state, int mode);

int DB_stream_set_rastercolumn_id(_DB_StreamRecord* stream, int32_t id);
// Keeps count, descriptions and value; sizes the lengths by engine type and
// makes the indicator words and date buffers: 0, -12.
int DB_stream_set_parameter_info(_DB_StreamRecord* stream, int16_t count, DB_ParamDesc* params,
                                 void* value);
// The client's dynamic parameters (the values DB_stream_set_parameter_info
// keeps) bound on def at consecutive markers from first_marker: 0, -65 (a
// date without its buffer), -114 (a type without a bind), -37, -42 or -51.
int db_stream_bind_parameter_values(_DB_StreamRecord* stream, DB_CLI_DEF* def, int first_marker);
int DB_stream_set_invalidshape_mode(_DB_StreamRecord* stream, int mode);

// Saves the connection's bind state into the stream when its statement is
// prepared: 0, or -12.
int db_stream_save_connection_flags(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);
