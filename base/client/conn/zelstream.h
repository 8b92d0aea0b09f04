// What the connection code needs of the streams opened on a connection.
//
// The stream record belongs to the data-access code, which fills in this
// table when it starts; until then no stream exists and every entry is null.
#pragma once

#include "zeltypes.h"

struct _ZE_ClientRecord;
struct _ZE_StreamRecord;

// Stream kinds (the stream's operation).
enum {
    STREAM_DELETE_ROW = 0,
    STREAM_FETCH_ROW = 1,
    STREAM_INSERT_ROW = 2,
    STREAM_FILE_QUERY = 3,
    STREAM_LAYER_QUERY = 4,
    STREAM_LOG_QUERY = 5,
    STREAM_NONE = 6,
    STREAM_PREPARE_SQL = 7,
    STREAM_SET_ROW = 8,
    STREAM_SSA_OPERATION = 9,
    STREAM_UPDATE_ROW = 10,
    STREAM_UPDATE_TABLE = 11,
    STREAM_DELETE_TABLE = 12,
    STREAM_PREDEFINED_QUERY = 13,
};
// Stream states.
enum {
    STREAM_CLOSED = 0,
    STREAM_INACTIVE = 1,
    STREAM_INITIALIZE = 2,
    STREAM_EXECUTE = 3,
    STREAM_FETCH = 4,
    STREAM_FINISHED = 5,
};

struct ZES_STREAM_ACCESS {
    // Entry check of a stream handle: 0 or a negative code; with lock set it
    // takes the connection's concurrency lock.
    int (*check)(ZE_STREAM stream, int lock);
    _ZE_ClientRecord* (*connection)(ZE_STREAM stream);
    ZE_ERRORW* (*error)(ZE_STREAM stream);
    // Where the stream keeps the length of its error record's first bytes
    // that may be other than zero: every byte past it is zero while the
    // record's database code and second text are empty. A writer of the
    // first text other than ZES_stream_return sets it to the record's size.
    size_t* (*error_extent)(ZE_STREAM stream);
    LONG (*id)(ZE_STREAM stream);
    ULONG (*operation)(ZE_STREAM stream);
    ULONG (*status)(ZE_STREAM stream);
    int (*buffered_write)(ZE_STREAM stream);
    // The next stream of the connection's list after stream (the first for
    // null), or null.
    ZE_STREAM (*next)(_ZE_ClientRecord* connection, ZE_STREAM stream);
    // Sends the buffered rows of an insert or update stream.
    int (*flush_buffered_writes)(ZE_STREAM stream);
    // Drops the buffered rows of the stream's row buffer.
    void (*reset_row_buffer)(ZE_STREAM stream);
    // Hands back the row ids the stream reserved and did not use.
    int (*return_rowids)(ZE_STREAM stream);
    // Where the stream keeps its invalid-shape mode.
    LONG* (*invalidshape_mode)(ZE_STREAM stream);
    // Frees every stream of a connection without talking to the server.
    void (*destroy_streams)(_ZE_ClientRecord* connection);
};
extern ZES_STREAM_ACCESS ZES_stream_access;

// The exit of every stream call: stores the code (and for a nonzero code its
// text) as the stream's error, marks the connection for -10 and -409 and
// clears its last command time for other codes from -1000 up when account
// is set, releases the connection's concurrency lock; returns code.
int ZES_stream_return(ZE_STREAM stream, int code, int account);
void ZES_clear_stream_error(ZE_STREAM stream);
// Copies a whole error record into the stream; a non-empty message 2 is
// also printed to standard error.
void ZES_set_stream_error(ZE_STREAM stream, const ZE_ERRORW* error);
