// The pieces of a spatial search that a layer kept in the database's own
// geometry type gives the search statement (such a layer has no grid
// table): the row source (the layer's table and the query's other tables),
// the window condition against a query geometry bound as an SDO_GEOMETRY
// constructor (mdsys.sdo_filter with 'querytype=window' for SDO_GEOMETRY,
// SDO_ANYINTERACT for SDO_TOPO_GEOMETRY), the shape's select items with the
// positions the fetch reads them at, and the binds of the window.
//
// A versioned search writes one condition per half of its row source (the
// half aliased "b" first, then "a"); the query geometry of the first half
// binds ":gtype1", ":srid1", ":elem_info1", ":ordinates1", the second the
// same names ending in 2. On a geodetic layer (layer mask 0x2) of a
// database of release 10 or later the geometry is taken through
// MDSYS.SDO_CS.VIEWPORT_TRANSFORM with ":srid3" (":srid4").
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_ConnectionRecord;
struct DB_SDA_DEF;
struct SQLStringBuilder;

// Switches of stream->spatial_type_flag that the statement records for the
// binds and the fetch; spatial_type_positions[0] is the row-id position
// among the result columns, [1] the number of business columns ahead of
// the shape.
enum {
    DB_SDO_ITEM_OBJECT = 0x1,       // the shape is read as an object
    DB_SDO_ITEM_ROWID_BEHIND = 0x2, // the shape and the row id behind it were added
    DB_SDO_ITEM_SINGLE = 0x4,       // one item (the shape or the row id) was added
    DB_SDO_ITEM_ROWID = 0x8,        // a row-id column is present
    DB_SDO_WINDOW_SECOND = 0x100,   // the half being written is the second
    DB_SDO_WINDOW_GEODETIC = 0x200, // the query geometry is transformed
};

// The row source: <owner>.<table> and the query's other tables, in a new
// buffer the caller frees (free()). 0, -12, or the parse's failure.
int S_get_external_sqltype_join_tables(_DB_StreamRecord* stream, WCHAR** list);
// Appends the window condition (versioned: for the half, 1 the first) or,
// outside a version, the row source and the WHERE condition. 0 or a
// negative code; other storage kinds append nothing.
int db_add_spatialtype_spatial_query(_DB_StreamRecord* stream, SQLStringBuilder* sql, int half);
// Appends the shape's select items (alias: the table alias of the select
// clause, column: the spatial column) and records their positions.
// item_written: an item precedes them (a comma goes first).
int S_add_spatialtype_feature_columns(_DB_StreamRecord* stream, SQLStringBuilder* sql,
                                      int base_filter, int item_written, const WCHAR* alias,
                                      const WCHAR* column);

// The query geometry of a search window: the rectangle of the envelope
// (minimum x, minimum y, maximum x, maximum y in layer coordinates) as an
// optimized rectangle of the layer's srid (0: none). The memory the binds
// point into lives here until the statement is done.
struct DB_SdoWindowBinds {
    int32_t gtype;
    int32_t srid;
    int16_t srid_ind;
    int32_t viewport_srid;
    int16_t viewport_ind;
    void* elem_info; // number tables
    void* ordinates;
    int16_t elem_info_ind;
    int16_t ordinates_ind;
    int16_t* elem_info_indp;
    int16_t* ordinates_indp;
};
// Fills the binds (0, or -12 / -51 when the number tables cannot be made).
int db_sdo_window_make(_DB_ConnectionRecord* conn, const double envelope[4], int32_t srid,
                       DB_SdoWindowBinds* window);
// Binds the window to the placeholders of the half (1 or 2); geodetic also
// binds ":srid3" or ":srid4". 0 or the bind's code.
int db_sdo_window_bind(DB_SDA_DEF* sda, DB_SdoWindowBinds* window, int half, int geodetic);
void db_sdo_window_free(_DB_ConnectionRecord* conn, DB_SdoWindowBinds* window);
// The query geometry of a half's window as the statement writes it (the
// first half ":gtype1" .. ":ordinates1"; geodetic: through the viewport
// transform with ":srid3", ":srid4").
const char* db_sdo_window_geometry(int second, int geodetic);
