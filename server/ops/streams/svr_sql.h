// Query streams on the server and the row buffers their rows travel in.
//
// A client's query stream goes: created (stream_create) -> defined
// (init_query or prepare_sql: the statement prepared and described, the
// row's value slots laid out) -> executed (execute_stream: replies the status
// itself, then fills the first row buffer) -> fetching (next_buffer sends the
// filled buffer and at once fills the next) -> finished (the last buffer is
// sent and the buffers go back to the connection's pool). Large values
// (ZE_BLOB, ZE_CLOB, ZE_NCLOB) go into the buffer in pieces of at most
// 60000 bytes when they fit; otherwise the client asks for them with
// send_blob_on_socket.
//
// Every operation returns 0 or a negative engine code; a failure of the
// database layer leaves the layer's extended error in the stream's error
// record. A stream that has not been defined, or a column index outside the
// row, is refused with a code, never followed.
//
// Threads: streams belong to the connection's command-loop thread.
#pragma once

#include "svr_info.h"
#include "zelrow.h"
#include "zeltypes.h"

struct ZES_CHANNEL;
struct ZE_KEYSET_PARAMS;
struct _ZE_QueryInfo;
struct _ZE_LogFile;
struct _ZE_LayerRecord;

// Statuses of this file that the base library does not name.
enum SvSqlStatus : LONG {
    SV_STREAM_NOT_DEFINED = -66, // an operation on a stream that has no query
    SV_NOT_A_SELECT = -112,      // the statement has no select list
    SV_ROW_NOT_FOUND = -22,      // "Shape or row not found"
    SV_DBMS_OBJECT_TYPES = -307, // "DBMS object types cannot be fetched from the API"
};

// The query state of a server stream (the stream's `query`, owned by it).
struct SvQueryState {
    STREAM_ROW row;         // column definitions, value slots and indicators
    LONG queryFlag;         // 1 rows come from a query
    LONG executed;          // executed at least once
    LONG emptyResult;       // the filters cannot overlap: no rows at all
    LONG blobsPending;      // a large value of the current row did not fit
    LONG carryRow;          // the current row waits to go into the next buffer
    LONG previousOutOfBand; // the buffer sent last was out of band
    LONG rowId;             // row id of the current row (-1 none)
    LONG registrationId;    // 0 when the table is not registered
    LONG registrationFlags; // registration flags of the queried table
    // The keyset of the query's description, which the layer stream reads
    // while the query lives (owned here).
    ZE_KEYSET_PARAMS* keyset;
    // For a client up to release 88999: per column 1 where a 64-bit integer
    // travels as a double (null when no column does).
    unsigned char* int64AsDouble;
    // ---- Bind parameters of the query's where clause (sql_set_parameters) ----
    // Their descriptions and the value records the layer binds at each
    // execution; the client sends the values with every execution.
    STREAM_ROW params; // num_parameters, parameter_descs, parameter_values
    // 1: the server wrote the parameters' values; the client sends none.
    LONG serverParams;
    // ---- The raster column of the rows (one at most) ----
    // Its place among the result columns (-1 none) and its id; the layer
    // stream fetches the raster id into rasterId, the row carries the
    // raster's bands.
    SHORT rasterColumn;
    LONG rasterColumnId;
    LONG rasterId;
};

// ---- Query set-up (defines the stream) ----------------------------------------------

// Defining a stream again starts it over: the layer stream is closed first
// (its statement, execution and fetch arrays go; spatial filters stay).
//
// A query on the tables and columns of the description: the common set-up
// below without a log file or layer. A failed set-up leaves the stream
// without a query (its code also in the stream's error record).
int init_query(_SV_StreamRecord* stream, _ZE_QueryInfo* description);
// The common set-up of a table or log-file query: the registration of a
// one-table query looked up (an unregistered table takes the plain road),
// the statement prepared and described (the registration's row-id column
// described as such), the row laid out; a client up to release 88999 gets
// 64-bit integer columns described as doubles and UUID columns as strings.
// Shape result columns without their layer, a raster column of a table
// without a raster column and a second raster column are refused with -88; the
// raster column is the layer stream's, which reads its bands with each batch.
// The stream takes the description's keyset. log_record and layer may be null.
// The layer of a layer query's shape column, or null.
const _ZE_LayerRecord* S_query_shape_layer(const _SV_StreamRecord* stream);
int S_init_layer_or_logfile_query(_SV_StreamRecord* stream, _ZE_QueryInfo* description,
                                  _ZE_LogFile* log_record, _ZE_LayerRecord* layer);
