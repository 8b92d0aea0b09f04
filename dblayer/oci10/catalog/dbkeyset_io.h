// Keyset tables: a per-connection scratch table ("keyset_<engine id>") in
// which a client stores sets of values under keyset ids, so that a query
// can keep the rows whose column is among one keyset's values. The table
// has the columns KEYSET_ID, LONG_VAL, STR_VAL, DBL_VAL and DATE_VAL.
//
// Every function returns 0 or a negative engine code.
#pragma once

#include "zeldb_catalog.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Creates it through the engine's keyset package in the engine owner's
// schema ("<owner>.keyset_<engine id>", granted to the user): the way taken
// when the user's own creation fails. -430 when the package fails.
int DB_keysettable_create_ZEL(_DB_ConnectionRecord* conn, WCHAR* name);
