#pragma once

// Features of layers whose shapes live in an SDO_GEOMETRY column of the
// business table: the stream's SDO_GEOMETRY section (the per-row objects of
// a buffer set from the connection's pool, bound or defined by position or
// name), the conversion of the engine's shapes into those objects for
// inserts, updates and search windows, and the way back from a fetched
// object to the engine's shape.
//
// Calling order: db_sqltype_allocate_define_buffers then
// db_sqltype_define_columns before a fetch, then db_sqltype_get_feature per
// fetched row; db_sqltype_allocate_buffers (or
// db_sqltype_alloc_insert_feature_array) then one of the bind operations
// before writing, then per row db_sqltype_buffer_feature (or
// db_sqltype_set_indicator2 for a row written without a shape). The section
// is made on first use and freed with the stream (its close hook).
//
// Results: 0 or a negative engine code; the Oracle side of a failure kept
// on the stream: -12 memory, -27 a fetched geometry with a NULL x or y,
// -51 an Oracle failure, -199 a shape that has no SDO_GEOMETRY form, -369
// a geodetic window outside the valid range (the row is buffered all the
// same), -1016 more ordinates than SDO_ORDINATE_ARRAY holds.

#include <cstdint>
#include <string>
#include <vector>

#include "dbsdo_convert.h"
#include "shapegeom.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_ConnectionRecord;
struct _ZE_ShapeRecord;
struct DB_SDA_DEF;
struct OCIType;
struct SDO_GEOMETRY_TYPE;
struct SDO_GEOMETRY_ind;

enum {
    DB_SDO_NO_EXPORT = -199,
    DB_SDO_ORDINATE_LIMIT = -1016,
    DB_SDO_ORA_ORDINATE_LIMIT = 22160,
};

// The stream's SDO_GEOMETRY section.
struct DB_SDO_BUFFERS {
    // the objects of the buffer set (the pool's), one per row
    OCIType* geometry_tdo;
    void** geometries;
    void** geometry_inds;
    SDO_GEOMETRY_TYPE* current; // the value of the row being read
    SDO_GEOMETRY_ind* current_ind;
    int32_t element_count; // entries of its element-info collection
    int32_t ordinate_count;

    // the separate binds of a search window: the set's collections and
    // points, the section's values and indicators (rows entries each)
    OCIType* elem_tdo;
    void** elem_infos;
    OCIType* ordinate_tdo;
    void** ordinates;
    OCIType* point_tdo;
    void** points;
    std::vector<void*> point_inds;
    std::vector<int32_t> gtypes;
    std::vector<int32_t> srids;
    std::vector<int16_t> gtype_inds;
    std::vector<int16_t> srid_inds;
    std::vector<int16_t> elem_inds;
    std::vector<int16_t> ordinate_inds;

    int32_t point_mode; // writing: points go to SDO_POINT; reading: the value is one
    int32_t has_z, has_m;
    int32_t define_ready, bind_ready;
    int32_t collections_dirty;
    int32_t rows;
    SG_SHAPE work_shape;  // receives fetched geometries
    int32_t search_mode;  // the stream binds a search window
    int32_t search_bound; // a window is bound
    int32_t second_set;   // the statement holds the ":gtype2" set as well
    int32_t spatial_release;
    int32_t build_feature; // a fetch builds the compressed feature
    int32_t layer_srid;    // of the layer's SDO metadata, 0 none
    int32_t metadata_layer;
    double metadata_tolerance[2]; // of the metadata's first two dimensions

    // conversion
    uint8_t* shape_buffer;
    int32_t shape_capacity;
    int32_t imported_type;
    sdoGEOMETRY_Ptr export_record;
    sdoGEOMETRY import_record;
    int32_t null_geometry;
    int32_t geodetic_query;
    int32_t bad_ordinate;
    int32_t extent_query; // a fetch copies the rectangle into the extent accumulator

    // the columns of an edit's list (db_sqltype_set_annocad_info)
    int32_t spatial_present;              // the list names the layer's spatial column
    int32_t spatial_position;             // its position, -1 none
    int32_t cad_position;                 // "ZE_ANNO_CAD_DATA", -1 none
    int32_t text_position;                // "ZE_ANNO_TEXT", -1 none
    int32_t columns_extended;             // the list was extended by the two columns
    std::vector<std::u16string> appended; // the extended list
    int32_t appended_count;

    // work arrays of whole-collection reads
    std::vector<void*> element_values;
    std::vector<void*> element_inds;

