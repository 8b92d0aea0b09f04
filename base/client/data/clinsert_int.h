// What the edit-stream sources share: the edit state kept beside the stream
// record, the column set-up after an opening call, the execution of rows
// (one command per row or packed row buffers) and the flush of buffered
// rows.
#pragma once

#include "zelstream_int.h"

// Stream results of the edit calls that the stream record does not name.
enum {
    ZE_COLUMN_NOT_BOUND = -90,
    ZE_INVALID_INDICATOR = -91,
    ZE_BLOB_SIZE_EXCEEDED = -80,
    ZE_NOT_USER_MODIFIABLE = -170,
    ZE_NO_ENGINE_ROWID_COLUMN = -169,
    ZE_TABLE_NOT_REGISTERED = -220,
    ZE_OPERATION_NOT_ALLOWED = -296,
    ZE_SERVER_NOT_SUPPORTED = -88,
    ZE_NO_ROWS_UPDATED = -1005,
};

// The state of an edit stream beside the record: the null indicator of an
// update-row stream's row id column, which is bound to the program's id
// variable.
struct ZES_STREAM_EDIT {
    SHORT row_id_indicator;
};

// ---- Column set-up (clinsert.cpp) -------------------------------------------------

// After an opening command answered 0: the column definitions, row
// storage, bind records and (for shape columns) coordinate references; the
// stream becomes kind in STREAM_INITIALIZE.
int ZES_stream_init_insert_update(ZE_STREAM stream, ULONG kind);

// ---- Execution (clinsert_exec.cpp) ------------------------------------------------

// ZE_stream_execute of an edit stream: the server's answer.
int S_execute_edit(ZE_STREAM stream);
// A plug-in stream's execution: the rows the plug-in makes asked for
// (SsaExecute), or the current row handed to it (clssa.cpp).
int S_execute_ssa_operation(ZE_STREAM stream);
int S_execute_insert_update(ZE_STREAM stream, LONG opcode);
// ExecuteDeleteTable with the stream's bind parameters: the server's answer
// (-1002 when no row was deleted).
int S_execute_delete_table(ZE_STREAM stream);
// Sends the buffered rows: 0 without a command when nothing was executed;
// else the server's second status.
int S_flush_buffered_writes(ZE_STREAM stream);
// Frees the edit state of the stream.
void S_release_edit(ZE_STREAM stream);

// ---- Values (clinsert_values.cpp) ------------------------------------------------

inline bool ZES_is_large_type(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}
// A large value's checks and copy into the column's storage (col from 0),
// which becomes the row's present value: 0, or -41, -80, -13 (-41 and -80
// leave the column as it was). Length 0 leaves the column NULL.
int ZES_store_large_value(ZE_STREAM stream, SHORT col, LONG length, const void* data);
// Releases the bytes a column's storage holds for a large value.
void ZES_release_large_value(ZE_STREAM stream, SHORT col);
// A shape checked against its column (col from 0: coordinate reference,
// entity types and parts the column accepts, coordinate range) and copied,
// compressed, into the column's storage: 0, or -134, -138, -139, -35, -29,
// -13; the column is unchanged on failure of a check.
int ZES_process_input_shape(ZE_STREAM stream, SHORT col, const _ZE_ShapeRecord* shape);
// The compression flags of what a shape holds beside its points: Z,
// measures, annotation and CAD data.
LONG ZES_shape_content_flags(const _ZE_ShapeRecord* shape);
// The points of a shape's annotation (its leader line and placement), the
// flags their room wants (Z, measures) added to `room`.
LONG ZES_annotation_points(const _ZE_ShapeRecord* shape, LONG* room);
