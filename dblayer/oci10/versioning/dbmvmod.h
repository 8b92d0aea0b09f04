// Which registered multiversion tables were edited in which states: the rows
// of MVTABLES_MODIFIED (one per state and registration) read into a bit set
// over registration ids, for one state, a list of states or the states a
// subquery selects. The rows are written by the edit streams and the
// version_util package.
//
// A row of registration r > 0 sets bit r - 1 of the caller's bit set (rows
// of r <= 0 and bits beyond the set are passed over); bits already set stay
// set. Every function takes the connection record first and returns 0 or a
// negative engine code (-51 with the DBMS error recorded, -12).
#pragma once

#include "zeldb_versioning.h"

#include <cstdint>

#include "dbstate_select.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_BITMAP;

// The three forms on their own.
int S_state_list_get_mod_mvtables_by_logfile_sq(_DB_ConnectionRecord* conn, const WCHAR* unused,
                                                const _DB_ListSubquery* subquery,
                                                ZES_BITMAP* bitmap);
int S_state_list_get_mod_mvtables_by_logfile(_DB_ConnectionRecord* conn, const WCHAR* unused,
                                             const WCHAR* subquery, ZES_BITMAP* bitmap);
int S_state_list_get_mod_mvtables_by_id(_DB_ConnectionRecord* conn, const WCHAR* unused,
                                        const WCHAR* state_list, ZES_BITMAP* bitmap);
