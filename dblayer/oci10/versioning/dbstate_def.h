// State and version definition writes: the rows of STATES, STATE_LINEAGES,
// VERSIONS and MVTABLES_MODIFIED changed through the version_util package of
// the instance owner, one call block per procedure; the two plain inserts
// that give new STATES and VERSIONS tables their first rows; and the entries
// of an older interface, which refuse the call.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code: a refusal of the package (an application error
// -20001 to -20998) as that code + 20000, another failure of the package as
// -51 with its code as the DBMS code, each recorded as the connection's
// extended error with the call's failure text and the package's message.
// Nothing is rolled back here: the callers decide.
#pragma once

#include "zeldb_versioning.h"

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// The plain inserts of a new table's first row (the base state, the DEFAULT
// version); each commits. The version insert retries a taken name with a
// two-character suffix when unique_name is set; the fifth argument is not
// read.
int DB_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state);
int DB_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                           LONG unique_name, WCHAR* name_out, void* unused);

// Entries of an older interface: a line in the error log, then -1.
int DB_states_def_delete(_DB_ConnectionRecord* conn, ...);
int DB_states_def_trim_lineage(_DB_ConnectionRecord* conn, ...);
int DB_states_def_update(_DB_ConnectionRecord* conn, ...);
int DB_versions_def_change_state(_DB_ConnectionRecord* conn, ...);
int DB_versions_def_delete(_DB_ConnectionRecord* conn, ...);
int DB_versions_def_rename(_DB_ConnectionRecord* conn, ...);
int DB_versions_def_update(_DB_ConnectionRecord* conn, ...);
