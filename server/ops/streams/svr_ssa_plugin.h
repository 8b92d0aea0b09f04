// The interface between the per-connection server and a server-side plug-in
// library: the seven entry points the server resolves by name, in the order
// of SSA_FUNC_NAMES, and the stream settings block it hands to "SSA_init".
//
// A plug-in either produces a stream's rows from the input values the client
// sent (mode 1), consumes the rows the client inserts (mode 2), or filters
// the rows of a query stream. It gets a client connection of its own that
// runs over an in-process memory channel to the server, on which it makes
// the engine's public calls (zel.h): the plug-in links no engine library,
// its calls resolve to the server library that loaded it, which exports the
// public entry set. A plug-in whose calls cannot all be resolved is not
// loaded.
//
// Row values and indicators are the server's row form: one pointer per
// column (a 16-bit, 32-bit or 64-bit integer, a float or double, a UTF-16
// text with room for the column's size, a struct tm, a shape record) and one
// 16-bit indicator per column, 1 NULL, 2 a value.
//
// Results: 0, -4 ("no more rows", from "SSA_exec" and "SSA_fetch") or the
// plug-in's own nonzero code; after a failure "SSA_get_last_error" writes a
// text of at most SSA_LAST_ERROR_BYTES bytes (terminator included).
//
// Threads: the server calls the entry points of one stream on its command
// thread, one at a time.
#pragma once

#include "zel_schema.h"
#include "zeltypes.h"

struct ZE_INPUT_DESC;
struct _ZE_ClientRecord;
struct SgCoordRefRec;

enum { SSA_FUNC_COUNT = 7, SSA_FUNC_NAME_BYTES = 32, SSA_LAST_ERROR_BYTES = 512 };

// The slots of the entry-point table.
enum SsaFunction {
    SSA_FN_INIT = 0,
    SSA_FN_DESCRIBE = 1,
    SSA_FN_EXEC = 2,
    SSA_FN_FETCH = 3,
    SSA_FN_CLOSE = 4,
    SSA_FN_FREE_DESCRIPTION = 5,
    SSA_FN_GET_LAST_ERROR = 6,
};

// What the stream is set to when the plug-in is initialised.
struct SSA_STREAM_SETTINGS {
    LONG stream_spec[10];  // MINBUFSIZE, MAXBUFSIZE, MINBUFOBJECTS, MAXARRAYSIZE and the rest
    LONG autolog;          // the auto-log file id, -1 none
    LONG autolog_only;     // 1: rows go only to the auto-log file
    LONG rowlock_mask;     // the stream's row-locking settings
    LONG num_filters;      // spatial filters of the stream
    const void* filters;   // null when there are none
    LONG write_mode;       // 1 buffered writes
    ZE_INT64 source_state; // the state the stream reads, 0 none
    ZE_INT64 differences_state;
    LONG differences_type;
};

extern "C" {
// "SSA_init": handle receives the plug-in's own record.
typedef int (*SSA_INIT_FUNC)(void** handle, _ZE_ClientRecord* connection, SHORT num_inputs,
                             const ZE_INPUT_DESC* input_desc, void** inputs, SHORT num_columns,
                             const ZE_COLUMN_DEFW* columns, const SSA_STREAM_SETTINGS* settings,
                             SgCoordRefRec* coordref);
// "SSA_describe": the columns of the rows the plug-in produces or takes
// (the plug-in's array, given back with "SSA_free_description").
typedef int (*SSA_DESCRIBE_FUNC)(void* handle, _ZE_ClientRecord* connection, SHORT* num_columns,
                                 ZE_COLUMN_DEFW** columns);
// "SSA_exec": one row for the plug-in; flag 1 marks the end of the input
// (no row then). 0: rows are to be fetched; -4: none for now.
typedef int (*SSA_EXEC_FUNC)(void* handle, _ZE_ClientRecord* connection, void** values,
                             SHORT* indicators, LONG flag);
// "SSA_fetch": the plug-in's next row into values and indicators; -4 when it
// has no more.
typedef int (*SSA_FETCH_FUNC)(void* handle, _ZE_ClientRecord* connection, void** values,
                              SHORT* indicators);
// "SSA_close": ends the plug-in's record.
typedef int (*SSA_CLOSE_FUNC)(void* handle, _ZE_ClientRecord* connection);
// "SSA_free_description": frees what "SSA_describe" gave.
typedef int (*SSA_FREE_DESCRIPTION_FUNC)(SHORT num_columns, ZE_COLUMN_DEFW* columns);
// "SSA_get_last_error": the text of the last failure.
typedef void (*SSA_GET_LAST_ERROR_FUNC)(char* text);
}