    // the shape column of a query stream (dbsdo_query)
    int32_t query_position = -1;    // its fetch position, -1 none
    int32_t query_hidden = 0;       // appended behind the query's columns
    int32_t query_search = 0;       // the rows come from the search's statement
    int32_t query_id_position = -1; // the fetched row-id column of a search, -1 none
    DB_SDA_DEF* query_sda = nullptr;
    struct DB_SearchCursor* query_kept = nullptr; // the cache's cursor query_sda is
    struct DB_SdoWindowBinds* query_window = nullptr;
};

// The stream's section (made on first use; null without memory).
DB_SDO_BUFFERS* db_sqltype_section(_DB_StreamRecord* stream);

int db_sqltype_init(_DB_StreamRecord** stream);
void db_sqltype_free(_DB_StreamRecord* stream);
void S_sdoGeometry_initialize(sdoGEOMETRY* record);

int db_sqltype_allocate_define_buffers(_DB_StreamRecord* stream);
int db_sqltype_allocate_buffers(_DB_StreamRecord* stream);
int db_sqltype_define_columns(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int position);
// The window placeholders (":gtype1", ":srid1", ":elem_info1",
// ":ordinates1" or ":point", and the second set): 0 or -51.
int db_sqltype_bind_columns(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
// ":sdo1" to the geometry objects: 0 or -51.
int db_sqltype_bind_columns2(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
// Appends ":sdo1" to a SET clause (room: its units) and decides point mode;
// returns point mode.
int db_sqltype_add_update_stmt(_DB_StreamRecord* stream, WCHAR* set_clause, size_t room);

// Converts the feature (a search window in search-shape mode: the stream's
// filter shape is passed) into row `row` of the buffers.
int db_sqltype_buffer_feature(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t row);
int db_sqltype_buffer_element(_DB_StreamRecord* stream, int32_t row);
int db_sqltype_buffer_element2(_DB_StreamRecord* stream, int32_t row);
void S_buffer_NilShape(_DB_StreamRecord* stream, int32_t row);
int S_xform_srch_pt_unit_geod_win(DB_SDO_BUFFERS* section, sdoGEOMETRY* record);
// Indicators of a row written without its own shape: -1 a NULL geometry,
// 0 the row's buffered values stand.
void db_sqltype_set_indicator2(_DB_StreamRecord* stream, int16_t indicator, int32_t row);
void db_sqltype_set_indicator(_DB_StreamRecord* stream, int16_t indicator, int32_t row);

// Finds the spatial, annotation and CAD columns of an edit's column list
// (owner- and table-qualified names allowed); on a layer with annotation or
// CAD whose list names the spatial column but neither of the two, the list
// is extended by "ZE_ANNO_CAD_DATA" (and "ZE_ANNO_TEXT" with annotation).
// 0 or -12.
int db_sqltype_set_annocad_info(_DB_StreamRecord* stream, const WCHAR* const* names, int32_t count);
int32_t db_sqltype_get_gtype(const _DB_StreamRecord* stream, int32_t shape_type);
int32_t S_get_base_gtype(int32_t release, int32_t gtype);
int S_check_coordref(SG_COORDREF coordref, SG_COORDREF other);

// ---- Fetch ----

// Turns fetched row `row` into the work shape and *feature (null: the work
// shape only). 0 with null_geometry set for a NULL value.
int db_sqltype_get_feature(_DB_StreamRecord* stream, int32_t row, _ZE_ShapeRecord* feature);
// The section's shape buffer (its first size bytes: a fetched shape's form
// with its curves, before densifying) as the feature's CAD payload, tagged
// "CaD". 0, -65, -999 (memory).
int S_sqltype_add_curves_to_cad(DB_SDO_BUFFERS* section, _ZE_ShapeRecord* feature, int32_t size);
int32_t db_sqltype_ops_get_gtype(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* section, int32_t row);
int db_sqltype_ops_is_point(const SDO_GEOMETRY_ind* indicators, int32_t kind);
void db_sqltype_get_SdoPoint(_DB_StreamRecord* stream);
int db_sqltype_get_ElementInfo(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* section);
int db_sqltype_get_Ordinates(_DB_ConnectionRecord* conn, DB_SDO_BUFFERS* section);
int S_filter_EType0(sdoGEOMETRY* record);
int db_sqltype_check_feature_coordrefs(_DB_StreamRecord* stream);
// Prepares "SELECT <spatial column> from <table>" on the stream's own
// statement with its define.
int db_sqltype_prepare_feature_query(_DB_StreamRecord* stream);
