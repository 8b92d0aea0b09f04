#pragma once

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
struct _ZE_Registration;

// Engine codes of this file.
enum {
    DB_MAINT_NOT_IMPLEMENTED = -83, // a step this layer cannot take yet
    DB_MAINT_BAD_COLUMN_TYPE = -55, // a column the row copy does not know
};

// Folds the changes of the states from the low state up to the high state
// into the high state: the versions the path kept become the high state's,
// its delete marks of older versions are dated at the high state, the
// marks below it name the high state, and nothing of the removed states
// (the trimmed list) is left in the delta tables. s1 and s2 are partial
// lineage subqueries of the high state from the low state (tags '1' and
// '2'); s3 and s4 (tags '3' and '4') name the removed states as a list
// subquery with binds, or are the trimmed list itself without them. The low
// state and the lineage text are not read. Commits when every statement
// succeeded; shapes only removed versions used go afterwards.
int DB_registered_table_trim_states(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                    int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                    const WCHAR* trimmed, const _DB_ListSubquery* s1,
                                    const _DB_ListSubquery* s2, const _DB_ListSubquery* s3,
                                    const _DB_ListSubquery* s4);

// Makes the high state the base: the business table gets exactly the rows
// the high state sees, the delta rows of the high state and of the trimmed
// states (state 0 and every state the trim removes) go, and the delete
// marks of later states that named versions of the high state's lineage
// name the base. lineage is a subquery text without binds of the high
// state's lineage from state 0; the low state (0) is not read. Commits when
// every statement succeeded; shapes only removed rows used go afterwards.
int DB_registered_table_make_state_base(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                        int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                        const WCHAR* trimmed);

// Saves what the state sees into the business table and removes the delta
// rows written or deleted in its lineage, without deleting any state. q1
// and q3 are lineage subqueries of the state (tags '1' and '3'), list the
// same states as a text that may follow "IN (" (not read, as the lineage
// name is not). The saved rows are not committed here (only a layer's log
// file is, outside a user transaction); a failure rolls back. -83 when
// another state that a version uses modified the table outside the
// lineage: it would see saved rows twice, and the repair of such states is
// not linked into this layer.
int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3);
