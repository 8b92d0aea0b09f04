#pragma once

#include "zeldb_codes.h"

// Row value slots of edit streams: one slot per column in a value area of
// the stream (DB_ValueArea), laid out by engine column type, filled from a
// client row (S_copy_row_data) and bound to the statement's ":a%d"
// placeholders (S_bind_column, S_bind_insert_table). The same copy fills
// the rows of an array buffer.
//
// Results: 0, -114 (invalid column type), -51 (bind failure, recorded on
// the stream), -12 (memory), -65 (missing argument).

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_COLUMN_DEFW;

// The value area of an edit stream. Slots follow each other in column order,
// each rounded up to a multiple of 8 bytes; in array mode the area holds
// `rows` rows of `row_bytes` and each column has an indicator and a length
// per row.
struct DB_ValueArea {
    int32_t columns;
    ZE_COLUMN_DEFW* defs; // the stream's column definitions (not owned)
    int32_t* offsets;     // per column, in a row
    int32_t* slot_bytes;  // per column
    int32_t row_bytes;
    int32_t rows;       // capacity (1 for single-row areas)
    int32_t row_count;  // rows in the array buffer
    uint8_t* data;      // rows × row_bytes
    int16_t* inds;      // rows × columns (0 value, -1 NULL)
    uint16_t* lens;     // rows × columns
    int32_t shape_tail; // single-row inserts: shapes carry the 572-byte tail
    // SDO_GEOMETRY annotation and CAD columns
    uint8_t* anno_cad; // the annotation/CAD bytes of the current row
    int32_t anno_cad_length;
    int16_t anno_cad_ind;
    int32_t anno_cad_column;  // index of ZE_ANNO_CAD_DATA, -1 none
    int32_t anno_text_column; // index of ZE_ANNO_TEXT, -1 none
    WCHAR* anno_text;         // of the current shape
    uint8_t* curve_scratch;   // S_check_cad_for_curve
    int32_t curve_scratch_bytes;
    // Binds of a single-row insert (set by the insert set-up)
    DB_SDA_DEF* bind_sda;  // the edit cursor's descriptor
    int32_t* db_lob_types; // per column: the database type of a LOB column (24 LONG
                           // RAW, 113 BLOB, 112 CLOB; 0 otherwise)
    void** lob_locators;   // per column: a fresh LOB locator of a LOB bind, or null
};

// Slot bytes of one column (rounded to 8): 0 and *error -114 for an invalid
// type.
int db_value_slot_bytes(const ZE_COLUMN_DEFW* def, int shape_tail, int* error);
// Builds the stream's value area for `count` columns and `rows` rows: 0,
// -114, -12. A previous area is freed first.
int db_value_area_init(_DB_StreamRecord* stream, ZE_COLUMN_DEFW* defs, int32_t count, int32_t rows,
                       int shape_tail);
void db_value_area_free(_DB_StreamRecord* stream);
// The slot of column `column` in row `row`.
void* db_value_slot(_DB_StreamRecord* stream, int32_t column, int32_t row);

// mode 0: the single-row slots; 1: the next free row of the array buffer.
int S_copy_row_data(_DB_StreamRecord* stream, const int16_t* indicators, void* const* values,
                    int mode);
int S_check_cad_for_curve(_DB_StreamRecord* stream, const uint8_t* cad_bytes, int32_t length);
int S_bind_column(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* name,
                  const ZE_COLUMN_DEFW* column, void* value, int16_t* indicator, uint16_t* length,
                  int32_t lob_type, int32_t locator_slot);
int S_bind_insert_table(_DB_StreamRecord* stream);
// The placeholder (":a<n>") S_bind_insert_table binds the column to: 0, or
// -65 for a column the stream's values do not hold.
int db_insert_placeholder(const _DB_StreamRecord* stream, int32_t column, char* name, size_t size);

// The document id of an XML value (a ZE_XMLDOC, or any value record whose
// first word is the id) as the server gave it.
int32_t db_xml_value_id(const void* xml_value);
