// Diagnosis and repair of the versioning system tables' references to
// states that do not exist: versions in missing states, states with missing
// parents, lineage rows and modified-table rows of missing states.
// Maintenance operations of the instance administrator.
#pragma once

#include <cstdio>

struct _DB_ConnectionRecord;

// Writes the findings to report; changes nothing. 0; -25 when the connected
// user is not the instance administrator; -51 (the DBMS error on the
// connection) or -12 when a check fails.
int DB_instance_state_tree_diagnose_metadata(_DB_ConnectionRecord* conn, FILE* report);
// Moves versions in missing states to their parent version's state (the
// DEFAULT version of the instance owner to state 0), reports states with
// missing parents, deletes lineage and modified-table rows of missing
// states (committed); messages go to the connection's error log. 0; -25;
// the first failing query's or deletion's code.
int DB_instance_state_tree_repair_metadata(_DB_ConnectionRecord* conn);
