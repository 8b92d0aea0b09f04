// Records of the engine's public interface that the client core reads,
// copies and checks: SQL constructs, column and index definitions, envelopes
// and the column bind record of a stream.
#pragma once

#include "zeltypes.h"

// The records that also cross the message channel live with the channel
// (zelwire.h); a tree without it gets the same records here.
#if __has_include("zelwire.h")
#include "zelwire.h"
#else
enum { ZE_MAX_COLUMN_LEN = 32 };
struct ZE_COLUMN_DEFW {
    WCHAR column_name[ZE_MAX_COLUMN_LEN];
    LONG zel_type;
    LONG size;
    SHORT decimal_digits;
    BOOL nulls_allowed;
    SHORT row_id_type;
};
struct ZE_INPUT_DESC {
    LONG zel_type;
    LONG length;
};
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
#endif

enum {
    ZE_MAX_TABLE_NAME_LEN = 259, // one table slot of an SQL construct
    ZE_INDEX_NAME_LEN = 160,     // index names: at most 159 characters
    ZE_INDEX_COLUMN_LEN = 33,    // column names of an index definition
};

// Row-id kinds of a column.
enum {
    ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL = 1,
    ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER = 2,
    ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE = 3,
};

// A column definition, narrow form (52 bytes; the UTF-16 form is
// ZE_COLUMN_DEFW).
struct ZE_COLUMN_DEF {
    CHAR column_name[ZE_MAX_COLUMN_LEN];
    LONG zel_type;
    LONG size;
    SHORT decimal_digits;
    BOOL nulls_allowed;
    SHORT row_id_type;
};

// An index definition: its column names are one block of pointers and
// texts, its ascending flags a separate array.
struct ZE_INDEX_DEFW {
    SHORT num_columns;
    WCHAR** column_name;
    WCHAR index_name[ZE_INDEX_NAME_LEN];
    BOOL unique;
    BOOL* ascending;
};
struct ZE_INDEX_DEF {
    SHORT num_columns;
    CHAR** column_name;
    CHAR index_name[ZE_INDEX_NAME_LEN];
    BOOL unique;
    BOOL* ascending;
};

// An envelope in the 64-bit system units of a coordinate reference.
struct ZE_SYSTEM_ENVELOPE {
    ZE_INT64 minx;
    ZE_INT64 miny;
    ZE_INT64 maxx;
    ZE_INT64 maxy;
};

// The bind record of one column of a stream: state (0 nothing, 1 set or
// taken, 2 bound to the caller's variable), the caller's variable and null
// indicator, and whether it was bound through a narrow entry.
struct ZES_COLUMN_BIND {
    LONG state;
    void* data;
    SHORT* indicator;
    BOOL narrow;
};

// Shape-type mask bits of a layer.
enum {
    ZE_MASK_NIL = 0x1,
    ZE_MASK_POINT = 0x2,
    ZE_MASK_LINE = 0x4,
    ZE_MASK_SIMPLE_LINE = 0x8,
    ZE_MASK_AREA = 0x10,
    ZE_MASK_3D = 0x10000,
    ZE_MASK_MULTIPART = 0x40000,
    ZE_MASK_MEASURED = 0x80000,
    ZE_MASK_ANNOTATION = 0x200000,
    ZE_MASK_CAD = 0x400000,
};