// Bind parameters of a defined query's where clause (count, then a
// description per parameter: engine type and length in UTF-16 units for
// texts). sql_check_parameters refuses, before any SQL runs, a type that
// cannot be bound (-114) or a length outside 0..32768 (-66);
// sql_set_parameters gives the stream value records for them and hands
// them to the layer stream, which binds them by their markers at each
// execution (-12 when no memory: the stream then has no query). The values
// come from the client with every execution (execute_stream).
int sql_check_parameters(SHORT count, const struct ZE_INPUT_DESC* descriptions);
// The longest text a bind parameter may announce (UTF-16 units).
enum : LONG { SV_MAX_PARAMETER_UNITS = 32768 };
// Gives a parameter row its descriptions and room for their values (the
// row's old ones are not freed): 0, ZE_INTERNAL_NOMEM, or the allocator's
// refusal of a description.
int sql_parameter_row(STREAM_ROW* row, SHORT count, const struct ZE_INPUT_DESC* descriptions);
int sql_set_parameters(_SV_StreamRecord* stream, SHORT count,
                       const struct ZE_INPUT_DESC* descriptions);
// A free SQL select (UTF-16). A statement without select list is accepted
// (it runs at execute_stream); a shape column refuses it with -307.
int prepare_sql(_SV_StreamRecord* stream, const WCHAR* sql_text);
// As prepare_sql, the result columns first to last (1-based; none when
// first is 0) described and fetched as 32-bit integers of 10 digits.
int prepare_sql_with_integer_columns(_SV_StreamRecord* stream, const WCHAR* sql_text, SHORT first,
                                     SHORT last);

// ---- Execution and row buffers ----------------------------------------------------------

// Executes the stream's query, replies the status to the client (clntret)
// and fills the first row buffer. Every road answers exactly once, also
// -107 without a stream, -66 for a stream that has no query and a failure
// to get the row buffers: the handler sends nothing more. A statement
// without a select list runs here and its work is committed. A query with
// bind parameters first reads their values from the channel (every
// execution: the client sends them with each one); values that cannot be
// read leave the channel out of step: -10 is answered and the channel is
// failed, so that the command loop ends the connection.
int execute_stream(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// Fills the stream's row buffer; first is 1 right after execution.
int load_buffer(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG first);
// NextBuffer: sends the filled buffer (and an out-of-band row after it) and
// fills the next one before the client asks. Always answers the client: a
// stream that is not executed gets its code (-107, -66, or -4 once the last
// buffer went out) in place of a buffer's status. After the last buffer the
// buffers go back to the connection's pool.
int next_buffer(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// SendBlob: streams the large value of `column` of the current row in
// segments of at most 60000 bytes, then its end. Nothing at all is sent when
// the stream has no executed query (-66) or the column is outside the row or
// not a large-object column with a value (-66); the handler sends nothing
// either.
int send_blob_on_socket(_SV_StreamRecord* stream, ZES_CHANNEL* channel, SHORT column);

// ---- Helpers ---------------------------------------------------------------------------------

// Puts the current row's large values into the stream's buffer in pieces:
// 0, -3001 when the buffer filled up, or an engine code.
int S_put_blobs_in_chunks(_SV_StreamRecord* stream);
// Ends the unfinished reading of the current row's large values.
int S_reset_previous_blobs(_SV_StreamRecord* stream);
// The fetched row as the client is to receive it: a client up to release
// 88999 gets 64-bit integers as doubles (and UUIDs as strings, as described).
void sql_row_for_client(_SV_StreamRecord* stream);
// The marks of sql_describe_for_client's columns.
enum { SV_CLIENT_INT64_AS_DOUBLE = 1, SV_CLIENT_UUID_AS_STRING = 2 };
// The result columns as a client of the owner's release reads them: up to
// release 88999 a UUID column is described as a string and a 64-bit
// integer column as a double, each marked in *int64_as_double (made here,
// one entry per column) for sql_row_for_client and sql_row_from_client.
// 0 or -12.
int sql_describe_for_client(const srvr_info* owner, SHORT count, ZE_COLUMN_DEFW* defs,
                            unsigned char** int64_as_double);
// A row a client up to release 88999 sent for columns described to it by
// sql_describe_for_client, in the types of the columns it was told of: the
// doubles of the columns marked in int64_as_double become 64-bit integers
// again (truncated toward zero, as the server reads a double row id; NaN or
// a value beyond the 64-bit range is -66), in place, and the strings of the
// UUID columns must be UUIDs in the engine's text form, "{8-4-4-4-12}" in
// hexadecimal digits (-41 otherwise). 0, -66 or -41.
int sql_row_from_client(STREAM_ROW* row, const unsigned char* int64_as_double);
// The next row of a defined query from the database layer, its raster value
// (the raster's bands, none for a NULL raster) filled: 0 or the layer's code.
int sql_fetch_database_row(_SV_StreamRecord* stream);
// Frees the stream's query state (stream_close and stream_free call it).
void sql_stream_release(_SV_StreamRecord* stream);
// The stream's rows come from a server-side plug-in: a query state of the
// plug-in's columns (defs taken), its value slots and its buffers.
int sql_ssa_result(_SV_StreamRecord* stream, SHORT count, ZE_COLUMN_DEFW* defs,
                   unsigned char* int64_as_double);
