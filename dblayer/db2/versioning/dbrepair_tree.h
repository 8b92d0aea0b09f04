#pragma once

// The administrator's repair and diagnosis of the multiversioned tables of
// a DB2 instance: adds rows and deletes entries of states that no longer
// exist are removed (or counted), and, for the selected versions' states,
// row ids seen twice and repeated deletes entries are fixed (or counted).
//
// The table selection is one table name, or "file=" and the path of a text
// file of table names, one a line ("#" and "/*" lines and empty lines
// skipped); null or empty selects every table. The version selection is
// null or empty (none), "*" (every version) or one version's name.
//
// Outside a server the connection's empty callback slots get fallbacks of
// their own (registrations from a process-wide store the repair fills per
// table); one repair or diagnosis runs at a time in a process.

#include <cstdio>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// -25 for a user other than the administrator; the selection's errors; the
// last lock or unlock status, or the scan's error.
int DB_instance_state_tree_repair_tables(_DB_ConnectionRecord* conn, const WCHAR* tables,
                                         const WCHAR* versions);
int DB_instance_state_tree_diagnose_tables(_DB_ConnectionRecord* conn, const WCHAR* tables,
                                           const WCHAR* versions, std::FILE* out);
// Nothing to do on this layer: 0.
int DB_instance_delete_project_instance(_DB_ConnectionRecord* conn);
