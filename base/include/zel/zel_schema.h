// Tables, columns and the instance: column and index definitions, the
// calls that create, describe, alter, list, grant and delete tables and
// their indexes, column descriptions (ZE_COLUMNINFO) and column
// statistics (ZE_STATS); the instance's descriptions (ZE_INSTANCEINFO) and
// its server configuration (ZE_SERVERINFO); XML documents, tags, indexes
// and columns.
#ifndef ZEL_ZEL_SCHEMA_H
#define ZEL_ZEL_SCHEMA_H

#ifdef __cplusplus
#include <ctime>
#else
#include <time.h>
#endif

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// ---- Column and index definitions.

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

enum {
    ZE_MAX_COLUMN_LEN = 32,      // column names: 31 characters and a terminator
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

// A column definition, UTF-16 and narrow forms (52 bytes narrow).
typedef struct ZE_COLUMN_DEFW {
    WCHAR column_name[ZE_MAX_COLUMN_LEN];
    LONG zel_type;
    LONG size;
    SHORT decimal_digits;
    BOOL nulls_allowed;
    SHORT row_id_type;
} ZE_COLUMN_DEFW;
typedef struct ZE_COLUMN_DEF {
    CHAR column_name[ZE_MAX_COLUMN_LEN];
    LONG zel_type;
    LONG size;
    SHORT decimal_digits;
    BOOL nulls_allowed;
    SHORT row_id_type;
} ZE_COLUMN_DEF;

// An index definition: its column names are one block of pointers and
// texts, its ascending flags a separate array.
typedef struct ZE_INDEX_DEFW {
    SHORT num_columns;
    WCHAR** column_name;
    WCHAR index_name[ZE_INDEX_NAME_LEN];
    BOOL unique;
    BOOL* ascending;
} ZE_INDEX_DEFW;
typedef struct ZE_INDEX_DEF {
    SHORT num_columns;
    CHAR** column_name;
    CHAR index_name[ZE_INDEX_NAME_LEN];
    BOOL unique;
    BOOL* ascending;
} ZE_INDEX_DEF;

// ---- Column statistics (ZE_table_calculate_stats,
// ZE_stream_calculate_table_statistics; freed by ZE_table_free_statsW).

// Bits of the statistics mask.
enum {
    ZE_STATS_MIN = 0x1,
    ZE_STATS_AVERAGE = 0x2,
    ZE_STATS_MAX = 0x4,
    ZE_STATS_STD_DEV = 0x8,
    ZE_STATS_COUNT = 0x10,
    ZE_STATS_DISTINCT = 0x20,
};

// One distinct value and the number of rows that hold it. The value's form
// follows the list's value type: 2 int_val, 4 double_val, 7 date_val, 5 a
// text (string_val in the UTF-16 calls, astring_val in the narrow ones, in
// the connection's code page), 14 string_val in both; other types have none.
typedef struct ZE_DISTINCT_VALUE {
    LONG frequency;
    union {
        LONG int_val;
        LFLOAT double_val;
        WCHAR* string_val;
        CHAR* astring_val;
        struct tm date_val;
    } value;
} ZE_DISTINCT_VALUE;

// The texts of a list live in one block, the first value's text at its
// start.
typedef struct ZE_DISTINCT_VALUES {
    LONG num_values;
    LONG value_type;
    ZE_DISTINCT_VALUE* values; // null when num_values is 0
} ZE_DISTINCT_VALUES;

typedef struct ZE_STATS {
    LONG count;
    LFLOAT min;
    LFLOAT average;
    LFLOAT max;
    LFLOAT std_dev;
    ZE_DISTINCT_VALUES* distinct; // only when the distinct values were asked for
} ZE_STATS;

// A table's schema lock: who holds it and its kind.
typedef struct ZE_TABLE_LOCK {
    WCHAR user[36];
    LONG lock_type;
} ZE_TABLE_LOCK;
typedef struct ZE_TABLE_LOCKA {
    CHAR user[36]; // in the connection's code page
    LONG lock_type;
} ZE_TABLE_LOCKA;

// ---- Records behind accessors (their fields belong to the library).

// A column's description.
typedef struct ZE_COLUMNINFO ZE_COLUMNINFO;
// An instance's description.
typedef struct ZE_INSTANCEINFO ZE_INSTANCEINFO;
// The server configuration of an instance.
typedef struct _ZE_ServerInfoRecord* ZE_SERVERINFO;
// An XML document, a tag of an XML index, an XML index and an XML column.
typedef struct _ZE_XmlDocRecord* ZE_XMLDOCHANDLE;
typedef struct XMLTAG_INFO* ZE_XMLTAGINFO;
typedef struct _ZE_XmlIndexInfo* ZE_XMLINDEXINFO;
typedef struct _ZE_XmlColumnInfo* ZE_XMLCOLUMNINFO;

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelschemaapi_entries.h"

#include "zel_declare_end.h"

#endif
