#pragma once

// Features of layers kept in an ST_GEOMETRY column of the business table
// (storage kind 0x4000000): the stream's ST_GEOMETRY section, the row fill
// of inserts and updates (each row's ST_GEOMETRY object bound to ":st1",
// its points locator handed back by "RETURNING ... .points INTO
// :points_out" and the points written into it after the execute), the
// defines of queries (the whole object, or attribute by attribute: row id,
// points, numpts, entity, envelope, area and len, rowid), and the way from
// a fetched row to the engine's feature record, with the read of points too
// long for the fetch through the row's locator.
//
// The current feature of a write or a fetch is the stream's shape
// (`stream->shape`). Calling order, writing: db_stgeom_set_insert_info,
// db_stgeom_alloc_bind_buffers and db_stgeom_bind_insert_update_cursor (or
// db_stgeom_alloc_insert_feature_array), then per row
// db_stgeom_set_insert_update_bind2 (or db_stgeom_set_update_row, or
// db_stgeom_set_indicator for a row without a shape), the caller's
// execute, then db_stgeom_write_buffered_points (rows buffered) or
// db_stgeom_execute_feature (a single row). Reading:
// db_stgeom_alloc_define_buffers, db_stgeom_define_columns, the fetch, then
// per row db_stgeom_copy_feature (or db_stgeom_get_type_columns and
// db_stgeom_copy_shape). The section is made on first use and freed with
// the stream (its close hook).
//
// Results: 0 or a negative engine code: -12 memory, -51 an Oracle failure
// (recorded on the stream), -1 points that do not fit beside buffered rows.

#include <cstdint>
#include <string>
#include <vector>

#include "dbfeat.h"
#include "dbobject.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_ShapeRecord;
struct DB_SDA_DEF;
struct OCIType;

enum { DB_STGEOM_ROWID_BYTES = 36 };

// The ST attributes of the current fetched row, in coordinates.
struct DB_StgeomCurrent {
    int32_t entity, numpts;
    double minx, miny, maxx, maxy, minz, maxz, minm, maxm, area, len;
};

struct DB_STGEOM_BUFFERS {
    int32_t rows = 0; // N, the stream's array size
    OCIType* tdo = nullptr;
    std::vector<void*> objects;         // st_objects (owned)
    std::vector<void*> null_structs;    // st_null_structs (the objects' own)
    OCILobLocator** locators = nullptr; // st_points_locators (owned, N)
    // The locators of rows an update returned beyond the N (owned), and
    // the count of rows the last execute returned.
    std::vector<OCILobLocator*> more_locators;
    int32_t returned = 0;
    std::vector<uint16_t> out_rcodes; // st_points_out
    std::vector<uint32_t> out_lens;
    std::vector<int16_t> out_inds;
    std::vector<int16_t> in_inds;
    int32_t dummy_in = 0;
    std::vector<int32_t> srids;   // st_srids
    LONG srid_layer = 0;          // the layer the srid was looked up for
    LONG srid = 0;                // 0: not looked up
    int32_t object_position = -1; // insert: the column's 0-based place; query: define position
    int32_t points_position = 0;  // 1-based define position of the points item
    int32_t columns_selected = 0;
    int32_t shape_in_predicate = 0;

    // The rows of a batch (in coordinates; the Z and measure indicators).
    std::vector<int32_t> numofpts;
    std::vector<int16_t> entity;
    std::vector<double> eminx, eminy, emaxx, emaxy, eminz, emaxz, min_measure, max_measure, area,
        len;
    std::vector<int16_t> z_inds, m_inds, points_inds;
    std::vector<int32_t> points_lens;
    std::vector<unsigned char> points; // the points area
    size_t points_used = 0;
    size_t points_capacity = 0;
    const unsigned char* oversized = nullptr; // a feature's own buffer, not copied
    int32_t oversized_size = 0;
    int32_t rows_buffered = 0;
    int32_t since_commit = 0;
    ZE_INT64 batch[4] = {2147483647, 2147483647, 0, 0};
    int32_t flush_pending = 0;
    int32_t no_auto_lock = 0;

