// Insert streams over plain tables: one prepared INSERT per stream whose
// markers take the row's values from the stream's value slots.
//
// The road of an insert: DB_stream_init, DB_stream_init_insert_table (names,
// INSERT text, prepare), DB_stream_init_array_insert (value slots and the
// binds of fixed-size columns, once), DB_stream_execute_insert_table once
// per row (executed at once: no rows are kept back), then
// DB_stream_flush_buffered_inserts, DB_stream_close.
//
// Values, one pointer per column by engine type: ZE_INT16 a 16-bit integer,
// ZE_INT32 32-bit, ZE_FLOAT32 a float, ZE_FLOAT64 a double, ZE_INT64 a
// 64-bit integer, ZE_STRING / ZE_NSTRING / ZE_UUID UTF-16 text (cut to the
// column's width), ZE_DATE a struct tm, ZE_BLOB / ZE_CLOB / ZE_NCLOB a
// ZE_BLOB_INFO (its data is read at the row's execution, not copied).
// Indicators: one 16-bit word per column, 1 NULL, anything else a value.
//
// A non-zero state id writes the rows of that state into the registration's
// adds table A<id> (owner: the registration's), the state id as the last
// value (ZEL_STATE_ID). An XML column's value is a ZE_XMLDOC: its document
// is stored before the row, which keeps the document's id (dbxml_io.h). The
// shape column of a layer's table takes a ZE_SHAPE (compressed, as the
// server holds it): the shape writer of the layer turns the shape blob and
// its annotation text into the extender's value, and every written shape
// widens the stream's extent.
#pragma once

#include <cstdint>

#include "dbcli.h"
#include "sql_string.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct _ZE_ShapeRecord;
struct ZE_COLUMN_DEFW;
typedef struct SgShapeRec* SG_SHAPE;
struct ZE_REGINFO;

enum {
    DB_INSERT_BAD_TYPE = -114,     // a column of an invalid engine type
    DB_INSERT_NO_PRIVILEGE = -25,  // no insert privilege
    DB_INSERT_NO_ROWID_COL = -186, // the row id a log needs has no column
    DB_INSERT_NAME_SYNTAX = -42,   // a table or column name that is no identifier
    DB_INSERT_ANNO_UNITS = 256,    // an annotation text and its terminator
};

enum { DB_INSERT_NAME_UNITS = 32 };

// The automatic log of an edit stream: the open log file (descriptor) the
// ids of the written rows go to. Table and layer logs keep row ids (the
// value of the log's registered row-id column), column logs the values of
// their integer column.
struct DB_EditAutoLog {
    int32_t fd;                         // 0: no automatic log
    LONG flags;                         // the log's target bits (2 table, 4 layer, 0x80 column)
    WCHAR column[DB_INSERT_NAME_UNITS]; // the column whose values are logged
    int32_t pos;                        // that column among the stream's, -1 none
    WCHAR shape[DB_INSERT_NAME_UNITS];  // a layer log's spatial column
    int32_t shape_pos;                  // that column among the stream's, -1 none
};

// The insert record of a stream (owned behind the stream's insert slot).
struct DB_InsertStream {
    DB_CLI_DEF def;       // the prepared INSERT
    int16_t num_columns;  // columns of the INSERT
    int32_t ready;        // slots laid out and fixed columns bound
    ZE_COLUMN_DEFW* defs; // copy of the column definitions
    unsigned char* slot_buffer;
    void** slots;        // one slot per column, in the buffer
    db2cli::SQLLEN* ind; // length/indicator word per column
    int16_t* date_kinds; // SQL_DATE, SQL_TIME or SQL_TIMESTAMP per column
    int32_t shape_index; // -1: no shape column
    int32_t has_lobs;    // a large-object column is present
    unsigned char* shape_blob;
    size_t shape_blob_bytes; // capacity
    size_t shape_blob_used;
    // The layer of the table (the cache's) and the current row's shape as
    // the shape library measures it.
    _ZE_LayerRecord* layer;
    _ZE_ShapeRecord* work;
    SG_SHAPE work_sg;
    double shape_env[4], shape_z[2], shape_m[2];
    WCHAR anno_text[DB_INSERT_ANNO_UNITS];
    db2cli::SQLLEN anno_ind;
    // The bare names of the columns (for the automatic log's column).
    WCHAR (*names)[DB_INSERT_NAME_UNITS];
    // The registration the stream writes (0: none), and the automatic log
    // of the rows written (dbedit_autolog.cpp).
    int32_t reg_id;
    DB_EditAutoLog autolog;
};

