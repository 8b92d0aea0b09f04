#pragma once

#include "zeldb_codes.h"

// States and versions of a DB2 instance: the reads of STATES (one state,
// its children and versions, the scans by condition and by id range, the
// tables modified in a list of states) and of VERSIONS (one version by
// owner and name or by id, the scan), the plain inserts of the first rows
// of both tables, and every other change of the state tree and of the
// versions through the engine's stored procedures.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code; a DBMS failure is -51 with the connection's
// extended error filled. A procedure's refusal (msgCode -20998 to -20001)
// comes back as msgCode + 20000 with DBMS code 0, any other msgCode as -51
// with it as the DBMS code; the first error text names the procedure, the
// second is the procedure's message.
//
// Lineages: a state record's lineage (ZE_STATEINFO) is a varLONG byte
// count followed by the state's ancestors as varINT64s, from the base state
// down to the parent. What a point read puts in the record is the caller's
// (free it); what a scan hands out stays the scan's, freed by its next call
// or its end, so the caller passes the same record to every call of a scan.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_STATEINFO;
struct ZE_VERSIONINFO;
struct ZES_BITMAP;

enum {
    DB_STATE_HAS_CHILDREN = -175,
    DB_VERSION_NOT_FOUND = -126, // "Version not found"
    DB_VERSION_EXISTS = -177,    // "Version already exists"
    DB_SCAN_NOT_RUNNING = -14    // "Function call out of context"
};

// Which prepared point query of STATES the next S_query_states_table uses
// (the connection's state_query_kind).
enum {
    DB_STATE_QUERY_BY_ID = 0,
    DB_STATE_QUERY_CHILDREN = 1,
    DB_STATE_QUERY_VERSIONS = 2,
    DB_STATE_QUERY_OTHER = 3
};

// ---- STATES ------------------------------------------------------------------------

// The state with its lineage when with_lineage is not 0 (else no lineage):
// -172 when there is none.
int DB_state_get_by_id(_DB_ConnectionRecord* conn, int64_t state_id, int32_t with_lineage,
                       ZE_STATEINFO* state);
// *flag 1 when a state names it as parent, else 0 (also when there is no
// such state).
int DB_state_has_children(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* flag);
// *flag 1 when a version is at the state, else 0.
int DB_state_has_versions(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* flag);
// The point query of the connection's query kind over the condition with
// one 64-bit marker.
int S_query_states_table(_DB_ConnectionRecord* conn, const WCHAR* condition, int64_t state_id,
                         int32_t with_lineage, ZE_STATEINFO* state);
// The state scan: operation 1 starts (a running scan is ended first), 2
// gives the next state, 3 ends. The condition (the client's text, none for
// all) gets " ORDER BY state_id" unless it orders the rows itself; exactly
// "1 = 1 ORDER BY state_id" with lineages loads the whole of STATE_LINEAGES
// once. old_form 1 reads the STATE_LINEAGES keyed by state of an older
// instance. 0 with a state; -4 after the last (the scan ends itself); -14
// without a running scan; -12; -51; the lineage lookup's code for a state
// whose lineage cannot be read (the scan stays after that state).
int S_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                 int32_t with_lineage, int32_t old_form, ZE_STATEINFO* state);
// The server's state scan: S_state_scan in the current form, passing over
// the states whose lineage is missing.
int DB_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                  int32_t with_lineage, ZE_STATEINFO* state);
// The states of one lineage name with low_id < id < high_id, in id order;
// results as S_state_scan.
int DB_state_range_scan(_DB_ConnectionRecord* conn, int32_t operation, int64_t low_id,
                        int64_t high_id, int64_t lineage_name, int32_t with_lineage,
                        ZE_STATEINFO* state);
// Sets bit (registration id - 1) for every registration modified in one of
// the states of the list (decimal ids separated by commas, or a subquery
// that gives them). 0 also when MVTABLES_MODIFIED is missing.
int DB_state_list_get_modified_mvtables(_DB_ConnectionRecord* conn, const WCHAR* ignored,
                                        const WCHAR* state_list,
                                        const _DB_ListSubquery* ignored_subquery,
                                        ZES_BITMAP* bitmap);
