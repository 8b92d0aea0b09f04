#pragma once

#include "zeldb_streams.h"

// SQL streams: prepare a statement on a stream (a caller's free SQL text or
// the select the query set-up built), execute it, and hand out one row per
// call into the caller's value pointers and 16-bit indicators (1 NULL, 2 a
// value). A statement without a select list runs once at execute. Rows come
// from the attribute array fetch (dbarray_fetch.h): nothing is allocated per
// row. The describe between prepare and execute is DB_stream_describe_sql.
//
// The caller's values, by engine column type: ZE_INT16 a 16-bit integer,
// ZE_INT32 32-bit, ZE_FLOAT32 a float, ZE_FLOAT64 a double, ZE_INT64 a
// 64-bit integer, ZE_STRING / ZE_NSTRING / ZE_UUID UTF-16 text with room for
// the column's size and a terminator, ZE_DATE a struct tm, ZE_BLOB /
// ZE_CLOB / ZE_NCLOB a ZE_BLOB_INFO. A long binary value arrives with its
// first DB_BLOB_SEGMENT_BYTES bytes (the buffer must hold that many) and the
// rest through DB_stream_get_blob_segment; a LOB arrives with length -1 and
// is read through DB_stream_get_blob_segment alone.
//
// Results: 0, -4 after the last row, or a negative engine code with the
// Oracle side recorded in the stream's extended error.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum { DB_BLOB_SEGMENT_BYTES = 60000 };

// A stream about to be defined again starts afresh: not executed, no rows
// pending, no fetch arrays (the next execute lays them out for the new
// statement's columns). Every definition of a query calls it first.
void db_stream_start_statement(_DB_StreamRecord* stream);

// Prepares a predefined query in the connection's generic statement cache
// under (registration id, kind): 0 (a cached statement is used as it is),
// -1 when the cache cannot hold it (the caller prepares normally), or an
// engine code (-51 with the Oracle error on the connection).
int db_stream_prepare_pdq_sql(_DB_StreamRecord* stream, int32_t reg_id, int32_t kind,
                              const WCHAR* sql_text);

// A statement without select list is executed; a select gets its defines
// and fetch arrays.
int db_execute_sql(_DB_StreamRecord* stream);

int db_fetch_attr_row(_DB_StreamRecord* stream, void** values, SHORT* indicators);
int db_fetch_attr_row_by_query_plan(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                                    LONG* filter_results);

// ---- Large values of the current row ------------------------------------------

// The same for a CLOB or BLOB column, read through its locator.
int db_stream_get_LOB_segment(_DB_StreamRecord* stream, SHORT column, LONG segment_size,
                              LONG* length, void* buffer);
// Reads a LOB value that is in progress to its end: the last read status.
int db_stream_close_outstanding_blobs(_DB_StreamRecord* stream, SHORT column);

// ---- Names ----------------------------------------------------------------------------

// 1 when the select-list item (owner.table.column, the stream's user
// completing the owner) names the registration's row-id column, else 0.
int db_is_row_id_column(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                        const WCHAR* column);
// 0 when the layer belongs to the stream's tables (any table of its query
// description; without one, the stream's own table, or no table yet), else
// -24.
int db_verify_layer_compatibility(_DB_StreamRecord* stream, const _ZE_LayerRecord* layer);