// The marker of column i of the statement: the shape column's writer takes
// two (the shape and its annotation text), so the columns behind it stand
// one further on (S_bind_column counts so itself).
inline int db_insert_marker_of(const DB_InsertStream* ins, int i) {
    return i + 1 + (ins->shape_index >= 0 && i > ins->shape_index ? 1 : 0);
}

// Names, INSERT text and prepare. state_id 0 for a plain insert (else the
// registration is needed). 0; -65;
// -42; -37 table not found; -38 column not found; -25; -51 (the DB2
// diagnostic on the stream); -12.
int DB_stream_init_insert_table(_DB_StreamRecord* stream, const WCHAR* table,
                                const ZE_REGINFO* reginfo, int64_t state_id, int16_t column_count,
                                WCHAR** column_names, void* auto_lock_function);
// Value slots and fixed binds, once (a second call does nothing): 0, -65
// (no set-up, or a column count other than the set-up's), -114, -12, -51,
// or the XML columns' set-up code.
int DB_stream_init_array_insert(_DB_StreamRecord* stream, int16_t column_count,
                                const ZE_COLUMN_DEFW* column_definitions, int buffered);
// One row: 0; -65; -51 (the DB2 diagnostic on the connection and the
// stream); the commit control's code. A log descriptor above 0 makes that
// log file the stream's automatic log (when it has none yet): every
// written row's id is added to it; -24 for a log of another table; -186
// (the row inserted) when a table log's row-id column is not among the
// columns; the log's codes.
int DB_stream_execute_insert_table(_DB_StreamRecord* stream, const int16_t* indicators,
                                   void** values, int commit, int32_t auto_log_file);
// The connection's commit control (DB_trans_auto_commit_control).
int DB_stream_flush_buffered_inserts(_DB_StreamRecord* stream);

// The stream's insert record, made on first use (null when memory runs out).
DB_InsertStream* db_insert_stream(_DB_StreamRecord* stream, int create);

// ---- Row values and binding --------------------------------------------------------------

// Sizes the slots of the column definitions and lays them out in one zeroed
// buffer: 0, -114, -12.
int db_insert_layout_slots(_DB_StreamRecord* stream, DB_InsertStream* ins);
// Takes a copy of the count column descriptions as the record's columns
// (every date bound as a timestamp) and lays their slots out: 0, -12.
int db_insert_take_columns(_DB_StreamRecord* stream, DB_InsertStream* ins,
                           const ZE_COLUMN_DEFW* defs, int16_t count);
// The slots of an insert or update stream's columns as the server gives
// them: a raster column's value is the raster id in the first word of its
// slot (the server's raster calls write it there), the XML columns' slots
// hold their documents' ids. 0 or the failed step's code.
int db_insert_take_edit_columns(_DB_StreamRecord* stream, DB_InsertStream* ins,
                                const ZE_COLUMN_DEFW* defs, int16_t count);
// Copies one row into the slots and sets the indicator words: 0, -114.
int S_copy_row_data(_DB_StreamRecord* stream, const int16_t* indicators, void** values);
// One input bind of the column at the marker position (1-based): 0, -51
// (the diagnostic on the stream), -114.
int S_bind_column(_DB_StreamRecord* stream, DB_CLI_DEF* def, int column, int position,
                  const ZE_COLUMN_DEFW* column_def, void* data, db2cli::SQLLEN* indicator);
