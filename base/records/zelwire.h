// Records and values that cross the engine's message channel, in their
// in-memory form. The channel writes and reads each of them field by field
// in a fixed wire layout (little-endian on the socket channel); nothing here
// is ever copied onto the wire as a block of memory.
#pragma once

#include <ctime>

#include "zel_schema.h"
#include "zel_stream.h"
#include "zeltypes.h"

// The column definition ZE_COLUMN_DEFW and the column type codes are public
// (zel_schema.h).

// A segment of a large object, or a whole one: length and data.
// (ZE_BLOB_INFO, a large object's length and data, is public: zel_stream.h.)

// Units the reader gives each table name of a construct.
enum { ZE_CONSTRUCT_TABLE_UNITS = 194 };
// Releases what a read of a construct allocated (the table array and the
// where clause); the construct itself stays the caller's.
void CH_free_construct(ZE_SQL_CONSTRUCTW* construct);

// ZE_INPUT_DESC, a dynamic-bind input description, is public (zel_stream.h).

// A query's keyset: keyset id, keyset column, target table and column.
enum { ZE_KEYSET_COLUMN_UNITS = 32, ZE_KEYSET_TABLE_UNITS = 226, ZE_KEYSET_TARGET_UNITS = 260 };
struct ZE_KEYSET_PARAMS {
    LONG keyset_id;
    WCHAR keyset_column[ZE_KEYSET_COLUMN_UNITS];
    WCHAR target_table[ZE_KEYSET_TABLE_UNITS];
    WCHAR target_column[ZE_KEYSET_TARGET_UNITS];
};

// The text form of a UUID: 38 characters and a terminator.
enum { ZE_UUID_TEXT_LEN = 38 };
