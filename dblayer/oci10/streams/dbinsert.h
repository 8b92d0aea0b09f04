#pragma once

#include "zeldb_codes.h"
#include "zeldb_streams.h"

// Insert streams of the Oracle database layer: a table named once, then one
// row per call, written at once (single-row mode) or gathered into array
// buffers whose INSERT runs once per buffer (buffered mode).
//
// Calling order: DB_stream_init_insert_table -> DB_stream_init_array_insert
// -> DB_stream_execute_insert_table per row -> DB_stream_flush_buffered_inserts
// at the end of a buffered run (the server flushes before it closes the
// stream). DB_stream_close frees what the edit set-ups allocated
// (db_edit_stream_free).
//
// The edit context of a stream (DB_EditStream) holds what the insert,
// update and delete streams keep between calls: the checked table and
// column names, the statement descriptor of the edit, the row's value
// slots, the array buffers of a buffered insert and the where clause of an
// update.
//
// Results: 0, or a negative engine code with the Oracle side of a failure
// kept on the stream (DB_stream_get_xerr): -12 memory, -25 no permission,
// -37 table not found, -38 a named column not in the table, -51 an Oracle
// failure, -114 a wrong column type, -186 no row-id column, -322 a table
// or column name that is not an identifier (dbtable_io.h).

#include <cstdint>

#include "dbname.h"
#include "dboci.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;
struct ZE_COLUMN_DEFW;

// Edit kinds of a context.
enum { DB_EDIT_INSERT = 1, DB_EDIT_UPDATE = 2, DB_EDIT_SET_ROW = 3, DB_EDIT_DELETE = 4 };

// One column of the edited row: its name as spliced and its DBMS type
// (from the table), the placeholder number of a held-back (LONG RAW, BLOB,
// CLOB) column, and its null indicator when it is bound at execute time.
struct DB_EditColumn {
    WCHAR name[DB_EDIT_NAME_UNITS];
    int32_t dbms_type;
    int32_t lob_number;
    int16_t lob_ind;
};

// The edit context of a stream. The row's values live in the stream's value
// area (dbvalue.h); the column definitions it reads are the copy kept here.
struct DB_EditStream {
    int32_t kind;   // DB_EDIT_*
    int32_t reg_id; // the registration of the table (0: none)
    WCHAR owner[DB_OWNER_UNITS];
    WCHAR table[DB_TABLE_UNITS];
    WCHAR target[DB_EDIT_TARGET_UNITS]; // owner.table as spliced
    int32_t column_count;
    DB_EditColumn* columns;
    ZE_COLUMN_DEFW* defs; // the row's column definitions (owned)
    int32_t has_lob;      // a LONG RAW, BLOB or CLOB column, or a LOB value
    int32_t has_xml;      // an XML column (inserts: its documents follow the row)
    int32_t shape_column; // -1: none
    int32_t sdo_shape;    // the shape column is an SDO_GEOMETRY column, bound as ":sdo1"
    int32_t st_shape;     // the shape column is an ST_GEOMETRY column, bound as ":st1"
    int64_t state_id;
    uint8_t* state_ids; // the state id as VARNUM, once per array row (versioned)

    // the statement
    DB_SDA_DEF sda;
    int32_t sda_ready; // sda holds the prepared edit

    // the value area
    int32_t values_ready; // laid out and bound
    int32_t single_row;   // rows are written one at a time

    // the array buffers (buffered mode; rows in the buffer: values->row_count)
    int32_t array_size;  // rows the configuration allows (<= 250)
    int32_t array_limit; // bytes the configuration allows
    int32_t rows_per_buffer;
    int32_t total; // rows buffered since the last commit
    int32_t attributes_flushed;

    // updates
    WCHAR* where; // the user's where clause (owned), or null
    int32_t update_prepared;
    WCHAR row_id_column[DB_EDIT_NAME_UNITS];
    int32_t set_row_id; // a set-row stream's row (-1: the last column of each row)
    // The XML columns the next business UPDATE sets (one entry per XML
    // column of the row, in column order; null: none), and whether the
    // prepared UPDATE set any (it is then prepared again for the next row).
    const int32_t* xml_mask;
    int32_t xml_mask_prepared;
};

// ---- Set-up and rows ------------------------------------------------------------

// ---- Buffered array inserts ------------------------------------------------------

int db_buffer_attributes(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                         int32_t fid);
int db_execute_attributes(_DB_StreamRecord* stream);
int db_execute_all_buffers(_DB_StreamRecord* stream);
int db_commit_insert_array(_DB_StreamRecord* stream);

// ---- The edit context --------------------------------------------------------------

// The stream's edit context, made on first use (null without memory).
DB_EditStream* db_edit_stream_get(_DB_StreamRecord* stream);
// Frees the context and everything it holds (statement, buffers, where
// clause); the stream is left without one. Called by DB_stream_close.
void db_edit_stream_free(_DB_StreamRecord* stream);