// The shape writer call of a layer for its geometry type (0 mixed or none,
// 1 point, 3 line, 5 area, 7, 9 and 11 their multipart forms; 2, 4, 6, 8,
// 10 as the Spatial Extender numbers them) and its DB2 spatial reference
// system id, appended to text: "DB2GSE.PointFromZel(cast (? as
// blob(4M)),cast (? as varchar(255)))", with the SRS id as a third argument
// for ids 2000000000 to 2000001000. 0, -12, or -114 for a type above 11.
int db_shape_writer_text(int geo_type, int32_t srid, SQLStringBuilder* text);
// A calendar time as DB2's DATE (kind 9), TIME (10) or TIMESTAMP (other).
void S_zel_date_to_dbms(const struct tm* in, void* out, int16_t kind);

// ---- The automatic log of edit streams (dbedit_autolog.cpp) ----------------------------------

// Keeps the bare column names of the stream's columns: 0, -12.
int db_edit_keep_names(_DB_StreamRecord* stream, DB_InsertStream* ins, int16_t count,
                       WCHAR** names);
// The open log file of descriptor fd made the stream's automatic log:
// 0; -24 (a log of another registration); the log's read codes (-44,
// -45), the connection's extended error copied to the stream.
int db_edit_autolog_attach(_DB_StreamRecord* stream, DB_InsertStream* ins, int32_t fd);
// The id of the row just written from its value slots added to the log:
// 0 (also without automatic log, or an id of 0 or below), -186 for a table
// log without its row-id column among the columns, the log's codes.
int db_edit_autolog_row(_DB_StreamRecord* stream, DB_InsertStream* ins);
// The ids added to the automatic log as they are (nothing without one).
int db_edit_autolog_ids(_DB_StreamRecord* stream, DB_InsertStream* ins, const LONG* ids,
                        LONG count);
// The ids of the table's rows that where selects (the stream's dynamic
// parameters bound from the first marker when params is set), read now:
// 0 or the failure (the diagnostic on the stream), -12.
struct DB_EditIds;
int db_edit_autolog_select(_DB_StreamRecord* stream, DB_InsertStream* ins, const WCHAR* table,
                           const WCHAR* where, int params, DB_EditIds** ids);
// The selected ids added to the automatic log (the column's new value in
// their place when the update sets a column log's column); frees ids.
int db_edit_autolog_add(_DB_StreamRecord* stream, DB_InsertStream* ins, DB_EditIds* ids);
void db_edit_ids_free(DB_EditIds* ids);

// ---- Layer tables (dbinsert_layer) ---------------------------------------------------------

// The table's layer through the layers cache made the stream's, and the
// shape column among the names: 0, -20 (the registration's layer is not in
// the catalogue), -25 (the layer's privileges lack the privilege bit: 8
// insert, 4 update), -42, or the cache's code.
int db_insert_find_layer(_DB_StreamRecord* stream, DB_InsertStream* ins, const WCHAR* table,
                         int16_t count, WCHAR** names, LONG privilege);
// The layer's shape writer call appended to text: 0, -1 (no reference id),
// -12, -114.
int db_insert_shape_writer(_DB_StreamRecord* stream, DB_InsertStream* ins, SQLStringBuilder* text);
// The row's shape into the stream's shape blob, its annotation text and
// its extent: 0, -65, -278, -12, or the shape library's mapped code.
int db_insert_shape_blob(_DB_StreamRecord* stream, DB_InsertStream* ins,
                         const _ZE_ShapeRecord* shape);
// The shape blob and the annotation text at the shape column's two
// markers: 0 or -51.
int db_insert_bind_shape(_DB_StreamRecord* stream, DB_InsertStream* ins);
// The written row's shape added to the stream's extent (nothing for a
// NULL shape): 0.
int db_insert_grow_extent(_DB_StreamRecord* stream, DB_InsertStream* ins);
void db_insert_free_layer(DB_InsertStream* ins);
