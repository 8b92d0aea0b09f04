#pragma once

// The attribute array fetch of a query stream: after the attribute select
// has been prepared and described, db_init_attr_array sizes the arrays (rows
// per fetch from the stream's attribute buffer and the row width, never more
// than the stream's max_array_size), places every column's array in the
// attribute buffer and defines the columns on the statement; then
// db_array_fetch_attrs runs the first execute-and-fetch and the later fetches
// (long binary columns read in place come one row per fetch, piece by piece,
// into buffers that only grow) and keeps the batch counters from which
// db_GetAttrRowPosition hands out one row after the other. Nothing is
// allocated per row: a batch lands in arrays laid out once per statement.
//
// Calling order on a query stream: execute -> db_init_attr_array -> for
// each row: if rows_left is 0 then db_array_fetch_attrs; then
// db_GetAttrRowPosition (and db_get_current_fid) -> close ->
// db_free_attribute_buffers.
//
// Results: 0, 1403 (no further rows), or a negative engine code (-12 no
// memory, -42 invalid SQL, -51 an Oracle failure recorded on the stream,
// -409 the lost connection).

#include <cstddef>
#include <cstdint>

struct _DB_StreamRecord;
struct DB_SDA_DEF;

enum {
    DB_LONG_PIECE_BYTES = 60000, // a long binary value's first buffer and its pieces
    DB_DATE_BYTES = 7,
    DB_VARNUM_BYTES = 24,
};

// The statement the attribute array runs on: a predefined query's cached
// statement, else the stream's main statement.
DB_SDA_DEF* db_stream_attr_sda(_DB_StreamRecord* stream);

// Completes the column list, sizes and places the arrays and defines every
// column on the stream's statement: 0, -12, -51 after a define error (the
// statement is freed), or the error of the buffer pool unchanged.
int db_init_attr_array(_DB_StreamRecord* stream);

// The first execute-and-fetch or the next fetch: 0 (a batch of at least one
// row is ready), 1403 (no further rows), -42 (Oracle error 920), -409, -51.
int db_array_fetch_attrs(_DB_StreamRecord* stream);

// Execute-and-fetch and fetch of an array descriptor; a stream whose long
// binary columns are read in place runs one row at a time with its first
// piece. The descriptor's status: 0, 99 (more pieces), 1403 or an Oracle
// error code.
int db_execute_and_fetch_data(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int rows);
int db_fetch_data(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int rows);

// Consumes one row of the batch and returns its index in the column arrays
// (-4 when a batch of the feature-id plans holds no further row).
int db_GetAttrRowPosition(_DB_StreamRecord* stream);
// The feature id of the row db_GetAttrRowPosition returned last.
int db_get_current_fid(_DB_StreamRecord* stream);
// The feature id of entry `index` of the sorted id list.
int db_get_next_fid(_DB_StreamRecord* stream, int index);
// Fills the (feature id, row) list of the batch and sorts it by id.
void db_buildSortSpColList(_DB_StreamRecord* stream);

// Releases what db_init_attr_array set up; always 0. `release` is not read.
int db_free_attribute_buffers(_DB_StreamRecord* stream, int release);

// The stream's kept blocks. A layout takes a zeroed block of at least
// `bytes` (at least 1): a kept block that holds it (the last given of the
// small ones for a small request; else, of the larger ones, the first from
// the last given that is less than 32 bytes too large, or the smallest that
// holds it), else a new one (null without memory); a close gives the blocks
// it empties back instead of freeing them (a null block is ignored; one past
// the count kept or past DB_SPARE_MOST_BYTES is freed). A taken block reads
// as a new one, all zeros, so no earlier statement's values, indicators or
// lengths reach the next. A releasing close frees them all.
enum { DB_SPARE_MOST_BYTES = 65536, DB_SPARE_SMALL_BYTES = 32 };
void* db_spare_take(_DB_StreamRecord* stream, size_t bytes);
void db_spare_give(_DB_StreamRecord* stream, void* block);
void db_spare_release(_DB_StreamRecord* stream);
