#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

// Indexes of tables (create one or several, drop, describe, the table of an
// index, rebuild after bulk loads), views over engine tables, optimizer
// statistics of a table and its per-object tables, and filling a UUID
// column of a registered table.
//
// Every table, view, index and column name that reaches a statement text is
// checked first as dbtable_io.h says (-322 before any SQL runs); values
// travel as bind variables.

#include <cstdint>

#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Objects of a statistics gathering (mask bits); 246 is every one, with the
// objects that do not exist skipped.
enum {
    DB_STATS_ADDS = 0x2,
    DB_STATS_DELETES = 0x4,
    DB_STATS_LAYER = 0x10,
    DB_STATS_TABLE = 0x20,
    DB_STATS_RASTER = 0x40,
    DB_STATS_XML = 0x80,
    DB_STATS_OBJECTS = 0xf6,
    DB_STATS_TOLERANT = 246,
};

// ---- Index creation and removal ---------------------------------------------------------

// The adds table's copy of a layer's shape index, with the keyword's
// A_INDEX_SHAPE.
int S_create_adds_tab_shape_index(_DB_ConnectionRecord* conn, const WCHAR* adds_table,
                                  const WCHAR* index_name, const WCHAR* columns,
                                  const WCHAR* keyword);
// CREATE INDEX index ON table(c1,c2,...) config_text (may be null): 0, -63,
// -322, -51.
int db_table_create_index_by_config_string(_DB_ConnectionRecord* conn, const WCHAR* table,
                                           const WCHAR* const* columns, int count,
                                           const WCHAR* index_name, const WCHAR* config_text);

// ---- Index descriptions ----------------------------------------------------------------

// ---- Views -----------------------------------------------------------------------------

// ---- Statistics, rebuild, UUIDs --------------------------------------------------------
