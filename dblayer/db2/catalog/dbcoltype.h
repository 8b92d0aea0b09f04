// Engine column types and DB2 types: the CLI buffer class of an SQL type,
// the engine type, size and fetch buffer of a described column, the fetch
// buffer of an engine type, CLI dates and the calendar record, and the
// descriptions of the pseudo columns (the spatial functions of a select
// list, ZE_ROW_ID and ZEL_STATE_ID).
#pragma once

#include <cstdint>
#include <ctime>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_COLUMN_DEFW;
struct ZE_COLUMNINFO;
struct ZE_ERRLOG;

enum {
    DB_ERR_INVALID_DATA_TYPE = -55, // an SQL type without an engine type
    DB_ERR_NOT_A_SELECT = -112,     // the statement delivers no columns
    DB_LOB_BUFFER_SIZE = 60000,     // fetch buffer of a large object (bytes or units)
    DB_NUMERIC_CLASS = 7,           // buffer class of NUMERIC, DECIMAL and REAL
    DB_PSEUDO_SHAPE_COUNT = 13
};

// The CLI buffer class of an SQL type (0 for one without a class): 0.
int map_sql_to_c_type(_DB_ConnectionRecord* conn, int16_t sql_type, int16_t* c_type);

// Describes a column of SQL type sql_type: the definition (name copied,
// engine type, size, digits, nulls allowed; row-id type left alone), the
// fetch buffer size and its CLI buffer type. 0, or -55 (logged) for a type
// that has no engine type.
int db_map_dbms_to_zel_type(_DB_ConnectionRecord* conn, const WCHAR* name, int16_t sql_type,
                            int32_t length, int32_t precision, int16_t scale, int16_t nullable,
                            ZE_COLUMN_DEFW* def, int32_t* buffer_size, int16_t* buffer_type,
                            const void* ignored, ZE_ERRLOG* log);

// The fetch buffer of a registered column's engine type and size: 0, or -53
// for a type without a buffer.
int db_map_dbtype_and_dbsize(ZE_COLUMNINFO column, int32_t* buffer_size, int16_t* buffer_type);

// CLI date (buffer type 9), time (10) or timestamp (11) structure and the
// calendar record (year - 1900, month - 1; isdst -1).
void db_dbms_to_zel_date(const void* cli_value, struct tm* out, int16_t buffer_type);
void db_zel_date_to_dbms(const struct tm* in, void* cli_value, int16_t buffer_type);

// 1 when the column text begins with one of the spatial pseudo column names
// (without regard to case), else 0.
int db_column_is_shape_attribute(const WCHAR* column);
// Describes a spatial pseudo column of a select list (name = the column
// text); sets *has_pseudo when given. 0, or -1 when it is none of them.
int db_describe_pseudo_shape_columns(const WCHAR* column, ZE_COLUMN_DEFW* def, int32_t* buffer_size,
                                     int16_t* buffer_type, int32_t* has_pseudo);
// The pseudo column name of index 0..12 ("ZelNumPoints" .. "ZelAnnotation"),
// or null.
const char* db_pseudo_shape_column_name(int index);
// Describes the pseudo columns ZE_ROW_ID and ZEL_STATE_ID (by the
// definition's name); any other column is left alone.
void db_set_zel_col_info(_DB_ConnectionRecord* conn, ZE_COLUMN_DEFW* def, int32_t* buffer_size,
                         int16_t* buffer_type);
// 1 when the client takes 64-bit integers (server setting INT64TYPES).
int db_client_takes_int64(_DB_ConnectionRecord* conn);
int S_get_true_geometry_type();