// 0: the procedures remove the marks with the states.
int DB_state_list_unflag_modified_mvtables(_DB_ConnectionRecord* conn, const WCHAR* ignored,
                                           const WCHAR* state_list);
// The first row of a new STATES on the second connection, closed and its
// own parent's child (parent 0), committed.
int DB_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state);

// ---- VERSIONS ----------------------------------------------------------------------

// The owner is upper-cased unless it begins with a double quote; the name
// is used as given. -126 when there is no such version; -37 when VERSIONS
// is missing.
int DB_version_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                           ZE_VERSIONINFO* version);
// -126 also for an id of 0 or less.
int DB_version_get_by_id(_DB_ConnectionRecord* conn, int32_t version_id, ZE_VERSIONINFO* version);
// The point query: by id for an id above 0, else by owner and name.
int S_query_versions_table(_DB_ConnectionRecord* conn, const WCHAR* condition, int32_t version_id,
                           const WCHAR* owner, const WCHAR* name, ZE_VERSIONINFO* version);
// The version scan over the client's condition (none: all), in the DBMS's
// order unless the condition orders it; operations and results as the
// state scan.
int DB_version_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                    ZE_VERSIONINFO* version);
// The plain insert of a version (the instance's default version); a taken
// name is retried with a two-character suffix when make_unique is set
// (-177 when all 256 are taken). name_out (64 units) receives the name.
// On the main connection (left open) when on_ordinary is set, else on the
// second, committed.
int DB_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                           LONG make_unique, WCHAR* name_out, LONG on_ordinary);

// ---- The procedures ----------------------------------------------------------------

// Through zel_insert_version: the session user's version; name_out (64
// units) receives the name it got. In a user transaction on the main
// connection, neither committed nor rolled back.
int DB_sp_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                              LONG make_unique, WCHAR* name_out, LONG in_user_transaction);
int DB_sp_versions_def_update(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version);
int DB_sp_versions_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name);
int DB_sp_versions_def_rename(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                              const WCHAR* new_name);
// Moves the version from the record's state to new_state_id.
int DB_sp_versions_def_change_state(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                                    ZE_INT64 new_state_id, LONG in_user_transaction);

// A child of the last state of the record's lineage (the base state when it
// is empty), closed when the record has a closing time: its id, lineage
// name and creation time (seconds, local time).
int DB_sp_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            ZE_INT64* new_state_id, ZE_INT64* new_lineage_name,
                            LONG* creation_time);
// The open edit state under the record's parent (closed when open); on
// success the connection's user transaction has ended.
int DB_sp_states_new_edit(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                          ZE_INT64* new_state_id, ZE_INT64* new_lineage_name, LONG* creation_time);
// Closes the record's state when the record has a closing time, else opens
// it; the time the procedure gives.
int DB_sp_states_def_update(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, LONG* time);
// Deletes the states, 200 a call, children first; a single state with
// children is refused with -175 before any call.
int DB_sp_states_def_delete(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count);
// Removes the listed states (the low state and those up to the high one)
// from the high state's lineage; the high state hangs from the low state's
// parent afterwards. The high state comes first, as the server passes it.
int DB_sp_states_def_trim_lineage(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count,
                                  ZE_INT64 high_id, ZE_INT64 low_id);
// 0 when the states of the end state's lineage from start_id to end_id may
// be deleted, else the refusal; on the main connection, no commit.
int DB_state_range_delete_ok(_DB_ConnectionRecord* conn, ZE_INT64 start_id, ZE_INT64 end_id);
// The modified-table marks of the registrations in the lineage up to
// high_id go, 200 registrations a call.
int DB_sp_del_mvtables_mod_base_save(_DB_ConnectionRecord* conn, const LONG* registration_ids,
                                     LONG count, ZE_INT64 high_id, ZE_INT64 lineage_name);

// ---- Shared by the three files ------------------------------------------------------

// A procedure's non-zero msgCode as the connection's extended error (the
// first text, then the procedure's message when it has one): the engine
// code.
int db_versions_sp_refused(_DB_ConnectionRecord* conn, int32_t msg_code, const char* first_text,
                           const WCHAR* message);
// A DB2 timestamp text of 26 characters as seconds since 1970, local time
// (0 for a text that is not one).
LONG db_versions_time_text(const char* text);
