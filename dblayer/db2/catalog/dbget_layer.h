#pragma once

// Layer records of a DB2 instance: a row of LAYERS joined to its primary
// and secondary spatial references (the extender's reference systems with
// the engine's SPATIAL_REFERENCE_AUX tolerances) read into the engine's
// layer record, and the small accessors the shared layers-cache code uses
// to reach the connection and stream records.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

// The 44 columns of every layer read, in their order.
extern const char* const DB_LAYER_SELECT_LIST;
// The FROM clause of a single read (%U: LAYERS, the reference systems,
// SPATIAL_REFERENCE_AUX, the reference systems, SPATIAL_REFERENCE_AUX),
// ending in "WHERE ly.srid = sr.srs_id"; callers append their conditions.
extern const char* const DB_LAYER_FROM_CLAUSE;

// Engine codes of the layer reads.
enum {
    DB_LAYER_NOEXIST = -20,
    DB_LAYER_NO_ACCESS = -25,
    DB_LAYER_TOO_MANY = -133 // a query names more than one layer
};

enum {
    DB_DBMS_DB2 = 8,
    DB_LAYER_DEFINITION_BYTES = 1024, // definition text of a single read
    DB_LAYER_BIND_KINDS = 5,
    DB_LAYER_BIND_DATABASE = 0,
    DB_LAYER_BIND_TABLE = 1,
    DB_LAYER_BIND_OWNER = 2,
    DB_LAYER_BIND_OTHER = 3,
    DB_LAYER_BIND_INTEGER = 4,
    // The coordinate reference's status word: the reference holds no values.
    DB_COORDREF_NOT_SET = 16
};

// The parameter markers of a read's WHERE text, bound in the order of kinds.
struct DB_LayerBindSet {
    WCHAR database[32];
    WCHAR table[160];
    WCHAR owner[32];
    WCHAR other[32];
    int32_t value;
    int32_t kinds[DB_LAYER_BIND_KINDS];
    int32_t kind_count;
};

// Reads one layer with sql (the select list, then FROM and WHERE). With
// into_cache set the row goes to the layers cache (db_layer_cache_copy with
// mode cache_mode, stamped with stamp) and *layer becomes the cached entry;
// else it is copied into *layer, whose coordinate references are kept
// (created when missing; a missing secondary stays missing). 0, -20 (no
// row), -25 (the table is missing), -51, -12.
int db_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* sql,
                      _ZE_LayerRecord** layer, const DB_LayerBindSet* binds, int32_t cache_mode,
                      int into_cache, int32_t stamp = 0);

int DB_dbms_get_id();
int DB_layers_table_migrate(_DB_ConnectionRecord* conn, const WCHAR* name);

void db_layer_buffer_set_alloc_flag(_DB_ConnectionRecord* conn, int32_t flag);
int db_layer_buffer_is_allocated(_DB_ConnectionRecord* conn);
void db_layer_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int32_t flag);
int db_layer_coordref_is_allocated(_DB_ConnectionRecord* conn);
void db_layer_sec_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int32_t flag);
int db_layer_sec_coordref_is_allocated(_DB_ConnectionRecord* conn);
void db_access_query_set_init_flag(_DB_ConnectionRecord* conn, int32_t flag);
int db_access_query_is_initialized(_DB_ConnectionRecord* conn);

const WCHAR* db_stream_get_username(_DB_StreamRecord* stream);
void db_stream_set_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer);
_ZE_LayerRecord* db_stream_get_layer(_DB_StreamRecord* stream);

// The server's registration lookup (CB_registration_get_by_name); -220
// when the server installed none.
int db_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_REGINFO* reg);
// The time of the layer's last change from the server's lookup
// (layer_get_time_of_last_DDL); the current time without one.
int32_t db_layer_get_TLM(_DB_ConnectionRecord* conn, LONG layer_id);

// ---- The walk over every layer ------------------------------------------------------

// The first, then each further layer in ascending id: 0, -4 after the last,
// another code on failure (the walk is then gone). out keeps its own
// coordinate references; a missing primary (or a secondary the layer has)
// is created for it and the connection's allocated flag says so. A first
// call while a walk runs starts it again.
int DB_layer_first(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out);
int DB_layer_next(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out);
// sql given: a new walk over its rows; null: the walk's next record.
int db_layer_next(_DB_ConnectionRecord* conn, const WCHAR* sql, _ZE_LayerRecord* out);
// Frees an unfinished walk of the connection.
void db_layer_walk_free(_DB_ConnectionRecord* conn);
// The layers of a walk that has fetched them all, with their privilege
// slots (either out may be null): their count, 0 without such a walk.
int32_t db_layer_walk_records(_DB_ConnectionRecord* conn, _ZE_LayerRecord** records,
                              int32_t** privileges);

// The ids of the view layers on a base layer, appended to *ids (malloc'ed,
// grown by ten; the caller frees it) after the *count ids it holds: 0, -12,
// -51.
int DB_view_layer_get_ids(_DB_ConnectionRecord* conn, LONG base_layer_id, int32_t* count,
                          LONG** ids);

// ---- The layers of a query --------------------------------------------------------

// Reads the layers of the query's tables with sql (the select list, FROM
// and WHERE; its markers bound from binds, bind_count sets in order) in
// batches of eight rows and adds to the layers cache those whose spatial
// column one of the query's columns names ("*" names every one), the last
// made the stream's layer; when no column names one, the layers of the
// query's tables. 0, -37 (no row at all), -133 (more than one spatial
// column), -12, -51.
int _db_construct_layers_cache(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                               const DB_LayerBindSet* binds, int32_t column_count, WCHAR** columns,
                               int32_t table_count, WCHAR** tables, const WCHAR* sql,
                               int32_t bind_count);
