#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

// Column description and type mapping of the Oracle database layer: an
// Oracle description of a select list turned into engine column
// definitions (ZE_COLUMN_DEFW) with the fetch plan of each column (the
// buffer bytes per row and the OCI external type it is fetched as), the
// reverse map for columns known from the registry, the describe of a table's
// listed columns, and the pseudo columns of shapes, row ids and state ids.
//
// Arrays handed out here are allocated with ZES_malloc and belong to the
// caller (ZES_free). Results: 0, or a negative engine code; the Oracle side
// of a failure is kept on the stream when one is given, else on the
// connection.

#include <cstdint>

#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_DescribeListRecord;
struct ZE_REGINFO;
struct _ZE_LayerRecord;
struct DB_SDA_DEF;
struct DB_COLUMN_PARAMS;

// OCI external types of a fetch plan.
enum {
    DB_FETCH_INTEGER = 3,
    DB_FETCH_FLOAT = 4,
    DB_FETCH_STRING = 5,
    DB_FETCH_VARNUM = 6,
    DB_FETCH_DATE = 12,
    DB_FETCH_LONG_BINARY = 24,
    DB_FETCH_NAMED_TYPE = 108,
    DB_FETCH_CLOB = 112,
    DB_FETCH_BLOB = 113,
};

// Oracle data type codes of a described column.
enum {
    DB_ORA_VARCHAR2 = 1,
    DB_ORA_NUMBER = 2,
    DB_ORA_LONG = 8,
    DB_ORA_ROWID = 11,
    DB_ORA_DATE = 12,
    DB_ORA_RAW = 23,
    DB_ORA_LONG_RAW = 24,
    DB_ORA_CHAR = 96,
    DB_ORA_UROWID = 104,
    DB_ORA_NAMED_TYPE = 108,
    DB_ORA_CLOB = 112,
    DB_ORA_BLOB = 113,
};

// Engine codes of this file.
enum {
    DB_ERR_NAMED_TYPE = -53,      // a named type that is neither geometry nor raster
    DB_ERR_UNKNOWN_TYPE = -55,    // any other Oracle type the map does not know
    DB_ERR_NOT_A_SELECT = -112,   // the statement has no select list
    DB_ERR_NOT_REGISTERED = -220, // the table has no registered columns
};

// Size of a large value column (BLOB, CLOB, LONG RAW) and the bytes it is
// fetched in per row.
enum { DB_LARGE_VALUE_SIZE = 2147483647, DB_LARGE_VALUE_PIECE = 60000 };

// Column flags of the reverse map (registered column flags).
enum {
    DB_COLFLAG_LONG_RAW = 0x8,
    DB_COLFLAG_ST_GEOMETRY = 0x8000,
    DB_COLFLAG_DBMS_SPATIAL = 0x20000,
    DB_COLFLAG_RASTER_TYPE = 0x10000000,
};

// The type map of one described column: 0; -53 for a named type that is not
// a geometry, topology geometry or raster; -55 for any other Oracle type
// (both also printed to the connection's error log). The column name is
// copied (cut to fit); nulls allowed is 1 for a nullable column; the
// row-id type is left as it was.
int db_map_dbms_to_zel_type(_DB_ConnectionRecord* conn, const DB_COLUMN_PARAMS* column,
                            ZE_COLUMN_DEFW* def, int32_t* buffer_bytes, int32_t* oci_type);

// The fetch plan of an engine column known from the registry: 0, or -53.
int db_map_dbtype_and_dbsize(int32_t zel_type, int32_t size, int32_t column_flags,
                             int32_t* buffer_bytes, int32_t* oci_type);

// Describes the select list of a prepared statement: the column count and
// three new arrays (definitions, buffer bytes, OCI types). -112 when the
// statement is not a select; -37 / -38 for a missing table / column; -51
// for another DBMS failure (recorded on the stream when given, else on the
// connection); -12; or the type map's code.
int db_describe_select(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_SDA_DEF* sda,
                       int16_t* count, ZE_COLUMN_DEFW** defs, int32_t** buffer_bytes,
                       int32_t** oci_types);

// Prepares the text on a statement of its own and describes it (the arrays
// as db_describe_select gives them; sizes and types may be null). A -51 is
// recorded on the connection.
int db_describe_sql_stmt(_DB_ConnectionRecord* conn, const WCHAR* sql, int16_t* count,
                         ZE_COLUMN_DEFW** defs, int32_t** buffer_bytes, int32_t** oci_types);

// The same from the database alone ("SELECT <columns> FROM <table>").
int db_table_get_column_defs_from_dbms(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                       const WCHAR* table, const ZE_REGINFO* registration,
                                       int16_t count, const WCHAR* const* column_names,
                                       ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers);

// A select-list name that is one of the 13 shape attribute names becomes
// its computed column (row-id type 3, decimals 0): 0; any other name -1.
// The positions of AREA and LEN are remembered in the describe record
// (may be null), which is then marked as holding pseudo columns.
int db_describe_pseudo_shape_columns(_DB_DescribeListRecord* describe, const WCHAR* name,
                                     int32_t position, ZE_COLUMN_DEFW* def);
// Buffer bytes and OCI type of a pseudo shape column by name: 0, or -1.
int db_pseudo_shape_column_plan(const WCHAR* name, int32_t* buffer_bytes, int32_t* oci_type);

// "ZE_ROW_ID" and "ZEL_STATE_ID" become not-nullable ZE_INT32 columns of
// size 10 fetched as 4-byte integers; other names are left alone.
void db_set_zel_col_info(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_COLUMN_DEFW* def,
                         int32_t* buffer_bytes, int32_t* oci_type);

// 0 when two identifiers are equal without regard to case (delimiters of
// quoted names stripped first), nonzero otherwise.
int db_compare_names(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b);
// 1 when the attribute name is not empty, as long as the name and equal to
// it without regard to case; else 0.
int db_column_is_shape_attribute(_DB_ConnectionRecord* conn, const WCHAR* name,
                                 const WCHAR* attribute);

// Registration flags read here.
enum {
    DB_REG_ROWID_ENGINE = 0x2,
    DB_REG_LAYER = 0x4,
    DB_REG_RASTER = 0x40,
    DB_REG_XML = 0x2000,
};

// 1 when the name (column, table.column or owner.table.column, completed
// with the stream's user) is the spatial column of the stream's layer: its
// column part is the layer's spatial column and a table part, when given,
// names the layer's table and owner (all without regard to case); else 0.
int db_is_spatial_column(_DB_StreamRecord* stream, const WCHAR* column);

// The registered columns of a table ("owner.table" or "table"): the
// server's registered-column list where a server answers, else the
// instance's COLUMN_REGISTRY; a new array (free()) of *count records. 0,
// -220 for a table without registered columns, or the reader's failure.
int db_get_reg_cols_list(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_COLUMNINFO** columns,
                         int32_t* count);
// The same into *columns, a malloc'ed array of *capacity columns that grows
// (freed and made again) when the list does not fit; the caller keeps it.
int db_get_reg_cols_into(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_COLUMNINFO** columns,
                         int32_t* capacity, int32_t* count);
