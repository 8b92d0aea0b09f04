// Streams: a connection's channel for one query or edit at a time
// (ZE_STREAM): queries by columns and SQL construct, by a query description
// or by SQL text, spatial constraints (ZE_FILTER, narrow ZE_FILTERA),
// fetching rows and reading their columns, inserts, updates and deletes
// with bound or set column values, large objects (ZE_BLOB_INFO,
// ZE_CLOB_INFO, ZE_NCLOB_INFO), log files of a query's rows, table
// statistics of a stream; and the connection-wide stream settings
// (ZE_STREAM_SPEC).
#ifndef ZEL_ZEL_STREAM_H
#define ZEL_ZEL_STREAM_H

#ifdef __cplusplus
#include <ctime>
#else
#include <time.h>
#endif

#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_errors.h"
#include "zel_log.h"
#include "zel_schema.h"
#include "zeltypes.h"

// ---- Spatial filters.

enum {
    ZE_SHAPE_FILTER = 1,
    ZE_ID_FILTER = 2,
    ZE_FILTER_TABLE_UNITS = 226,
    ZE_FILTER_COLUMN_UNITS = 32,
    // Room of a filter's compiled comparison text as the channel reads it.
    ZE_FILTER_CBM_SLOT = 256,
};
// A spatial filter of a query: the layer's table and shape column, a shape
// (ZE_SHAPE_FILTER) or the id of a feature of id_table (ZE_ID_FILTER), the
// search method (SM_* of zel_data.h), and whether the relation must hold
// (truth) or not.
struct ZE_FILTER {
    WCHAR table[ZE_FILTER_TABLE_UNITS];
    WCHAR column[ZE_FILTER_COLUMN_UNITS];
    LONG filter_type;
    ZE_SHAPE shape; // shape filters
    LONG id;        // id filters
    WCHAR id_table[ZE_FILTER_TABLE_UNITS];
    LONG method;
    BOOL truth;
    WCHAR* cbm_source;     // the caller's comparison text (method 16)
    char* cbm_object_code; // its compiled form as it travels
};
// The narrow form: texts in the process's code page, no compiled
// comparison.
struct ZE_FILTERA {
    CHAR table[ZE_FILTER_TABLE_UNITS];
    CHAR column[ZE_FILTER_COLUMN_UNITS];
    LONG filter_type;
    ZE_SHAPE shape;
    LONG id;
    CHAR id_table[ZE_FILTER_TABLE_UNITS];
    LONG method;
    BOOL truth;
    CHAR* cbm_source; // the comparison text of method 16
};

// ---- Large objects: a length in bytes and the data (binary, UTF-16 text,
// or text in the connection's code page for the narrow form).
typedef struct ZE_BLOB_INFO {
    LONG blob_length;
    CHAR* blob_buffer;
} ZE_BLOB_INFO;
typedef struct ZE_CLOB_INFO {
    LONG clob_length;
    WCHAR* clob_buffer;
} ZE_CLOB_INFO;
typedef struct ZE_CLOB_INFOA {
    LONG clob_length;
    CHAR* clob_buffer;
} ZE_CLOB_INFOA;
typedef struct ZE_NCLOB_INFO {
    LONG nclob_length;
    WCHAR* nclob_buffer;
} ZE_NCLOB_INFO;

// An XML document's stored form as a row carries it (its fields belong to
// the library).
typedef struct ZE_XMLDOC ZE_XMLDOC;

// The connection-wide stream settings: the three sizes of a row buffer
// (smallest and largest byte count, fewest rows), the largest value array,
// the byte estimates of attributes, shape points and large objects, the
// largest large object, the connection's pool size and the byte capacity of
// a raster buffer.
typedef struct ZE_STREAM_SPEC {
    LONG min_size;
    LONG max_size;
    LONG min_objects;
    LONG max_array_size;
    LONG attribute_bytes;
    LONG shape_point_bytes;
    LONG blob_byte;
    LONG max_bytes_per_blob;
    LONG stream_pool_size;
    LONG raster_buffer_size;
} ZE_STREAM_SPEC;

// A dynamic-bind input description (of a query's parameters, of a
// server-side plug-in's input values): column type and length.
typedef struct ZE_INPUT_DESC {
    LONG zel_type;
    LONG length;
} ZE_INPUT_DESC;

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelstream_entries.h"

#include "zel_declare_end.h"

#endif
