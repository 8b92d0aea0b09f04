// Column descriptions of the DB2 layer: a prepared statement's columns as
// DB2 describes them, a table's listed columns from the server's column
// registry or from DB2, nullability from the catalogue, the DB2 type names
// of SQL types, the DBMS clock, and the tests of a stream's spatial, raster
// and row-id columns.
//
// A description of n columns is three parallel arrays: the column
// definitions, the fetch buffer size of each column and its CLI buffer type.
// The arrays are malloc'ed and belong to the caller; with a stream, the
// sizes and buffer types are kept in the stream's attribute handle for the
// fetch code instead (DB_DescribeRecord).
#pragma once

#include <cstdint>
#include <ctime>

#include "Db2Cli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct ZE_COLUMN_DEFW;
struct ZE_REGINFO;

// The buffer sizes and types that a stream's fetch code reads (kept behind
// the attribute handle's describe pointer).
struct DB_DescribeRecord {
    int32_t count;
    int32_t* buffer_sizes;
    int16_t* buffer_types;
};

// Hands the two arrays (malloc'ed) to the stream, replacing what it kept: 0,
// or -12 (the arrays are freed).
int db_stream_keep_describe(_DB_StreamRecord* stream, int32_t count, int32_t* buffer_sizes,
                            int16_t* buffer_types);

// The columns of a prepared statement: 0; -112 (no columns); -37, -38 or
// -51 with the DBMS error recorded on the stream (or the connection); -55
// for a column without an engine type; -12.
int db_describe_select(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                       db2cli::SQLHSTMT cursor, int16_t* count, ZE_COLUMN_DEFW** defs,
                       int32_t** buffer_sizes, int16_t** buffer_types);
// Every column of a table ("SELECT * FROM table") with its row-id type and
// the spatial column of a layer marked as a shape.
int db_describe_table(_DB_ConnectionRecord* conn, const void* ignored,
                      const ZE_REGINFO* registration, const WCHAR* table, int16_t* count,
                      ZE_COLUMN_DEFW** defs);
// The listed columns of a table: from the server's column registry when it
// knows them all, else from DB2. defs (and layers, when given) hold count
// entries of the caller.
int DB_table_get_column_defs(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, const ZE_REGINFO* registration, int16_t count,
                             const WCHAR* const* names, ZE_COLUMN_DEFW* defs,
                             _ZE_LayerRecord** layers);
int DB_table_get_column_defs_from_dbms(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                       const WCHAR* table, const ZE_REGINFO* registration,
                                       int16_t count, const WCHAR* const* names,
                                       ZE_COLUMN_DEFW* defs, _ZE_LayerRecord** layers);
// The columns of a statement text: 0 (count out, the three arrays new), -37,
// -38, the CLI code of a failed prepare, or the describe result.
int db_describe_sql_stmt(_DB_ConnectionRecord* conn, const WCHAR* text, const void* ignored,
                         int16_t* count, ZE_COLUMN_DEFW** defs, int32_t** buffer_sizes,
                         int16_t** buffer_types);
// *nullable 1 or 0 from the catalogue: 0; -1 when DB2 cannot tell; -65
// without table, column or output; -51.
int db_odbc_column_nullable(_DB_ConnectionRecord* conn, const WCHAR* catalogue, const WCHAR* schema,
                            const WCHAR* table, const WCHAR* column, int32_t* nullable);

// The DB2 type name of an SQL type, kept for the life of the process (the
// name belongs to the layer): 0, or -51.
int DB_get_data_type(_DB_ConnectionRecord* conn, int16_t sql_type, const WCHAR** name);
// Asks the driver: 0 or 1 with *name a new 129-unit text (malloc'ed), 100
// when the driver has no such type, or -51.
int get_a_data_type(_DB_ConnectionRecord* conn, int16_t sql_type, WCHAR** name);

// The DBMS clock: the local time plus the difference measured once per
// connection. 0, or -51.
int DB_dbms_current_time(_DB_ConnectionRecord* conn, time_t* now);

// The registered columns of a table from the server's column registry (a
// list of ZE_COLUMNINFO the caller frees with db_free_reg_cols_list): the
// server's result; -1 when the connection has no registry callback.
int db_get_reg_cols_list(_DB_ConnectionRecord* conn, const WCHAR* table, void** list,
                         int16_t* count);
void db_free_reg_cols_list(_DB_ConnectionRecord* conn, int16_t count, void* list);
// A select-list entry "ZE_ROW_ID" (any case) becomes "owner.table.rowid
// <entry> " for the first table of the stream's query that is a registered
// layer (units: the entry's buffer). 0 (other entries are left alone), -144
// when no table qualifies, -393 when the result does not fit.
int db_check_desc_column_name(_DB_StreamRecord* stream, WCHAR* column, int units);
// The number of tables of the stream's query description.
int db_desc_add_feature_table(_DB_StreamRecord* stream);

// 1 when the (possibly qualified) name denotes the stream's spatial
// (raster) column or the registered row-id column of its table.
int db_is_spatial_column(_DB_StreamRecord* stream, const WCHAR* column);
int db_is_raster_column(_DB_StreamRecord* stream, const WCHAR* column);
int db_is_rowid_column(_DB_StreamRecord* stream, const WCHAR* column);
