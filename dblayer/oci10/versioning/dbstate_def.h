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

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// A state under the last state of the record's lineage (the base state when
// it is empty), closed when the record's closing time is not 0: its id,
// lineage name and creation time (seconds, local time).
int DB_sp_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            ZE_INT64* new_state_id, ZE_INT64* new_lineage_name,
                            LONG* creation_time);
// Deletes the listed states (with their lineage rows and modified-table
// rows); refused for the base state, a state with children outside the list,
// a state a version uses or one another connection locks.
int DB_sp_states_def_delete(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count);
// Closes the record's state when its closing time is not 0, else opens it;
// the time the database reports.
int DB_sp_states_def_update(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, LONG* time);
// Removes the listed states (the low state and those between it and the high
// state) from the high state's lineage; the high state hangs from the low
// state's parent afterwards.
int DB_sp_states_def_trim_lineage(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count,
                                  ZE_INT64 high_state_id, ZE_INT64 low_state_id);
// A new open state to edit in under the last state of the record's lineage
// (closed first when it is open), as DB_sp_states_def_insert; on success the
// connection's user transaction has ended.
int DB_sp_states_new_edit(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                          ZE_INT64* new_state_id, ZE_INT64* new_lineage_name, LONG* creation_time);
// 0 when the states of the end state's lineage from the start state to the
// end state may be deleted, else the refusal.
int DB_state_range_delete_ok(_DB_ConnectionRecord* conn, ZE_INT64 start_id, ZE_INT64 end_id);

// A version of the session's user named as the record: a taken name is made
// unique when unique_name is set (else refused with -177); the name it got
// goes into name_out (64 units with the terminator).
int DB_sp_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                              LONG unique_name, WCHAR* name_out, LONG in_transaction);
// The record's access status and description.
int DB_sp_versions_def_update(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version);
// Moves the version from the record's state id to the new state.
int DB_sp_versions_def_change_state(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                                    ZE_INT64 new_state_id, LONG in_transaction);
int DB_sp_versions_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name);
int DB_sp_versions_def_rename(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* old_name,
                              const WCHAR* new_name);
// After a save to base: the listed tables are no longer modified in the
// states of the lineage up to the saved state.
int DB_sp_del_mvtables_mod_base_save(_DB_ConnectionRecord* conn, const LONG* registration_ids,
                                     LONG count, ZE_INT64 high_state_id, ZE_INT64 lineage_name);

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
