// Records and values that cross the engine's message channel, in their
// in-memory form. The channel writes and reads each of them field by field
// in a fixed wire layout (little-endian on the socket channel); nothing here
// is ever copied onto the wire as a block of memory.
#pragma once

#include <ctime>

#include "zeltypes.h"

// A column definition (UTF-16 form).
enum { ZE_MAX_COLUMN_LEN = 32 };
struct ZE_COLUMN_DEFW {
    WCHAR column_name[ZE_MAX_COLUMN_LEN];
    LONG zel_type;
    LONG size;
    SHORT decimal_digits;
    BOOL nulls_allowed;
    SHORT row_id_type;
};
// Column type codes.
enum {
    ZE_INT16_TYPE = 1,
    ZE_INT32_TYPE = 2,
    ZE_FLOAT32_TYPE = 3,
    ZE_FLOAT64_TYPE = 4,
    ZE_STRING_TYPE = 5,
    ZE_BLOB_TYPE = 6,
    ZE_DATE_TYPE = 7,
    ZE_SHAPE_TYPE = 8,
    ZE_RASTER_TYPE = 9,
    ZE_XML_TYPE = 10,
    ZE_INT64_TYPE = 11,
    ZE_UUID_TYPE = 12,
    ZE_CLOB_TYPE = 13,
    ZE_NSTRING_TYPE = 14,
    ZE_NCLOB_TYPE = 15,
};

// A segment of a large object, or a whole one: length and data.
struct ZE_BLOB_INFO {
    LONG blob_length;
    CHAR* blob_buffer;
};

// Units the reader gives each table name of a construct.
enum { ZE_CONSTRUCT_TABLE_UNITS = 194 };

// A dynamic-bind input description of a query: column type and length.
struct ZE_INPUT_DESC {
    LONG zel_type;
    LONG length;
};

// A query's keyset: keyset id, keyset column, target table and column.
enum { ZE_KEYSET_COLUMN_UNITS = 32, ZE_KEYSET_TABLE_UNITS = 226, ZE_KEYSET_TARGET_UNITS = 260 };
struct ZE_KEYSET_PARAMS {
    LONG keyset_id;
    WCHAR keyset_column[ZE_KEYSET_COLUMN_UNITS];
    WCHAR target_table[ZE_KEYSET_TABLE_UNITS];
    WCHAR target_column[ZE_KEYSET_TARGET_UNITS];
};

// The text form of a UUID: 38 characters and a terminator.
enum { ZE_UUID_TEXT_LEN = 38 };
