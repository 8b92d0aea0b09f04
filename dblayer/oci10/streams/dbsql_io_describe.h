#pragma once

// The describe of a SQL stream between prepare and execute: the prepared
// select turned into the column definitions the client sees, the columns
// the stream appended for its own use hidden, the row-id column and the
// layer's shape column typed.

#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_Registration;
struct _ZE_LayerRecord;

// Describes the stream's prepared select (a predefined query's cached
// statement, else the main statement). *count receives the number of
// columns the caller sees, *defs a new array of their definitions (free()
// it), *layers (layers may be null) a new array of one layer pointer per
// column, set for the shape column. The stream keeps its own copy of the
// definitions with the fetch size and OCI type of each column
// (column_defs, column_sizes, column_types, described_columns).
// registration (may be null) is the queried table's. 0, -112 for a
// statement without select list, -12, or the describe's code with the
// Oracle error on the stream.
int DB_stream_describe_sql(_DB_StreamRecord* stream, const _ZE_Registration* registration,
                           SHORT* count, ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers);
