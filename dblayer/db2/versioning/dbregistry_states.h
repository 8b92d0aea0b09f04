#pragma once

// States leaving a multiversioned table on DB2 and the changes of a branch
// merged into a new state.
//
// A removal takes every adds row and deletes entry that the listed states
// wrote, then the rasters and XML documents that no row holds any more; it
// commits, or rolls back on any failure. A merge copies the rows that the
// branch states wrote (and did not delete again) into the adds table in
// the new state, and hides there what the branch deleted and the new
// state's lineage still sees; it commits with its second statement.
//
// State lists fit inside the parentheses of an IN condition.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// 0; -37; -25; -51; the failing step's code.
int DB_registered_table_remove_state(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id);
int DB_registered_table_remove_state_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          const WCHAR* states);
// In the server's order: the new state, the target's lineage below the
// point where it leaves the source's (not used on DB2), the new state's
// lineage, the branch states (the target's states of this table outside
// the source's lineage) and the source state's lineage. 0; -37; -25; -51;
// -12.
int DB_registered_table_copy_changes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t new_state_id, const WCHAR* target_branch,
                                     const WCHAR* new_lineage, const WCHAR* branch_states,
                                     const WCHAR* source_lineage);