    // Fetch: the current row, the attribute-form define targets, the
    // points slots of the fetch, the read buffers.
    DB_StgeomCurrent current{};
    std::vector<double> d_minx, d_miny, d_maxx, d_maxy, d_area, d_len;
    std::vector<int32_t> d_entity, d_numpts, d_fid;
    std::vector<char> d_rowids; // DB_STGEOM_ROWID_BYTES per row
    std::vector<int16_t> d_entity_inds, d_area_inds, d_len_inds, shared_inds;
    int32_t object_form = 0;     // queries read the whole object (set by the query set-up)
    int32_t attribute_form = 0;  // the last defines were attribute-wise
    int32_t version_columns = 0; // area and len are defined too
    int32_t slot_bytes = 0;      // points bytes reserved per row
    std::vector<char> slots;
    std::vector<int16_t> slot_inds;
    std::vector<uint16_t> slot_lens;
    std::vector<uint16_t> slot_rcodes;
    std::vector<char> read_buffer;       // ordinary streams
    std::vector<std::vector<char>> kept; // search streams: one per read
    int32_t kept_mark = 0;
    std::u16string select_items;
    int32_t query_position = -1; // the shape column of a query stream, -1 none
    int32_t query_hidden = 0;    // appended behind the query's columns
    int32_t query_search = 0;    // the rows come from the search's statement
    DB_SDA_DEF* query_sda = nullptr;
    struct DB_SearchCursor* query_kept = nullptr; // the cache's cursor query_sda is
    double window[4] = {0, 0, 0, 0};              // the search envelope, layer coordinates
};

// The stream's section (made on first use; null without memory or stream).
DB_STGEOM_BUFFERS* db_stgeom_section(_DB_StreamRecord* stream);
// The section's per-row objects and locators (made once per stream for its
// array size): 0, -12 or -51.
int db_stgeom_give_objects(_DB_StreamRecord* stream, DB_STGEOM_BUFFERS* section);

// ---- Writing ----------------------------------------------------------------------------

