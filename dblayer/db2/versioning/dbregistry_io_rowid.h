// The row-id column of a registered table whose row ids the engine hands
// out: the column made sure of (an INTEGER column with usable values and
// the unique index R<id>_rk1), and the largest row id in use.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

enum {
    DB_ROWID_BAD_COLUMN = -53,
    DB_ROWID_NO_RENUMBER = -186,
    DB_ROWID_ADDS_LIMIT = 2136997887 // adds-table ids from here up are not counted
};

// Adds the column (INTEGER NOT NULL DEFAULT 0) when the table lacks it;
// renumbers the rows from the registration's minimum id when the column
// was new, held values below 1 or could not take the unique index; builds
// the index when missing. 0; -37 no table; -53 a column of another type or
// one that belongs to the table's layer, raster or XML column; -51; the
// failing step's code.
int DB_registered_table_add_rowid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// CREATE UNIQUE INDEX <name> on the registered table's row-id column, with
// the storage keyword's B_INDEX_ROWID text: 0 (also when it exists); -87
// for a keyword without rows; the creation's code.
int S_create_rowid_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* name);
// The largest row id of the table (of a multiversioned one also of its
// adds table, below 2136997887), unsigned: 0; -37; -51.
int DB_registered_table_get_max_rowid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      uint32_t* max_rowid);
// With flag set, numbers the row-id column of every row of the business
// table from the registration's minimum id, through a cursor FOR UPDATE on
// the main connection (nothing committed): 0, or -51 with the DBMS error
// logged; name (DB_NAME_OUT_UNITS) gets "<owner>.ru_<id>_<time>". Flag
// 0: -186.
int db_make_rowid_update_block(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                               const void* ignored1, const void* ignored2, int32_t flag,
                               WCHAR* name);
