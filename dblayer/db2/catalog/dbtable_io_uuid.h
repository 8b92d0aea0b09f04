// UUID population: a UUID column of a registered table filled with fresh
// identifiers, one per row id, the adds table of a multiversioned table
// sharing the base table's identifier for the same row id.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

enum { DB_UUID_BASE_TABLE = 0, DB_UUID_ADDS_TABLE = 1, DB_UUID_NO_MEMORY = -13 };

// The base table, then for a multiversioned registration the adds rows of
// base row ids (their base identifier) and the other adds rows (fresh
// ones). The first failure: -13, -37, -38, -51.
int DB_table_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column);
// A fresh identifier for every row id of the base table (which 0) or for
// every row id of the adds table that the base table lacks (which 1; all
// adds rows of a row id get the same one). Commits every AUTOCOMMIT updates
// and at the end. 0, -13, -37, -38, -51.
int S_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* column,
                           int which);
// The base table's identifier into every adds row of the same row id:
// 0, -37, -38, -51.
int S_populate_update_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column);
