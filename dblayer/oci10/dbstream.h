#pragma once

// _DB_StreamRecord: the database layer's context of one client stream. Its
// first fields are the ones every statement of a stream needs (the stream's
// connection and its extended error record); the stream code adds its own
// groups of fields after them.

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_QueryInfo;
struct _ZE_LayerRecord;
struct ZE_KEYSET_PARAMS;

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
    WCHAR* user_name;             // the stream's user (set with the stream)
    int32_t spatial_constraints;  // number of spatial constraints
    int32_t attribute_constraint; // 1 when the query has an attribute constraint
    int32_t joins_feature_table;  // 1 when the main statement joins the feature table
    int32_t selects_spatial_column;
    int32_t shape_position; // select-list position of a shape column, -1 none
    int32_t union_select;
    int32_t feature_buffer_rows; // the feature buffer's two counters
    int32_t feature_buffer_next;
    int32_t query_plan; // 1-7
};
