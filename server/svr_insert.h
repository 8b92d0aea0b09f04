// Edit streams on the server: the column set-up and row intake shared by the
// insert, update and delete streams, the insert stream (one row per command
// or buffered rows), the write mode and its flush, and deletes by row id, by
// a where clause and by a list of row ids.
//
// The operations are called by the opcode handlers once these have read the
// command's arguments; they answer with 0 or a negative engine code (the
// handler sends it as the reply, except for the buffered execute, which
// writes its own status first, see execute_buffered_insert_table).
//
// Served here: plain (unversioned) tables, registered or not. Multiversion
// tables edited in a state, server-side plug-ins, raster and XML columns and
// automatic layer locks are refused or skipped (see each function).
//
// Threads: one connection's command-loop thread; nothing here locks.
#pragma once

#include "dbs_registry.h"
#include "svr_info.h"
#include "zelrow.h"
#include "zeltypes.h"
#include "zelwire.h"

struct _ZE_LayerRecord;

// Statuses of the edit streams that the base library does not name.
enum SvEditStatus : LONG {
    SV_EDIT_NOT_REGISTERED = -220,   // "Table not registered"
    SV_EDIT_ON_VIEW = -251,          // "Not supported on a view"
    SV_EDIT_NO_PERMISSION = -25,     // "Insufficient permissions"
    SV_EDIT_NO_ROWS_DELETED = -1002, // "No rows were deleted"
    SV_EDIT_BAD_COUNT = -66,         // a count or size from the client out of range
};

// Edit kinds of a stream.
enum { SV_EDIT_INSERT = 1, SV_EDIT_UPDATE_ROW = 2, SV_EDIT_UPDATE_TABLE = 4 };

// What an edit stream keeps between commands (owned by the server stream,
// freed by S_edit_free).
struct SvEditStream {
    _ZE_Registration registration; // id 0: the table is not registered
    WCHAR* table;                  // the edited table as the client named it (owned)
    STREAM_ROW row;                // column count, defs, indicators, values
    ZE_COLUMN_DEFW* defs;          // the row's column definitions (owned)
    _ZE_LayerRecord** layers;      // per column, null for non-spatial columns (owned array)
    LONG* layerFlags;              // per column
    ZE_BLOB_INFO* blobs;           // per column large-value records of the current row
    LONG editKind;                 // SV_EDIT_*
    LONG rowOk;                    // the last buffered row was sound
    LONG firstExecution;           // set after the first delete-table execution
};

// The stream's edit record, made on first use (null without memory).
SvEditStream* S_edit_get(_SV_StreamRecord* stream);
// Frees the stream's edit record and everything it holds.
void S_edit_free(_SV_StreamRecord* stream);

// ---- Row intake shared by the edit streams --------------------------------------

// Column set-up of an edit stream: the definitions of the named columns of
// the table, the row's value pointers and the stream's buffers. rowid_last:
// the last column is the row id column (typed as a 32-bit integer).
int S_init_insert_update(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                         WCHAR** column_names, LONG rowid_last);
// Reads one row that comes outside a row buffer, with its large values.
int S_execute_insert_update(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG* has_long,
                            LONG* has_xml, LONG* has_raster);
// Reads the large values that follow a row on the channel, from first_column on.
int S_read_out_of_band_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SHORT first_column);
// Frees the per-row large values (and XML texts when also_xml).
void S_free_long_columns(LONG also_xml, STREAM_ROW* row);
// CLOB text of the client into UTF-16 in place.
int S_convertclob(_SV_StreamRecord* stream, ZE_BLOB_INFO* value);

// ---- Insert streams ----------------------------------------------------------------

int init_insert_table(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                      WCHAR** column_names);
int execute_insert_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// Buffered write: writes the stream's pending error code (streamError.zel_error)
// first; when it is 0
// reads one row buffer from the client and inserts its rows. Failures of
// these rows are kept for the next execute or the flush.
int execute_buffered_insert_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG final);
int S_execute_insert_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG has_long,
                         LONG has_xml, LONG has_raster);
int S_execute_out_of_band_row(_SV_StreamRecord* stream, LONG has_long, LONG has_xml, LONG* row_ok,
                              LONG array_mode, LONG flush);
int set_write_mode(_SV_StreamRecord* stream, LONG mode);
int flush_buffered_writes(ZES_CHANNEL* channel, _SV_StreamRecord* stream);

// ---- Deletes ---------------------------------------------------------------------------

int delete_row(_SV_StreamRecord* stream, const WCHAR* table, LONG row_id);
// where: the client's clause, checked as one fragment before it is used.
int delete_from_table_where(_SV_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// ids: count row ids; count is checked (1 to SV_DELETE_MAX_IDS) before use.
int delete_from_table_by_ids(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids,
                             LONG count);
enum : LONG { SV_DELETE_MAX_IDS = 1000000 };
