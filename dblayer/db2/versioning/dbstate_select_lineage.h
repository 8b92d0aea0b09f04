// The lineage and state-list texts of versioned reads on DB2.
//
// Versioned SQL names the states of a lineage through small SELECTs over
// the instance's STATE_LINEAGES (rows lineage_name, lineage_id: a state and
// every ancestor of it carry the lineage name of the state's lineage, and
// the ids grow from the base state 0 towards the leaves). These functions
// write those texts: the lineage of a state, the part of a lineage after
// (or up to) the last ancestor two states share, a bounded part of a
// lineage, a list of states (inline, or through a log file of the
// connection when it is long), the subqueries that travel in
// _DB_ListSubquery records, and the predefined change and history queries
// of a registered table. Some of them also fill the connection's lineage
// value sets (state_lineage_a ... state_past_sublineage), whose texts the
// read filters embed and whose values the state-select binds use.
//
// Every function takes the connection first and returns 0 or a negative
// engine code; a text handed out is a new UTF-16 text the caller frees with
// free() (a state-list text with DB_state_list_string_free).
#pragma once

#include "zeldb_codes.h"

#include "zeldb_records.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_ArchiveInfo;
struct ZE_REGINFO;
struct ZE_STATEINFO;

enum {
    DB_LINEAGE_OTHER_BRANCH = -190,    // a start state outside the state's lineage
    DB_PREDEFINED_QUERY_INVALID = -210 // no predefined query of that kind
};

// Selectors of DB_state_lineage_string: the value set it fills.
enum { DB_LINEAGE_FILL_A = 4, DB_LINEAGE_FILL_B = 5 };
// Selectors of DB_state_sublineage_string.
enum { DB_SUBLINEAGE_FILL_A = 0, DB_SUBLINEAGE_FILL_A_TOO = 1, DB_SUBLINEAGE_FILL_B = 2 };
// Kinds of DB_registered_table_make_predefined_query.
enum { DB_PREDEFINED_ADDS = 1, DB_PREDEFINED_DELETES = 2, DB_PREDEFINED_HISTORY = 3 };

typedef _DB_ListSubquery DB_ListSubquery;

// Writes an id list inline (the server's): a new text the caller frees
// with free(), 0 or an engine code.
typedef int (*DB_StateListWriter)(const int64_t* ids, int32_t count, WCHAR** text);

int DB_state_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            DB_StateListWriter writer, int32_t registration_id, WCHAR** text,
                            int32_t use_binds, int32_t reserved, int32_t selector);
// Null text and 0 when A lies on B's lineage; common_ancestor is required.
int DB_state_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                               const ZE_STATEINFO* b, DB_StateListWriter writer,
                               int32_t registration_id, int64_t* common_ancestor, WCHAR** text,
                               int32_t reserved, int32_t selector);
int DB_state_past_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                                    const ZE_STATEINFO* b, DB_StateListWriter writer,
                                    int32_t registration_id, int32_t reserved, WCHAR** text);
// start_id must be an ancestor of the state: else a null text and -190.
int DB_state_partial_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                    int64_t start_id, DB_StateListWriter writer, WCHAR** text);
// The writer's inline list, or from max(150, ZELTHRESHOLD capped at 999)
// ids of the 32-bit range a subselect on a log file of the connection.
int DB_state_list_string(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                         DB_StateListWriter writer, WCHAR** text);
// Frees a state-list text and deletes the connection's state-list log file.
int DB_state_list_string_free(_DB_ConnectionRecord* conn, WCHAR* text);

int DB_state_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                              _DB_ListSubquery* subquery);
int DB_state_partial_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                      int64_t start_id, _DB_ListSubquery* subquery);
int DB_state_partial_sublineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                         int64_t start_id, _DB_ListSubquery* subquery);
int DB_state_list_subquery(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                           int64_t lineage_name, _DB_ListSubquery* subquery);

// The predefined query of a registered table: the adds (1) or deletes (2)
// of a lineage range, or the history rows (3) between two dates.
int DB_registered_table_make_predefined_query(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                              const ZE_REGINFO* registration,
                                              const _ZE_ArchiveInfo* archive, int32_t kind,
                                              WCHAR** text);

// Frees the connection's state-list log-file record (the connection's end,
// after the session's log files are gone).
void db_state_list_release(_DB_ConnectionRecord* conn);
