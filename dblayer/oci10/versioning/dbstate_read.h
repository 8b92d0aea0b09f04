#pragma once

// Reads of the state tree: one state by id, whether a state has children or
// versions, a state's lineage, the scan of the states that match a where
// clause, the scan of one lineage between two ids, and the lineage cache
// that holds the whole of STATE_LINEAGES for the length of a state-tree
// compress. The reads of an older instance's layout that the lineage
// upgrade needs are here too (the parentage scan and the old-state scan).
//
// Every state comes back in a ZE_STATEINFO with its lineage (the ancestors
// from the base state 0 down to the parent, the state itself not included)
// in the engine's encoding: a varLONG byte count, then the ids as varINT64s.
//
// Lineage buffers: what a single read or DB_state_lineage_get puts into the
// record is the caller's (malloc, free it). A scan owns the buffers it hands
// out: it frees the one the record still holds before the next row and at
// its end, so the caller passes the same record to every call of one scan
// and copies a lineage it keeps. The old-state scan's lineages stay the
// scan's and are valid until its next call.
//
// Results: 0 or a negative engine code: -4 after a scan's last row, -14 when
// a row is asked of a scan that is not open, -37 when STATES is missing (the
// single reads), -51 for a DBMS error (recorded as the connection's extended
// error), -12 without memory, -172 when a state or its lineage is not found.

#include <cstdint>

#include "zelrecdefs.h"

struct _DB_ConnectionRecord;

enum {
    DB_STATE_SCAN_START = 1,
    DB_STATE_SCAN_NEXT = 2,
    DB_STATE_SCAN_END = 3,
    DB_STATE_NOT_FOUND = -172, // "Target state not found in the STATES table"
};

// Which single-state statement the next read uses (the connection's
// state_query_kind).
enum { DB_STATE_QUERY_BY_ID = 0, DB_STATE_QUERY_CHILDREN = 1, DB_STATE_QUERY_VERSIONS = 2 };

// The state with its lineage when with_lineage is non-zero (else the
// record's lineage is null): -172 when there is none.
int DB_state_get_by_id(_DB_ConnectionRecord* conn, int64_t state_id, int32_t with_lineage,
                       ZE_STATEINFO* state);
// *has 1 when a state names it as parent (the base state is its own
// parent), else 0; 0 also when there is no such state.
int DB_state_has_children(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* has);
// *has 1 when a version points at the state, else 0.
int DB_state_has_versions(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* has);
// Replaces the record's lineage (freed) with the one STATE_LINEAGES holds
// for its lineage name up to its id.
int DB_state_lineage_get(_DB_ConnectionRecord* conn, ZE_STATEINFO* state);
// The states of the where clause (null: all) in id order unless the clause
// orders them itself; a state whose lineage is missing is skipped. The
// clause "1 = 1 ORDER BY state_id" with lineages loads the lineage cache.
int DB_state_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                  int32_t with_lineage, ZE_STATEINFO* state);
// The states of one lineage name with low < id < high, in id order.
int DB_state_range_scan(_DB_ConnectionRecord* conn, int32_t scan_type, int64_t low_id,
                        int64_t high_id, int64_t lineage_name, int32_t with_lineage,
                        ZE_STATEINFO* state);
// Drops the lineage cache.
void db_free_lineage_cache(_DB_ConnectionRecord* conn);

// ---- Reads of the older layouts, for the lineage upgrade ------------------------

// (state id, parent id) of every state in id order: 0 for a pair, -4 after
// the last, -14 when no scan is open.
int db_state_parentage_scan(_DB_ConnectionRecord* conn, int32_t scan_type, int64_t* state_id,
                            int64_t* parent_id);
// The states with the lineages of the older layouts: flag non-zero the
// STATE_LINEAGES keyed by state id, 0 the lineage kept in each STATES row
// (as LONG RAW or, when that column cannot be read so, as a LOB). Results
// as DB_state_scan.
int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                      int32_t old_lineages_table, ZE_STATEINFO* state);

// Everything the state reads keep on the connection (statements, scans, the
// lineage cache, the version reads' scan), freed when the connection ends.
void db_state_reads_free(_DB_ConnectionRecord* conn);
