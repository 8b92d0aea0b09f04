#pragma once

// The edited row's values as the edit streams lay out and bind them: the
// stream's value area (dbvalue.h) for one row or for the rows of an array
// buffer, the binds of its slots and the binds of the large values at
// execute time. Values are always bound, never written into a statement.
//
// Large values are ZE_BLOB_INFO records whose length is in bytes: a BLOB's
// or LONG RAW's bytes, a CLOB's or NCLOB's UTF-16 bytes.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct DB_EditStream;
struct ZE_COLUMN_DEFW;

// Placeholder numbering of the non-LOB columns: insert (the INSERT's own
// numbers, dbinsert_sql.h) or update (i + 1).
enum { DB_EDIT_NUMBER_INSERT = 0, DB_EDIT_NUMBER_UPDATE = 1 };

// Takes a copy of the row's column definitions into the context: 0, -65
// (count differs from the edit's), -12, -114 (a type outside 1-15, logged
// with `who`; a shape, raster or XML column, which need their writers; a
// LONG RAW, BLOB or CLOB column whose value is not a large value).
int db_edit_take_column_defs(_DB_StreamRecord* stream, DB_EditStream* e, int count,
                             const ZE_COLUMN_DEFW* defs, const char* who);
// The stream's value area for one row, bound to the edit's statement (the
// LOB columns excepted): 0, -12, -51, -114.
int db_edit_values_single(_DB_StreamRecord* stream, DB_EditStream* e, int numbering);
// The value area for the rows one buffer takes (the configured byte limit
// over the row, at least 1, at most the configured array size), bound as
// arrays: 0, -12, -51.
int db_edit_values_array(_DB_StreamRecord* stream, DB_EditStream* e);
// Binds the array buffers again: 0 or -51 (logged with `who`).
int db_edit_bind_array(_DB_StreamRecord* stream, DB_EditStream* e, const char* who);
// Binds the LOB columns of a single row to the client's data (LONG RAW for
// a BLOB or LONG RAW column, LONG for CLOB and NCLOB, the NCLOB in UTF-16;
// lengths in bytes): 0, -65 (data missing), -66 (a negative length, an odd
// one for an NCLOB) or -51 (logged "BLOB/CLOB OCI Bind Error (%d).\n").
int db_edit_bind_held_back(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                           void* const* values, int numbering);

// ---- Shared by the insert, update and delete streams ----------------------------

// Starts a new edit of `kind` on the stream: rows an earlier buffered
// insert still holds are written first (their failure is returned), then
// what it left is freed. 0, -12, or that failure.
int db_edit_stream_begin(_DB_StreamRecord* stream, int kind, DB_EditStream** out);
// Frees the stream's value area and what the context keeps for it.
void db_edit_values_free(_DB_StreamRecord* stream, DB_EditStream* e);
// The parsed owner and table into the context, and owner.table as spliced:
// 0 or -12.
int db_edit_set_table(_DB_StreamRecord* stream, DB_EditStream* e, const WCHAR* owner,
                      const WCHAR* table);
// Checks the named columns against the table's description and keeps their
// DBMS names and types: 0, -37 (no such table), -38 (a column not in the
// table, or named twice), -51, -65, -12.
int S_table_describe_by_column_names(_DB_StreamRecord* stream, DB_EditStream* e, int count,
                                     WCHAR** names);
