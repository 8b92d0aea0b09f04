// Keyset tables: a per-connection scratch table ("keyset_<engine id>") in
// which a client stores sets of values under keyset ids, so that a query
// can keep the rows whose column is among one keyset's values. The table
// has the columns KEYSET_ID, LONG_VAL, STR_VAL, DBL_VAL and DATE_VAL.
//
// Every function returns 0 or a negative engine code.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Creates the connection's keyset table, or answers the existing one's
// name (name: room for 226 units).
int DB_keysettable_create(_DB_ConnectionRecord* conn, WCHAR* name);
// Creates it through the engine's keyset package in the engine owner's
// schema ("<owner>.keyset_<engine id>", granted to the user): the way taken
// when the user's own creation fails. -430 when the package fails.
int DB_keysettable_create_ZEL(_DB_ConnectionRecord* conn, WCHAR* name);
// A new keyset id (1, 2, ...): -113 without a keyset table.
int DB_keysettable_get_keyset_id(_DB_ConnectionRecord* conn, LONG* id);
// Deletes the rows of one keyset: -113 without a keyset table.
int DB_keysettable_delete_keyset(_DB_ConnectionRecord* conn, LONG id);
// Drops the connection's keyset table (the name must be its own): -431
// when the drop fails, -66 for another table's name.
int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name);
