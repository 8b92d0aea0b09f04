#pragma once

#include "zeldb_versioning.h"

// The row work of the state tree's maintenance on one multiversioned
// registered table: folding the changes of a run of states into the high
// state at its end (trim), folding them into the business table itself
// (making a state the base), and writing what one state sees into the
// business table while its states stay (save to base).
//
// The lists and subqueries describe states as texts that may follow "IN (":
// comma-separated ids, a subquery over a temporary log file, or a lineage
// or list subquery (dbstate_select.h) whose binds these functions set. The
// per-connection server holds the state locks around the calls; every
// function takes the connection record first and returns 0 or a negative
// engine code, with the Oracle side of a failure in the connection's
// extended error, and leaves the tables as they were when it fails.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_ListSubquery;
struct ZE_REGINFO;

// Engine codes of this file.
enum {
    DB_MAINT_NOT_IMPLEMENTED = -83, // a step this layer cannot take yet
    DB_MAINT_BAD_COLUMN_TYPE = -55, // a column the row copy does not know
};
