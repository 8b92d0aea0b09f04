#pragma once

// One registration of the instance's table registry (ZEL.TABLE_REGISTRY),
// read by registration id or by table name. Each lookup keeps its statement
// among the connection cursors, prepared on the main connection at first
// use, its result columns bound to a block the cursor owns. No extended
// error is recorded for a registration that does not exist.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

enum { DB_REGISTRATION_NOT_FOUND = -220 };

// 0 with the record (tag "ReG", empty texts for NULL columns, minimum id 1
// when NULL); -220 when no registration has the id; -12, or the call
// layer's code of a failure.
int DBS_registration_get_by_id(_DB_ConnectionRecord* conn, int32_t id, ZE_REGINFO* reg);
// The name is table, owner.table or database.owner.table; the current
// database and user stand in for the missing parts.
int DBS_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_REGINFO* reg);

// The lookups with the name already split.
int S_query_registry_table_by_id(_DB_ConnectionRecord* conn, int32_t id, ZE_REGINFO* reg);
int S_query_registry_table_by_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                   const WCHAR* owner, const WCHAR* table, ZE_REGINFO* reg);