void db_stgeom_set_insert_info(_DB_StreamRecord* stream, const WCHAR* const* names, int count);
int db_stgeom_alloc_bind_buffers(_DB_StreamRecord* stream);
int db_stgeom_bind_insert_update_cursor(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
int db_stgeom_alloc_insert_feature_array(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
int db_stgeom_set_insert_update_bind2(_DB_StreamRecord* stream);
int db_stgeom_set_update_row(_DB_StreamRecord* stream);
int db_stgeom_set_indicator(_DB_StreamRecord* stream, int16_t value, int32_t row, int count);
int db_stgeom_write_buffered_points(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int skip_null_rows);
int db_stgeom_execute_feature(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
int db_stgeom_execute_feature_update(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
// Batches of a buffered insert stream: the row's shape (null: a NULL value)
// filled into the next object and its points buffered (-1 when they do not
// fit beside the rows buffered: the batch is written first, then the row
// again, alone, whatever its size). The rows' attributes are buffered by the
// caller in the same order; the batch is executed as one array, its area
// locked first (db_stgeom_lock_batch: 0 or the lock's refusal), then
// db_stgeom_write_buffered_points (skip_null_rows 1) writes the points and
// releases the lock, or db_stgeom_drop_rows forgets the batch.
int db_stgeom_buffer_row(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature);
int32_t db_stgeom_rows_buffered(const _DB_StreamRecord* stream);
int32_t db_stgeom_row_capacity(const _DB_StreamRecord* stream);
// 1 when the batch's one row is larger than the points area: its points are
// the caller's feature's own, so the batch is written before the next row.
int db_stgeom_oversized_pending(const _DB_StreamRecord* stream);
int db_stgeom_lock_batch(_DB_StreamRecord* stream);
void db_stgeom_drop_rows(_DB_StreamRecord* stream, int release_lock);
// The stream takes no automatic lock of its batches' areas.
void db_stgeom_set_no_auto_lock(_DB_StreamRecord* stream, int no_lock);
// The slot of this storage kind's auto-lock callback (set with the binary
// kind's by the insert set-up, always with the same server function).
DB_FeatureAutoLock db_stgeom_set_auto_lock_func(DB_FeatureAutoLock function);

// ---- Reading ----------------------------------------------------------------------------

int db_stgeom_alloc_define_buffers(_DB_StreamRecord* stream);
// position: the object's (object form) or the row-id item's (attribute
// form) 1-based define position; the points item is at points_position.
int db_stgeom_define_columns(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int position);
void db_stgeom_get_type_columns(_DB_StreamRecord* stream, int32_t row);
int db_stgeom_copy_shape(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t row);
int db_stgeom_get_points(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t row);
int db_stgeom_copy_feature(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t row, LONG fid);
int db_stgeom_gen_select_cols(_DB_StreamRecord* stream);

// ---- The shape column of a query stream (dbstgeom_query.cpp) -------------------------------
//
// A query of an ST_GEOMETRY layer whose select list holds the shape column
// reads it as the whole object (its points with it): the array fetch
// defines the column on the section's objects (one per row, so the
// attribute arrays hold at most as many rows as the section) and each row's
// object becomes the caller's shape. No feature table is read.

// 1 when the stream's layer keeps its shapes in an ST_GEOMETRY column.
int db_stgeom_query_serves(const _DB_StreamRecord* stream);
void db_stgeom_query_reset(_DB_StreamRecord* stream);
// At execution: the shape column (-1 none) made an object column: 0, 1
// when the query returns no shapes, or the section's error.
int db_stgeom_query_init(_DB_StreamRecord* stream, int32_t column);
int32_t db_stgeom_query_rows(const _DB_StreamRecord* stream, int32_t rows);
// 1 when fetch position `position` (0-based) is the shape column.
int db_stgeom_query_is_shape(const _DB_StreamRecord* stream, int32_t position);
int db_stgeom_query_define(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t position);
// The shape of fetched row `row` into shape: 0, 1 for a NULL shape, or the
// copy's code.
int db_stgeom_query_row_shape(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t row,
                              _ZE_ShapeRecord* shape);

// A condition over a layer whose shapes live in the table's own spatial
// type column reaches the shapes' attributes through the table: "S.NUMOFPTS",
// "S.ENTITY", "S.EMINX" .. "S.EMAXZ", "S.MIN_MEASURE", "S.MAX_MEASURE",
// "S.AREA" and "S.LEN" (S the spatial column, any case, outside literals,
// not part of a longer name) become on an ST_GEOMETRY layer the type's
// attributes of "T.S" (NUMPTS, ENTITY, MINX .. MAXZ, MINM, MAXM, AREA, LEN)
// and on an SDO_GEOMETRY layer the geometry functions' values for "T.S"
// (T the layer's table; in a versioned query the alias of the table's
// subquery, which carries the shape). Other layers' text is returned as it
// is.
std::u16string db_spatialtype_parse_where_clause(const _ZE_LayerRecord* layer,
                                                 const std::u16string& where,
                                                 const std::u16string& versioned_alias = u"");

// ---- Enabling a user table (dbstgeom_layer.cpp) ---------------------------------------------

// Adds the layer's ST_GEOMETRY column to its table ("ALTER TABLE ... ADD
// (<column> <owner>.ST_GEOMETRY NULL) LOB (<column>.points) <storage>", the
// storage of the layer keyword's ST_GEOM_LOB_STORAGE or the default), or
// takes the column the table has, then makes the layer's domain index
// unless the layer is in load-only mode or has no grid sizes: 0, the
// Oracle number of a failed ADD, or the index's code.
struct _DB_ConnectionRecord;
struct ZE_REGINFO;
int db_stgeom_enable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                           const ZE_REGINFO* reg);
// 0 when the layer's column is of the ST_GEOMETRY type, -196 when it is of
// another, or the describe's failure (-51 for the DBMS's).
int db_stgeom_column_of_type(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);

// ---- The search (dbstgeom_search.cpp) -----------------------------------------------------
//
// A spatial search of an ST_GEOMETRY layer runs the query's own statement
// with the envelope condition "ST_EnvIntersects(<table>.<column>,:1,:2,:3,:4)
// = 1" (the search envelope in the layer's coordinates) added to its WHERE
// clause; the statement selects the shape behind the query's columns when
// the query does not, and every fetched row's shape is tested exactly
// against the stream's filters: the rows that pass are handed out, with
// their per-filter result words. Versioned tables, key sets, log files and
// row locks are not served by the search (-66).

int db_stgeom_search_execute(_DB_StreamRecord* stream);
DB_SDA_DEF* db_stgeom_query_sda(_DB_StreamRecord* stream);
int db_stgeom_query_is_search(const _DB_StreamRecord* stream);
int db_stgeom_query_fetch_row(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                              int32_t* masks);
void db_stgeom_query_free(_DB_StreamRecord* stream);
