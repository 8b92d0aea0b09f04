// The keyword list of a storage-keyword read (DB_dbtune_get_list) as both
// layers build it: one block of pointers followed by the keyword records,
// freed in one piece by the caller.
#pragma once

#include "zeldbtune.h"
#include "zeltypes.h"

// A zeroed list of room for count keywords (rounded up to an even number of
// records, at least two), each pointer set to its record; null when out of
// memory.
ZE_DBTUNEKEYWORD** db_dbtune_list_allocate(int count);
// Appends the parameter name (cut to the record's field) with a copy of
// value to the keyword: 0, or -12 (nothing appended) when out of memory.
int db_dbtune_list_append(ZE_DBTUNEKEYWORD* keyword, const WCHAR* name, const WCHAR* value);
